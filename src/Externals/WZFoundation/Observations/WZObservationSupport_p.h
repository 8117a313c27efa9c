#pragma once

#include "Externals/WZFoundation/Observations/WZCancellable.h"
#include "Externals/WZFoundation/Observations/WZDeallocObservation.h"

#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/Object.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class WZDelayedInvocation;

// Shared by the observation classes of this folder; not part of their interface.
namespace WZObservationSupport {

// Logs \a message at Warning level through the diagnostics sink when that level is logged.
void logWarning(const char *file, int line, const char *function, const QString &message);
void logDebug(const char *file, int line, const char *function, const QString &message);

// "<ClassName: 0x...>" for a kit class.
QString baseDescription(const char *className, const void *address);
// The object's description, or "(null)".
QString describe(const Platform::Object *object);
// The object's class name, or "<nil>".
QString classNameOrNil(const Platform::Object *object);

// Hard parameter assertion "Invalid parameter not satisfying: <name>" for an empty string.
void requireNonEmpty(const QString &value, const char *name, const char *file, int line,
                     const char *function);
// The soft assertion of an observation released while live: "Observation is not cancelled: "
// followed by \a what.
void reportNotCancelled(const char *file, int line, const QString &what);

// A watch on \a object that, when the object is destroyed, runs \a beforeCancel, logs "Cancel
// observation because object will be deallocated: <description>" at Warning level and cancels
// the observation (held weakly).
template<class T>
std::shared_ptr<WZDeallocObservation>
cancelWhenDestroyed(Platform::Object *object, const std::weak_ptr<T> &weak,
                    std::function<void(T &)> beforeCancel = {})
{
    return WZDeallocObservation::observationWithObject(
        object, [weak, beforeCancel = std::move(beforeCancel)](WZDeallocObservation &) {
            const std::shared_ptr<T> strong = weak.lock();
            if (!strong)
                return;
            if (beforeCancel)
                beforeCancel(*strong);
            logWarning(__FILE__, __LINE__, Q_FUNC_INFO,
                       QStringLiteral("Cancel observation because object will be deallocated: %1")
                           .arg(strong->description()));
            strong->cancel();
        });
}

// Merges \a change into the pending change of a deferred observation: the first change becomes
// the pending one; later ones replace kind, new value and the prior flag where they carry them
// and add their indexes, while the old value stays that of the first change of the burst.
void mergeDeferredChange(std::optional<Platform::KeyValueChangeRecord> &pending,
                         const Platform::KeyValueChangeRecord &change);

// Asks \a invocation for the deferred delivery unless it is delivering right now (the delivery
// then schedules again itself for what arrived meanwhile, see takeDeferredChange()).
void scheduleDeferredDelivery(WZDelayedInvocation &invocation);

// The delivery of a deferred observation: takes the pending change and clears it before
// \a deliver sees the snapshot, so a change the observer makes meanwhile starts a new pending
// change instead of being merged into this one and dropped. When such changes arrived and the
// observation is still live, \a invocation is scheduled again from the next pass of the main run
// loop (it cannot schedule itself while it executes). \a pending is a member of \a observation.
void deliverDeferredChange(
    const std::shared_ptr<WZCancellable> &observation,
    std::optional<Platform::KeyValueChangeRecord> &pending,
    const std::shared_ptr<WZDelayedInvocation> &invocation,
    const std::function<void(const Platform::KeyValueChangeRecord &)> &deliver);

} // namespace WZObservationSupport
