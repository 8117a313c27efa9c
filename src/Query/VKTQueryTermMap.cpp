#include "Query/VKTComputationQueryTerm.h"

#include <atomic>
#include <utility>

namespace {

constexpr quint64 VKTQueryTermMapPlaceMask = 0xffffffffu;

quint64 queryTermMapNumber()
{
    // Numbers start at 1, so that 0 is no map's; 2^32 maps would wrap onto live ones, which
    // no process makes.
    static std::atomic<quint64> next { 1 };
    quint64 number = next.fetch_add(1, std::memory_order_relaxed) & VKTQueryTermMapPlaceMask;
    if (number == 0)
        number = next.fetch_add(1, std::memory_order_relaxed) & VKTQueryTermMapPlaceMask;
    return number << 32;
}

} // namespace

VKTQueryTermMap::VKTQueryTermMap()
    : m_number(queryTermMapNumber())
{ }

VKTQueryTermMap::~VKTQueryTermMap()
{
    clear();
}

VKTQueryTermMap::VKTQueryTermMap(VKTQueryTermMap &&other) noexcept
    : m_number(std::exchange(other.m_number, queryTermMapNumber()))
    , m_placed(std::move(other.m_placed))
    , m_unplaced(std::exchange(other.m_unplaced, 0))
    , m_others(std::move(other.m_others))
{
    other.m_placed.clear();
    other.m_others.clear();
}

VKTQueryTermMap &VKTQueryTermMap::operator=(VKTQueryTermMap &&other) noexcept
{
    if (this == &other)
        return *this;
    clear();
    std::swap(m_number, other.m_number);
    m_placed = std::move(other.m_placed);
    m_unplaced = std::exchange(other.m_unplaced, 0);
    m_others = std::move(other.m_others);
    other.m_placed.clear();
    other.m_others.clear();
    return *this;
}

void VKTQueryTermMap::clear()
{
    // Each entry gives its term's place back and lets go of the term and its result in one
    // visit to the term, the terms some entries ahead fetched meanwhile: a pass's map holds some
    // 230,000 terms, scattered through memory, and each would otherwise wait for its own read.
    // A term let go of here is alive until its entry's turn, as the entry holds it, and one
    // destroyed meanwhile (the last owner of a term it holds) has no entry left here. Entries
    // whose terms releasePlacedTerms() let go of already hold their results only.
    constexpr std::size_t Ahead = 8;
    const std::size_t count = m_placed.size();
    for (std::size_t place = 0; place < count; ++place) {
        if (place + Ahead < count)
            if (const VKTComputationQueryTerm *ahead = m_placed[place + Ahead].term.get())
                prefetch(*ahead);
        Entry &entry = m_placed[place];
        if (entry.term)
            givePlaceBack(place);
        entry.resultIDs = VKTResultIDs();
        entry.term.reset();
    }
    m_placed.clear();
    m_unplaced = 0;
    m_others.clear();
}

void VKTQueryTermMap::releasePlacedTerms(qsizetype from, qsizetype to)
{
    constexpr qsizetype Ahead = 8;
    for (qsizetype place = from; place < to; ++place) {
        if (place + Ahead < to)
            if (const VKTComputationQueryTerm *ahead
                = m_placed[std::size_t(place + Ahead)].term.get())
                prefetch(*ahead);
        Entry &entry = m_placed[std::size_t(place)];
        if (entry.term) {
            givePlaceBack(std::size_t(place));
            entry.term.reset();
        }
    }
}

// The term of the entry at \a place keeps no place in this map any more.
void VKTQueryTermMap::givePlaceBack(std::size_t place)
{
    quint64 mine = m_number | place;
    m_placed[place].term->m_mapPlace.compare_exchange_strong(mine, 0, std::memory_order_acq_rel);
}

// Reads only: a step of a pass reads one map from several threads while none writes it.
const VKTResultIDs *VKTQueryTermMap::value(const VKTComputationQueryTerm &term) const
{
    const quint64 word = term.m_mapPlace.load(std::memory_order_acquire);
    if ((word & ~VKTQueryTermMapPlaceMask) == m_number)
        return &m_placed[std::size_t(word & VKTQueryTermMapPlaceMask)].resultIDs;
    if (m_others.isEmpty())
        return nullptr;
    const auto found = m_others.constFind(&term);
    return found == m_others.cend() ? nullptr : &found->resultIDs;
}

VKTResultIDs *VKTQueryTermMap::find(const VKTComputationQueryTerm &term)
{
    return const_cast<VKTResultIDs *>(std::as_const(*this).value(term));
}

void VKTQueryTermMap::prefetch(const VKTComputationQueryTerm &term)
{
    __builtin_prefetch(&term.m_mapPlace, 1);
    // The term's shared count sits just before it: make() allocates both in one block.
    __builtin_prefetch(reinterpret_cast<const char *>(&term) - 16, 1);
}

void VKTQueryTermMap::insert(const VKTComputationQueryTermPointer &term,
                             const VKTResultIDs &resultIDs)
{
    if (VKTResultIDs *found = find(*term)) {
        *found = resultIDs;
        return;
    }
    quint64 free = 0;
    const quint64 place = m_placed.size();
    if (place <= VKTQueryTermMapPlaceMask
        && term->m_mapPlace.compare_exchange_strong(free, m_number | place,
                                                    std::memory_order_acq_rel)) {
        m_placed.push_back(Entry { term, resultIDs });
        return;
    }
    m_others.insert(term.get(), Entry { term, resultIDs });
}

qsizetype VKTQueryTermMap::append(qsizetype count,
                                  const std::function<VKTResultIDs(qsizetype)> &resultAt)
{
    const qsizetype first = qsizetype(m_placed.size());
    m_placed.reserve(std::size_t(first + count));
    for (qsizetype i = 0; i < count; ++i)
        m_placed.push_back(Entry { {}, resultAt(i) });
    return first;
}

bool VKTQueryTermMap::place(qsizetype place, const VKTComputationQueryTermPointer &term)
{
    quint64 free = 0;
    if (quint64(place) > VKTQueryTermMapPlaceMask
        || !term->m_mapPlace.compare_exchange_strong(free, m_number | quint64(place),
                                                     std::memory_order_acq_rel))
        return false;
    m_placed[std::size_t(place)].term = term;
    return true;
}

void VKTQueryTermMap::placeRest(qsizetype place, const VKTComputationQueryTermPointer &term)
{
    // The entry stays empty: no term's word names its place.
    const VKTResultIDs resultIDs
        = std::exchange(m_placed[std::size_t(place)].resultIDs, VKTResultIDs());
    ++m_unplaced;
    insert(term, resultIDs);
}
