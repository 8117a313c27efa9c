#pragma once

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZCancellable.h"
#include "Externals/WZFoundation/Observations/WZDeallocObservation.h"
#include "Externals/WZFoundation/Observations/WZDelegateObservation.h"
#include "Externals/WZFoundation/Observations/WZNotificationObservation.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// What one owner filed under one context, in order of addition (repeats kept).
using WZObservationList = QList<WZCancellablePtr>;
Q_DECLARE_METATYPE(WZObservationList)

/*!
    \brief The observation registry: an owner files cancellable observations under a context of
    its own and cancels them all at once with that context.

    \code
    static void *ItemContext = &ItemContext;
    WZObservations::addObservationWithObject(this, item, u"name"_s,
                                             WZKeyValueObservingOptionEqualCheck,
                                             [this](auto &, const auto &) { update(); },
                                             ItemContext);
    ...
    WZObservations::removeAllObservationsForContext(this, ItemContext); // at the latest in ~
    \endcode

    Each context's list is an associated value of the owner (strong), replaced by a new list on
    every add; nothing is deduplicated and cancelled entries stay until their context is
    removed. A null context is a hard assertion ("context != NULL") and stores nothing.

    \note Main thread; one owner's observations are added and removed from one thread only.
*/
namespace WZObservations {

void addObservationWithCenter(Platform::Object *owner, Platform::NotificationCenter *center,
                              const QString &name, Platform::Object *object,
                              const WZNotificationObservation::Block &block, const void *context);
// One observation per name, in list order.
void addObservationWithCenter(Platform::Object *owner, Platform::NotificationCenter *center,
                              const QStringList &names, Platform::Object *object,
                              const WZNotificationObservation::Block &block, const void *context);
void addObservationWithObject(Platform::Object *owner, Platform::Object *object,
                              const QString &keyPath, Platform::KeyValueObservingOptions options,
                              const WZBlockObservation::Block &block, const void *context);
// One observation per key path, in list order.
void addObservationWithObject(Platform::Object *owner, Platform::Object *object,
                              const QStringList &keyPaths,
                              Platform::KeyValueObservingOptions options,
                              const WZBlockObservation::Block &block, const void *context);
// The delegate forms: \a selector is sent to \a observer (neither is owned) with each change.
void addObservationWithObject(Platform::Object *owner, Platform::Object *object,
                              const QString &keyPath, Platform::KeyValueObservingOptions options,
                              Platform::Object *observer, const WZObservationSelector &selector,
                              const void *context);
// One observation per key path, in list order.
void addObservationWithObject(Platform::Object *owner, Platform::Object *object,
                              const QStringList &keyPaths,
                              Platform::KeyValueObservingOptions options,
                              Platform::Object *observer, const WZObservationSelector &selector,
                              const void *context);
void addBindingWithObject(Platform::Object *owner, Platform::Object *object,
                          const QString &bindingName, Platform::Object *targetObject,
                          const QString &keyPath, const QVariantMap &options, const void *context);
// One binding per entry (binding name -> key path), in the map's order.
void addBindingWithObject(Platform::Object *owner, Platform::Object *object,
                          Platform::Object *targetObject,
                          const QMap<QString, QString> &namesAndKeyPaths,
                          const QVariantMap &options, const void *context);
void addDeallocWithObject(Platform::Object *owner, Platform::Object *object,
                          const WZDeallocObservation::Block &block, const void *context);
// Files an observation the caller made (a major-event observation, a delayed invocation).
void addObservation(Platform::Object *owner, const WZCancellablePtr &observation,
                    const void *context);
// Cancels everything filed under \a context, first added first, and forgets it.
void removeAllObservationsForContext(Platform::Object *owner, const void *context);

// The list filed under \a context, or nullopt.
std::optional<WZObservationList> observationsForContext(const Platform::Object *owner,
                                                        const void *context);
// Stores \a observations (nullopt removes the list).
void setObservations(Platform::Object *owner, const std::optional<WZObservationList> &observations,
                     const void *context);
void internalAddObservation(Platform::Object *owner, const WZCancellablePtr &observation,
                            const void *context);

} // namespace WZObservations
