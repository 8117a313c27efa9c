#pragma once

#include "Platform/Foundation/Range.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

enum VKTFetchedResultsChangeType : quint64 {
    VKTFetchedResultsChangeInsert = 0,
    VKTFetchedResultsChangeDelete = 1,
    VKTFetchedResultsChangeUpdate = 2,
};

// "VKTFetchedResultsChangeInsert", "VKTFetchedResultsChangeDelete",
// "VKTFetchedResultsChangeUpdate"; a null string for any other value.
QString NSStringFromVKTFetchedResultsChangeType(quint64 type);

/*!
    \brief One reported change of fetched results: the objects it covers, the group whose objects
    changed (Platform::NotFound for a change of the group list itself), where it applies and its
    type.

    The objects are stored objects as Platform::objectVariant() for a change of objects, and
    VKTFetchedResultsGroup values for a change of groups. The range is positions within the
    group for a change of objects, positions within the group list for a change of groups. A
    value; any thread.
*/
class VKTFetchedResultsObjectChange
{
public:
    VKTFetchedResultsObjectChange() = default;
    VKTFetchedResultsObjectChange(const QVariantList &objects, qint64 groupIndex,
                                  Platform::Range range, VKTFetchedResultsChangeType changeType)
        : m_objects(objects)
        , m_groupIndex(groupIndex)
        , m_range(range)
        , m_changeType(changeType)
    { }

    [[nodiscard]] static VKTFetchedResultsObjectChange
    changeWithObjects(const QVariantList &objects, qint64 groupIndex, Platform::Range range,
                      VKTFetchedResultsChangeType changeType);
    [[nodiscard]] static VKTFetchedResultsObjectChange
    insertionChangeWithObjects(const QVariantList &objects, qint64 groupIndex,
                               Platform::Range range);
    [[nodiscard]] static VKTFetchedResultsObjectChange
    deletionChangeWithObjects(const QVariantList &objects, qint64 groupIndex,
                              Platform::Range range);
    [[nodiscard]] static VKTFetchedResultsObjectChange
    updateChangeWithObjects(const QVariantList &objects, qint64 groupIndex, Platform::Range range);

    const QVariantList &objects() const { return m_objects; }
    qint64 groupIndex() const { return m_groupIndex; }
    void setGroupIndex(qint64 groupIndex) { m_groupIndex = groupIndex; }
    Platform::Range range() const { return m_range; }
    VKTFetchedResultsChangeType changeType() const { return m_changeType; }

    // Same type, group index and range, and equal objects (WZEqual on each pair).
    bool isEqual(const VKTFetchedResultsObjectChange &other) const;
    bool operator==(const VKTFetchedResultsObjectChange &other) const { return isEqual(other); }
    // From 1: for the objects' hash, the range location, the range length, the group index and
    // the change type in that order, multiply by 31 and add the value (wrapping, 64 bits).
    quint64 hash() const;
    // "VKTFetchedResultsObjectChange objects:%lu group:%lu range:{location, length}
    // changeType:<name>".
    QString description() const;

private:
    QVariantList m_objects;
    qint64 m_groupIndex = Platform::NotFound;
    Platform::Range m_range;
    VKTFetchedResultsChangeType m_changeType = VKTFetchedResultsChangeInsert;
};

Q_DECLARE_METATYPE(VKTFetchedResultsObjectChange)
