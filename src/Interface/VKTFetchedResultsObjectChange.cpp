/*
 * Builds, compares, hashes and prints change records. The insertion, deletion and update factories
 * go through changeWithObjects(), which passes its arguments to the constructor unchecked.
 * Equality and hash both walk the object list in order and pick a rule by element type: groups use
 * their own comparison and hash, other values the grouping-value ones. The two helpers that choose
 * the rule have to change together.
 */
#include "Interface/VKTFetchedResultsObjectChange.h"

#include "Interface/VKTFetchedResultsGroup.h"
#include "Interface/VKTGroupingValue_p.h"

#include "Externals/WZFoundation/Observations/WZEqual.h"

using namespace Qt::StringLiterals;

QString NSStringFromVKTFetchedResultsChangeType(quint64 type)
{
    // The parameter is a plain integer, so values outside the enum can arrive; description() then
    // shows an empty name.
    switch (type) {
    case VKTFetchedResultsChangeInsert:
        return u"VKTFetchedResultsChangeInsert"_s;
    case VKTFetchedResultsChangeDelete:
        return u"VKTFetchedResultsChangeDelete"_s;
    case VKTFetchedResultsChangeUpdate:
        return u"VKTFetchedResultsChangeUpdate"_s;
    default:
        return {};
    }
}

VKTFetchedResultsObjectChange
VKTFetchedResultsObjectChange::changeWithObjects(const QVariantList &objects, qint64 groupIndex,
                                                 Platform::Range range,
                                                 VKTFetchedResultsChangeType changeType)
{
    return VKTFetchedResultsObjectChange(objects, groupIndex, range, changeType);
}

VKTFetchedResultsObjectChange
VKTFetchedResultsObjectChange::insertionChangeWithObjects(const QVariantList &objects,
                                                          qint64 groupIndex, Platform::Range range)
{
    return changeWithObjects(objects, groupIndex, range, VKTFetchedResultsChangeInsert);
}

VKTFetchedResultsObjectChange
VKTFetchedResultsObjectChange::deletionChangeWithObjects(const QVariantList &objects,
                                                         qint64 groupIndex, Platform::Range range)
{
    return changeWithObjects(objects, groupIndex, range, VKTFetchedResultsChangeDelete);
}

VKTFetchedResultsObjectChange
VKTFetchedResultsObjectChange::updateChangeWithObjects(const QVariantList &objects,
                                                       qint64 groupIndex, Platform::Range range)
{
    return changeWithObjects(objects, groupIndex, range, VKTFetchedResultsChangeUpdate);
}

namespace {

bool changeElementsEqual(const QVariant &a, const QVariant &b)
{
    const QMetaType groupType = QMetaType::fromType<VKTFetchedResultsGroup>();
    // Both elements must be groups to take this path; a group paired with anything else goes to
    // WZEqual(). As group equality ignores ranges, two changes can be equal although the groups
    // they list have different ranges.
    if (a.metaType() == groupType && b.metaType() == groupType)
        return a.value<VKTFetchedResultsGroup>() == b.value<VKTFetchedResultsGroup>();
    return WZEqual(a, b);
}

size_t changeElementHash(const QVariant &value)
{
    // Leaves the group's range out, as its equality does; hashing the range would give equal
    // changes different hashes.
    if (value.metaType() == QMetaType::fromType<VKTFetchedResultsGroup>())
        return value.value<VKTFetchedResultsGroup>().hash();
    return VKTGroupingValue::hashOf(value);
}

} // namespace

bool VKTFetchedResultsObjectChange::isEqual(const VKTFetchedResultsObjectChange &other) const
{
    // The size check also lets the loop below use one index for both lists without running past
    // the end of the other.
    if (m_changeType != other.m_changeType || m_groupIndex != other.m_groupIndex
        || m_range != other.m_range || m_objects.size() != other.m_objects.size())
        return false;
    for (qsizetype i = 0; i < m_objects.size(); ++i) {
        if (!changeElementsEqual(m_objects.at(i), other.m_objects.at(i)))
            return false;
    }
    return true;
}

quint64 VKTFetchedResultsObjectChange::hash() const
{
    // Multiplying before each addition makes order count: element hashes 2 and 3 give (1 * 31 + 2)
    // * 31 + 3 = 1026, while 3 and 2 give 1056. An empty list leaves 1.
    quint64 objectsHash = 1;
    for (const QVariant &object : m_objects)
        objectsHash = objectsHash * 31 + quint64(changeElementHash(object));
    // The casts to quint64 keep the arithmetic unsigned, so overflow wraps, and a group index of
    // NotFound takes part like any other number.
    quint64 result = 1;
    for (const quint64 value : { objectsHash, quint64(m_range.location), quint64(m_range.length),
                                 quint64(m_groupIndex), quint64(m_changeType) })
        result = result * 31 + value;
    return result;
}

QString VKTFetchedResultsObjectChange::description() const
{
    // Each arg() call fills the lowest-numbered marker left, so the calls must keep the order of
    // %1 to %4; the last one fills two.
    return u"VKTFetchedResultsObjectChange objects:%1 group:%2 range:%3 changeType:%4"_s
        .arg(m_objects.size())
        .arg(m_groupIndex == Platform::NotFound ? u"NSNotFound"_s : QString::number(m_groupIndex))
        .arg(m_range.toString(), NSStringFromVKTFetchedResultsChangeType(m_changeType));
}
