#pragma once

#include "Interface/VKTObjectGroup.h"

#include "Platform/ObjectStore/SortDescriptor.h"

#include <QList>
#include <QString>

namespace VKTGrouping {

/*!
    Groups \a objects by the value at \a keyPath (key-value coding, so a to-many key path gives
    a collection). A collection value puts the object into one group per distinct element; no
    value and an empty collection put it into the group without a grouping value. Members keep
    the order of \a objects. With \a sortDescriptors the grouping values are sorted by them
    (reading the descriptors' keys from the values; the key "self" is the value itself) and the
    group without a value comes last; without, the groups come in the order their values first
    occur. No objects give no groups.
*/
QList<VKTObjectGroup> groupsByKeyPath(const QList<Platform::Object *> &objects,
                                      const QString &keyPath,
                                      const QList<Platform::SortDescriptor> &sortDescriptors);

/*!
    The same, each object's value given: \a values holds the value of the object at the same
    index of \a objects (what \a keyPath would read), for a caller that has them at hand.
*/
QList<VKTObjectGroup> groupsByValues(const QList<Platform::Object *> &objects,
                                     const QVariantList &values,
                                     const QList<Platform::SortDescriptor> &sortDescriptors);

} // namespace VKTGrouping
