#include "Query/VKTComputationQueryTerm.h"

const VKTResultIDs *VKTQueryTermMap::value(const VKTComputationQueryTerm &term) const
{
    auto found = m_entries.constFind(&term);
    return found == m_entries.constEnd() ? nullptr : &found->resultIDs;
}

void VKTQueryTermMap::insert(const VKTComputationQueryTermPointer &term,
                             const VKTResultIDs &resultIDs)
{
    auto found = m_entries.find(term.get());
    if (found != m_entries.end())
        found->resultIDs = resultIDs;
    else
        m_entries.insert(term.get(), Entry { term, resultIDs });
}
