/*
 * Splits objects into groups that share a value. groupsByKeyPath reads one value per object and
 * hands both lists to groupsByValues, which gathers groups in first-seen order and, given sort
 * descriptors, reorders them by value with the null group last.
 */
#include "Interface/NSArray+VKTGrouping.h"

#include "Interface/VKTGroupingValue_p.h"

#include "Platform/Foundation/Object.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QHash>

namespace { } // namespace

namespace VKTGrouping {

QList<VKTObjectGroup> groupsByKeyPath(const QList<Platform::Object *> &objects,
                                      const QString &keyPath,
                                      const QList<Platform::SortDescriptor> &sortDescriptors)
{
    QVariantList values;
    values.reserve(objects.size());
    // A null object still adds an entry, keeping both lists aligned by index.
    for (Platform::Object *object : objects)
        values.append(object ? object->valueForKeyPath(keyPath) : QVariant());
    return groupsByValues(objects, values, sortDescriptors);
}

// Values pair with objects by index, so there must be at least as many values as objects.
QList<VKTObjectGroup> groupsByValues(const QList<Platform::Object *> &objects,
                                     const QVariantList &values,
                                     const QList<Platform::SortDescriptor> &sortDescriptors)
{
    QHash<VKTGroupingValue::Key, qsizetype> indexOfValue;
    QList<VKTObjectGroup> groups;
    // Nulls stay out of the hash and are tracked by position; -1 means no such group yet.
    qsizetype nullGroup = -1;
    const auto join = [&](const QVariant &value, Platform::Object *object) {
        if (Platform::isNil(value)) {
            if (nullGroup < 0) {
                nullGroup = groups.size();
                groups.append(VKTObjectGroup());
            }
            groups[nullGroup].objects.append(object);
            return;
        }
        const VKTGroupingValue::Key key { value };
        auto found = indexOfValue.constFind(key);
        if (found == indexOfValue.constEnd()) {
            // The size before the append is the new group's index.
            found = indexOfValue.insert(key, groups.size());
            groups.append(VKTObjectGroup { value, {} });
        }
        QList<Platform::Object *> &members = groups[*found].objects;
        // A set holds each value once; an array may repeat one: the object joins once.
        if (members.isEmpty() || members.constLast() != object)
            members.append(object);
    };
    for (qsizetype index = 0; index < objects.size(); ++index) {
        Platform::Object *object = objects.at(index);
        if (!object)
            continue;
        const QVariant &value = values.at(index);
        // An object with several values joins a group for each: A with {x, y} and B with {y} give
        // x: [A] and y: [A, B].
        if (Platform::ToMany::isToMany(value)) {
            // An empty collection counts as null, so its object is not lost.
            const QVariantList elements = Platform::ToMany::elements(value);
            if (elements.isEmpty())
                join(QVariant(), object);
            for (const QVariant &element : elements)
                join(element, object);
        } else {
            join(value, object);
        }
    }
    if (sortDescriptors.isEmpty())
        return groups;

    // Only the values are sorted; the hash then leads each one back to its group. Groups b, null,
    // a sorted ascending come out as a, b, null.
    QVariantList groupValues;
    QHash<VKTGroupingValue::Key, qsizetype> groupOfValue;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (i == nullGroup)
            continue;
        groupValues.append(groups.at(i).object);
        groupOfValue.insert(VKTGroupingValue::Key { groups.at(i).object }, i);
    }
    const Platform::KeyValueAccess &access = VKTGroupingValue::objectKeyValueAccess();
    Platform::SortDescriptor::sortObjects(groupValues, sortDescriptors, access);
    QList<VKTObjectGroup> sorted;
    sorted.reserve(groups.size());
    for (const QVariant &value : std::as_const(groupValues))
        sorted.append(groups.at(groupOfValue.value(VKTGroupingValue::Key { value })));
    if (nullGroup >= 0)
        sorted.append(groups.at(nullGroup));
    return sorted;
}

} // namespace VKTGrouping
