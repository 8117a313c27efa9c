/*
 * Builds and combines immutable sets of object IDs held as strictly ascending runs of shared
 * vectors. Unordered input enters through fromVector() or fromRuns(), which establish the order;
 * owning() takes over a vector that has it already. The searches, merges and the comparison rely
 * on that order and do not check it. Where an operation would change nothing, an operand is
 * returned as it is, so its vector stays shared.
 */
#include "Query/VKTResultIDs.h"

#include <algorithm>
#include <iterator>

namespace {

// Function object form of lessThan() for the standard algorithms. Sorting, merging and searching
// must all use this one order, or lookups would miss IDs that are present.
struct Less
{
    bool operator()(const Platform::ObjectID &a, const Platform::ObjectID &b) const
    {
        return VKTResultIDs::lessThan(a, b);
    }
};

} // namespace

// A null ID comes before a non-null one of the same key, and of two null IDs neither is less,
// which keeps this a strict ordering as std::sort requires.
bool VKTResultIDs::lessThanWithSameKey(const Platform::ObjectID &a, const Platform::ObjectID &b)
{
    // Keys are unique within one store; IDs of other stores (or the null ID) order by store.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    // The addresses are compared first, which spares comparing the UUIDs when both IDs refer to
    // the same UUID object. Two separate objects with equal UUIDs make neither ID less.
    const QUuid *sa = &a.storeUUID();
    const QUuid *sb = &b.storeUUID();
    if (sa != sb)
        return *sa < *sb;
    return a < b;
}

// Precondition: the IDs are already in ascending order without duplicates; nothing is sorted here.
VKTResultIDs VKTResultIDs::owning(Vector ids)
{
    if (ids.empty())
        return empty();
    const auto vector = std::make_shared<const Vector>(std::move(ids));
    // The pointer addresses the first ID but shares ownership of the whole vector, so the set
    // needs no reference to the vector itself.
    return VKTResultIDs(std::shared_ptr<const Platform::ObjectID>(vector, vector->data()),
                        vector->size());
}

VKTResultIDs VKTResultIDs::empty()
{
    // A real object is pointed at, though the size is 0, because isNull() tests the pointer: a
    // null pointer would turn the empty set into none.
    static const auto none = std::make_shared<const Platform::ObjectID>();
    return VKTResultIDs(none, 0);
}

VKTResultIDs VKTResultIDs::fromVector(Vector ids)
{
    // IDs read from the store come in key order, distinct already: one look at each then.
    const auto unordered = std::adjacent_find(
        ids.begin(), ids.end(),
        [](const Platform::ObjectID &a, const Platform::ObjectID &b) { return !Less()(a, b); });
    // The search finds the first neighbours that are not strictly ascending, so it catches
    // duplicates too. Keys 3, 5, 9 of one store pass untouched; 3, 5, 5, 9 stop at the pair of
    // fives and are sorted and reduced to 3, 5, 9.
    if (unordered != ids.end()) {
        std::sort(ids.begin(), ids.end(), Less());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    return owning(std::move(ids));
}

VKTResultIDs VKTResultIDs::fromList(const QList<Platform::ObjectID> &ids)
{
    return fromVector(Vector(ids.begin(), ids.end()));
}

VKTResultIDs VKTResultIDs::fromSet(const QSet<Platform::ObjectID> &ids)
{
    return fromVector(Vector(ids.begin(), ids.end()));
}

VKTResultIDs VKTResultIDs::single(const Platform::ObjectID &id)
{
    return owning(Vector { id });
}

std::vector<VKTResultIDs> VKTResultIDs::fromRuns(Vector runs, const std::vector<std::size_t> &ends,
                                                 bool runsSorted)
{
    // Each run is sorted and made distinct where it is, then moved down over what the runs
    // before it dropped.
    std::vector<std::size_t> kept(ends.size());
    // "from" is where the next run is read, "to" where the next kept ID is written; "to" never
    // passes "from". For keys 5, 2, 2, 7, 4, 4 with ends 3, 4, 6 the runs become 2, 5 then 7 then
    // 4, the kept ends are 2, 3, 4, and the vector shrinks to 2, 5, 7, 4.
    std::size_t from = 0;
    std::size_t to = 0;
    for (std::size_t run = 0; run < ends.size(); ++run) {
        // An end below the previous one gives an empty run, and one beyond the vector is cut to
        // its size.
        const std::size_t end = std::min(std::max(ends[run], from), runs.size());
        const auto first = runs.begin() + std::ptrdiff_t(from);
        const auto last = runs.begin() + std::ptrdiff_t(end);
        if (!runsSorted)
            std::sort(first, last, Less());
        const auto distinct = std::unique(first, last);
        // Until a run drops an ID, each run is in its place already (std::move must not write
        // into the range it reads).
        to = to == from ? std::size_t(distinct - runs.begin())
                        : std::size_t(std::move(first, distinct, runs.begin() + std::ptrdiff_t(to))
                                      - runs.begin());
        kept[run] = to;
        from = end;
    }
    // The leftovers must go before the vector is shared: the sets made below point into its
    // storage, which may not change any more.
    runs.erase(runs.begin() + std::ptrdiff_t(to), runs.end());
    const auto vector = std::make_shared<const Vector>(std::move(runs));
    std::vector<VKTResultIDs> sets;
    sets.reserve(ends.size());
    std::size_t start = 0;
    for (const std::size_t end : kept) {
        // An empty run takes the static empty set, so it does not keep the shared vector alive.
        if (end == start)
            sets.push_back(empty());
        else
            sets.push_back(VKTResultIDs(
                std::shared_ptr<const Platform::ObjectID>(vector, vector->data() + start),
                end - start));
        start = end;
    }
    return sets;
}

VKTResultIDs VKTResultIDs::slice(const VKTResultIDs &ids, qsizetype from, qsizetype count)
{
    // A range outside the set, or any range of none, gives the empty set rather than none.
    if (from < 0 || count <= 0 || from >= ids.size())
        return empty();
    // The count is cut to what remains: from 3 with count 10 in a set of 5 gives 2 IDs.
    const std::size_t size = std::min(std::size_t(count), ids.m_size - std::size_t(from));
    // Even a slice of one ID keeps the complete vector of the source alive.
    return VKTResultIDs(std::shared_ptr<const Platform::ObjectID>(ids.m_data, ids.begin() + from),
                        size);
}

bool VKTResultIDs::contains(const Platform::ObjectID &id) const
{
    const Span v = ids();
    // Binary search for the first ID not less than the one sought; the equality test then tells a
    // match from its successor.
    auto found = std::lower_bound(v.begin(), v.end(), id, Less());
    return found != v.end() && *found == id;
}

bool VKTResultIDs::intersects(const VKTResultIDs &other) const
{
    const Span a = ids();
    const Span b = other.ids();
    auto i = a.begin();
    auto j = b.begin();
    // Both runs are walked together, advancing the side with the smaller ID, and the walk ends at
    // the first common one.
    while (i != a.end() && j != b.end()) {
        if (lessThan(*i, *j))
            ++i;
        else if (lessThan(*j, *i))
            ++j;
        else
            return true;
    }
    return false;
}

QSet<Platform::ObjectID> VKTResultIDs::toSet() const
{
    const Span v = ids();
    return QSet<Platform::ObjectID>(v.begin(), v.end());
}

QList<Platform::ObjectID> VKTResultIDs::toList() const
{
    const Span v = ids();
    return QList<Platform::ObjectID>(v.begin(), v.end());
}

VKTResultIDs VKTResultIDs::united(const VKTResultIDs &other) const
{
    // None united with none or with the empty set is the empty set, so the result of a union is
    // never none.
    if (other.isEmpty())
        return isNull() ? empty() : *this;
    if (isEmpty())
        return other;
    Vector out;
    out.reserve(ids().size() + other.ids().size());
    // Merging two ascending runs keeps a common ID once and leaves the output ascending, which is
    // what lets owning() take it without another sort.
    std::set_union(ids().begin(), ids().end(), other.ids().begin(), other.ids().end(),
                   std::back_inserter(out), Less());
    return owning(std::move(out));
}

VKTResultIDs VKTResultIDs::intersected(const VKTResultIDs &other) const
{
    if (isEmpty() || other.isEmpty())
        return empty();
    Vector out;
    out.reserve(std::min(ids().size(), other.ids().size()));
    std::set_intersection(ids().begin(), ids().end(), other.ids().begin(), other.ids().end(),
                          std::back_inserter(out), Less());
    return owning(std::move(out));
}

VKTResultIDs VKTResultIDs::subtracted(const VKTResultIDs &other) const
{
    if (isEmpty())
        return empty();
    if (other.isEmpty())
        return *this;
    Vector out;
    out.reserve(ids().size());
    std::set_difference(ids().begin(), ids().end(), other.ids().begin(), other.ids().end(),
                        std::back_inserter(out), Less());
    // The output is a subset of this set, so an equal size means nothing was removed. Returning
    // this set drops the copy and lets isSameAs() recognise the unchanged result.
    if (out.size() == ids().size())
        return *this;
    return owning(std::move(out));
}

bool VKTResultIDs::operator==(const VKTResultIDs &other) const
{
    if (isSameAs(other))
        return true;
    // None and the empty set both have size 0 but are not equal, hence the separate test of
    // isNull().
    if (isNull() != other.isNull() || m_size != other.m_size)
        return false;
    return std::equal(begin(), end(), other.begin());
}
