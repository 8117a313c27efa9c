#include "Query/VKTComputationQueryTerm.h"

bool VKTQueryTermMap::Key::operator==(const Key &other) const
{
    return term == other.term || term->isEqual(*other.term);
}

size_t qHash(const VKTQueryTermMap::Key &key, size_t seed) noexcept
{
    return qHash(key.term->hash(), seed);
}

const VKTResultIDs *VKTQueryTermMap::value(const VKTComputationQueryTerm &term) const
{
    auto found = m_entries.constFind(Key { &term });
    return found == m_entries.constEnd() ? nullptr : &found->resultIDs;
}

void VKTQueryTermMap::insert(const VKTComputationQueryTermPointer &term,
                             const VKTResultIDs &resultIDs)
{
    // The key points into the entry's own term, which the entry keeps alive: an entry of the same
    // instance takes the new result in place (one probe), one of an equal other instance is
    // replaced with its key.
    const auto found = m_entries.find(Key { term.get() });
    if (found != m_entries.end() && found->term == term) {
        found->resultIDs = resultIDs;
        return;
    }
    if (found != m_entries.end())
        m_entries.erase(found);
    m_entries.insert(Key { term.get() }, Entry { term, resultIDs });
}
