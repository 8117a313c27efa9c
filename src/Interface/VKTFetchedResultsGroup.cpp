/*
 * Compares and hashes a group by its grouping value alone, so both results stay the same when
 * setRange() moves or resizes the group.
 */
#include "Interface/VKTFetchedResultsGroup.h"

#include "Interface/VKTGroupingValue_p.h"

bool VKTFetchedResultsGroup::isEqual(const VKTFetchedResultsGroup &other) const
{
    return VKTGroupingValue::isEqual(m_object, other.m_object);
}

size_t VKTFetchedResultsGroup::hash() const
{
    return VKTGroupingValue::hashOf(m_object) + 31;
}

QString VKTFetchedResultsGroup::description() const
{
    return QStringLiteral("VKTFetchedResultsGroup object:%1 range:%2")
        .arg(VKTGroupingValue::describe(m_object), m_range.toString());
}
