#pragma once

#include "Platform/Foundation/Range.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

/*!
    \brief What a client needs to title and size a group of fetched results: the grouping value
    and the number of objects. Implementers provide both.
*/
class VKTFetchedResultsGroupInfo
{
public:
    virtual ~VKTFetchedResultsGroupInfo() = default;
    virtual QVariant object() const = 0;
    virtual quint64 numberOfObjects() const = 0;
};

/*!
    \brief One group of the fetched objects: the grouping value its objects share and its run
    within the controller's grouped object list.

    The grouping value is a stored object (as Platform::objectVariant()), a number, a string …;
    nil for the single group of an ungrouped controller and for the group of objects without a
    value. Two groups are equal when their grouping values are (WZEqual: objects by identity,
    other values by value); the range is not compared. A value; any thread.
*/
class VKTFetchedResultsGroup : public VKTFetchedResultsGroupInfo
{
public:
    VKTFetchedResultsGroup() = default;
    VKTFetchedResultsGroup(const QVariant &object, Platform::Range range)
        : m_object(object)
        , m_range(range)
    { }

    QVariant object() const override { return m_object; }
    Platform::Range range() const { return m_range; }
    void setRange(Platform::Range range) { m_range = range; }
    quint64 numberOfObjects() const override { return quint64(m_range.length); }

    bool isEqual(const VKTFetchedResultsGroup &other) const;
    bool operator==(const VKTFetchedResultsGroup &other) const { return isEqual(other); }
    // The grouping value's hash plus 31.
    size_t hash() const;
    // "VKTFetchedResultsGroup object:<value> range:{location, length}"; a stored object shows as
    // its object identifier.
    QString description() const;

private:
    QVariant m_object;
    Platform::Range m_range;
};

inline size_t qHash(const VKTFetchedResultsGroup &group, size_t seed = 0) noexcept
{
    return group.hash() ^ seed;
}

Q_DECLARE_METATYPE(VKTFetchedResultsGroup)
