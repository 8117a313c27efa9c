/*
 * Files cancellable observations in lists stored as associated values on an owner object, one list
 * per context pointer, and cancels a whole list at once. The add functions all end in
 * internalAddObservation(), which reads the current list, appends to it and stores the result. The
 * context serves purely as a key and is not dereferenced here. Removal reads the same list,
 * cancels the entries in order and then clears the slot.
 */
#include "Externals/WZFoundation/Observations/WZObservations.h"

#include "Externals/WZFoundation/Observations/WZBindingObservation.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Object.h"

namespace WZObservations {

std::optional<WZObservationList> observationsForContext(const Platform::Object *owner,
                                                        const void *context)
{
    TAVREL_PARAMETER_ASSERT(context != NULL);
    TAVREL_PARAMETER_ASSERT(owner);
    const QVariant value = owner->associatedValue(context);
    // An invalid QVariant, which is what setObservations() stores for nullopt, cannot be converted
    // and so reads back as nullopt.
    if (!value.canConvert<WZObservationList>())
        return std::nullopt;
    return value.value<WZObservationList>();
}

void setObservations(Platform::Object *owner, const std::optional<WZObservationList> &observations,
                     const void *context)
{
    TAVREL_PARAMETER_ASSERT(context != NULL);
    TAVREL_PARAMETER_ASSERT(owner);
    // An empty list is still a valid value and reads back as an empty list, not as nullopt.
    owner->setAssociatedValue(context,
                              observations ? QVariant::fromValue(*observations) : QVariant());
}

void internalAddObservation(Platform::Object *owner, const WZCancellablePtr &observation,
                            const void *context)
{
    // Reading, appending and storing are separate steps without a lock. That is why one owner must
    // stay on one thread: two overlapping adds could start from the same list, and the later store
    // would lose the other's entry.
    WZObservationList list = observationsForContext(owner, context).value_or(WZObservationList());
    list.append(observation);
    setObservations(owner, list, context);
}

void addObservationWithCenter(Platform::Object *owner, Platform::NotificationCenter *center,
                              const QString &name, Platform::Object *object,
                              const WZNotificationObservation::Block &block, const void *context)
{
    // The center refers to the observation weakly, so the list entry is what keeps it alive.
    // Dropping the list without cancelling its entries would release a live observation and raise
    // its soft assertion.
    internalAddObservation(
        owner, WZNotificationObservation::observationWithCenter(center, name, object, block),
        context);
}

void addObservationWithCenter(Platform::Object *owner, Platform::NotificationCenter *center,
                              const QStringList &names, Platform::Object *object,
                              const WZNotificationObservation::Block &block, const void *context)
{
    // Each name gets its own observation with its own copy of the block, so one of them can be
    // cancelled from inside the block while the others stay live. An empty list files nothing.
    for (const QString &name : names)
        addObservationWithCenter(owner, center, name, object, block, context);
}

void addObservationWithObject(Platform::Object *owner, Platform::Object *object,
                              const QString &keyPath, Platform::KeyValueObservingOptions options,
                              const WZBlockObservation::Block &block, const void *context)
{
    internalAddObservation(
        owner, WZBlockObservation::observationWithObject(object, keyPath, options, block), context);
}

void addObservationWithObject(Platform::Object *owner, Platform::Object *object,
                              const QStringList &keyPaths,
                              Platform::KeyValueObservingOptions options,
                              const WZBlockObservation::Block &block, const void *context)
{
    // The element type selects the overload: a single QString goes to the one-path form, so this
    // is not recursion.
    for (const QString &keyPath : keyPaths)
        addObservationWithObject(owner, object, keyPath, options, block, context);
}

void addObservationWithObject(Platform::Object *owner, Platform::Object *object,
                              const QString &keyPath, Platform::KeyValueObservingOptions options,
                              Platform::Object *observer, const WZObservationSelector &selector,
                              const void *context)
{
    internalAddObservation(
        owner,
        WZDelegateObservation::observationWithObject(object, keyPath, options, observer, selector),
        context);
}

void addObservationWithObject(Platform::Object *owner, Platform::Object *object,
                              const QStringList &keyPaths,
                              Platform::KeyValueObservingOptions options,
                              Platform::Object *observer, const WZObservationSelector &selector,
                              const void *context)
{
    for (const QString &keyPath : keyPaths)
        addObservationWithObject(owner, object, keyPath, options, observer, selector, context);
}

void addBindingWithObject(Platform::Object *owner, Platform::Object *object,
                          const QString &bindingName, Platform::Object *targetObject,
                          const QString &keyPath, const QVariantMap &options, const void *context)
{
    // Both objects have the same type, so the compiler does not catch a swap. The bound object
    // comes first with its binding name, then the target with its key path.
    internalAddObservation(owner,
                           WZBindingObservation::bindingWithObject(object, bindingName,
                                                                   targetObject, keyPath, options),
                           context);
}

void addBindingWithObject(Platform::Object *owner, Platform::Object *object,
                          Platform::Object *targetObject,
                          const QMap<QString, QString> &namesAndKeyPaths,
                          const QVariantMap &options, const void *context)
{
    // QMap iterates in key order, not insertion order: "enabled" is bound before "value" even if
    // it was inserted second.
    for (auto it = namesAndKeyPaths.cbegin(); it != namesAndKeyPaths.cend(); ++it)
        addBindingWithObject(owner, object, it.key(), targetObject, it.value(), options, context);
}

void addDeallocWithObject(Platform::Object *owner, Platform::Object *object,
                          const WZDeallocObservation::Block &block, const void *context)
{
    // The owner holds the list entry, while object is the one being watched; they may be different
    // objects.
    internalAddObservation(owner, WZDeallocObservation::observationWithObject(object, block),
                           context);
}

void addObservation(Platform::Object *owner, const WZCancellablePtr &observation,
                    const void *context)
{
    // Checked on entry because a null pointer in the list would otherwise surface only when
    // removal calls cancel() on it.
    TAVREL_PARAMETER_ASSERT(observation);
    internalAddObservation(owner, observation, context);
}

void removeAllObservationsForContext(Platform::Object *owner, const void *context)
{
    // This is a copy of the stored list, so a cancel() that leads to a change of the owner's list
    // does not disturb the loop.
    const std::optional<WZObservationList> list = observationsForContext(owner, context);
    if (list) {
        for (const WZCancellablePtr &observation : *list)
            observation->cancel();
    }
    // Cleared after the loop, so the entries are already cancelled when the list gives up its
    // references.
    setObservations(owner, std::nullopt, context);
}

} // namespace WZObservations
