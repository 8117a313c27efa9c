#pragma once

#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/ObjectValue.h"

#include <QVariant>

#include <optional>

/*!
    Readers of change records. Absent entries and present nil values (the NullValue marker) both
    read as nil. Pure; any thread.
*/
namespace WZKeyValueObserving {

// 1 setting, 2 insertion, 3 removal, 4 replacement; 0 when absent.
unsigned keyValueChangeKind(const Platform::KeyValueChangeRecord &change);
QVariant keyValueChangeNew(const Platform::KeyValueChangeRecord &change);
QVariant keyValueChangeOld(const Platform::KeyValueChangeRecord &change);
std::optional<Platform::IndexSet>
keyValueChangeIndexes(const Platform::KeyValueChangeRecord &change);
// WZNotEqual(old, new) as read above.
bool keyValueChanged(const Platform::KeyValueChangeRecord &change);

// The new (old) value as a set of objects; nullopt for nil. An array gives the set of its
// elements, an ordered set its members. Hard assertions: "Unsupported type of value" for a value
// that is not a to-many value of objects, "Method doesn't support multiple occurences" for an
// array that holds an element twice.
std::optional<Platform::ObjectSet>
keyValueChangeNewObjects(const Platform::KeyValueChangeRecord &change);
std::optional<Platform::ObjectSet>
keyValueChangeOldObjects(const Platform::KeyValueChangeRecord &change);
// New objects minus old objects (nullopt when there are no new objects), and the reverse.
std::optional<Platform::ObjectSet>
keyValueChangeAddedObjects(const Platform::KeyValueChangeRecord &change);
std::optional<Platform::ObjectSet>
keyValueChangeRemovedObjects(const Platform::KeyValueChangeRecord &change);

} // namespace WZKeyValueObserving

/*!
    Set differences used by the change readers. Pure; any thread.
*/
namespace WZAdditions {

// A null \a member gives \a set itself; else a copy without it.
Platform::ObjectSet setByRemovingObject(const Platform::ObjectSet &set, Platform::Object *member);
// An empty argument gives \a set itself; else a copy minus the argument's members.
Platform::ObjectSet setByRemovingObjectsFromSet(const Platform::ObjectSet &set,
                                                const Platform::ObjectSet &other);
Platform::ObjectSet setByRemovingObjectsFromArray(const Platform::ObjectSet &set,
                                                  const Platform::ObjectList &other);
// Both non-empty: the members of both; else an empty set (never the receiver).
Platform::ObjectSet setByIntersectingObjectsFromSet(const Platform::ObjectSet &set,
                                                    const Platform::ObjectSet &other);

} // namespace WZAdditions
