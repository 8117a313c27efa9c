#include "Externals/WZFoundation/Observations/WZKeyValueObserving.h"

#include "Externals/WZFoundation/Observations/WZEqual.h"

#include "Platform/Foundation/Assertions.h"

namespace WZKeyValueObserving {

unsigned keyValueChangeKind(const Platform::KeyValueChangeRecord &change)
{
    return unsigned(change.kind());
}

QVariant keyValueChangeNew(const Platform::KeyValueChangeRecord &change)
{
    return change.newValue();
}

QVariant keyValueChangeOld(const Platform::KeyValueChangeRecord &change)
{
    return change.oldValue();
}

std::optional<Platform::IndexSet>
keyValueChangeIndexes(const Platform::KeyValueChangeRecord &change)
{
    if (!change.hasIndexes())
        return std::nullopt;
    return change.indexes();
}

bool keyValueChanged(const Platform::KeyValueChangeRecord &change)
{
    return WZNotEqual(change.oldValue(), change.newValue());
}

namespace {

std::optional<Platform::ObjectSet> objectsOf(const QVariant &value)
{
    if (Platform::isNil(value))
        return std::nullopt;
    TAVREL_ASSERT(Platform::ToMany::isToMany(value), QStringLiteral("Unsupported type of value"));
    const QVariantList elements = Platform::ToMany::elements(value);
    Platform::ObjectSet objects;
    objects.reserve(elements.size());
    for (const QVariant &element : elements) {
        Platform::Object *object = Platform::objectFromVariant(element);
        TAVREL_ASSERT(object, QStringLiteral("Unsupported type of value"));
        objects.insert(object);
    }
    TAVREL_ASSERT(objects.size() == elements.size(),
                  QStringLiteral("Method doesn't support multiple occurences"));
    return objects;
}

} // namespace

std::optional<Platform::ObjectSet>
keyValueChangeNewObjects(const Platform::KeyValueChangeRecord &change)
{
    return objectsOf(change.newValue());
}

std::optional<Platform::ObjectSet>
keyValueChangeOldObjects(const Platform::KeyValueChangeRecord &change)
{
    return objectsOf(change.oldValue());
}

namespace {

// \a from minus \a other; nullopt when \a from is.
std::optional<Platform::ObjectSet> minus(const std::optional<Platform::ObjectSet> &from,
                                         const std::optional<Platform::ObjectSet> &other)
{
    if (!from)
        return std::nullopt;
    return WZAdditions::setByRemovingObjectsFromSet(*from, other.value_or(Platform::ObjectSet()));
}

} // namespace

std::optional<Platform::ObjectSet>
keyValueChangeAddedObjects(const Platform::KeyValueChangeRecord &change)
{
    return minus(keyValueChangeNewObjects(change), keyValueChangeOldObjects(change));
}

std::optional<Platform::ObjectSet>
keyValueChangeRemovedObjects(const Platform::KeyValueChangeRecord &change)
{
    return minus(keyValueChangeOldObjects(change), keyValueChangeNewObjects(change));
}

} // namespace WZKeyValueObserving

namespace WZAdditions {

Platform::ObjectSet setByRemovingObject(const Platform::ObjectSet &set, Platform::Object *member)
{
    if (!member)
        return set;
    Platform::ObjectSet result = set;
    result.remove(member);
    return result;
}

Platform::ObjectSet setByRemovingObjectsFromSet(const Platform::ObjectSet &set,
                                                const Platform::ObjectSet &other)
{
    if (other.isEmpty())
        return set;
    Platform::ObjectSet result = set;
    result.subtract(other);
    return result;
}

Platform::ObjectSet setByRemovingObjectsFromArray(const Platform::ObjectSet &set,
                                                  const Platform::ObjectList &other)
{
    return setByRemovingObjectsFromSet(set, Platform::ObjectSet(other.cbegin(), other.cend()));
}

Platform::ObjectSet setByIntersectingObjectsFromSet(const Platform::ObjectSet &set,
                                                    const Platform::ObjectSet &other)
{
    if (set.isEmpty() || other.isEmpty())
        return {};
    // Intersect the smaller of the two with the other (the receiver when the counts are equal).
    Platform::ObjectSet result = other.size() < set.size() ? other : set;
    result.intersect(other.size() < set.size() ? set : other);
    return result;
}

} // namespace WZAdditions
