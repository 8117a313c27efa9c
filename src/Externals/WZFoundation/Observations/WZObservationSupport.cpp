/*
 * Holds helpers for logging, description strings, parameter and lifetime checks, and the bundling
 * of key-value changes for deferred delivery. In the deferred case, changes are merged into one
 * pending record, a delayed invocation is scheduled, and the delivery takes the record, empties
 * the slot and passes a snapshot on. The pending slot belongs to the caller and links these steps.
 */
#include "Externals/WZFoundation/Observations/WZObservationSupport_p.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"

#include "Common/KitLogging.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"

namespace WZObservationSupport {

void logWarning(const char *file, int line, const char *function, const QString &message)
{
    Platform::log(lcKit(), Platform::LogLevel::Warning, file, function, line, message);
}

void logDebug(const char *file, int line, const char *function, const QString &message)
{
    Platform::log(lcKit(), Platform::LogLevel::Debug, file, function, line, message);
}

QString baseDescription(const char *className, const void *address)
{
    // The address is printed in hex without padding, so 8000 appears as 0x1f40.
    return QStringLiteral("<") + QLatin1StringView(className) + QStringLiteral(": 0x")
        + QString::number(quintptr(address), 16) + QStringLiteral(">");
}

QString describe(const Platform::Object *object)
{
    return object ? object->description() : QStringLiteral("(null)");
}

QString classNameOrNil(const Platform::Object *object)
{
    return object ? object->className() : QStringLiteral("<nil>");
}

void requireNonEmpty(const QString &value, const char *name, const char *file, int line,
                     const char *function)
{
    if (value.isEmpty())
        Platform::raiseInternalInconsistency(file, line, function,
                                             Platform::invalidParameterMessage(name));
}

void reportNotCancelled(const char *file, int line, const QString &what)
{
    Platform::softAssertionFailed(file, line,
                                  QStringLiteral("Observation is not cancelled: ") + what);
}

void mergeDeferredChange(std::optional<Platform::KeyValueChangeRecord> &pending,
                         const Platform::KeyValueChangeRecord &change)
{
    if (!pending) {
        pending = change;
        return;
    }
    // A change of kind None must not erase the kind already recorded.
    if (change.kind() != Platform::KeyValueChange::None)
        pending->setKind(change.kind());
    // Two changes carrying old and new values, 1 to 2 and then 2 to 5, end as one record with old
    // value 1 and new value 5.
    if (change.hasNewValue())
        pending->setNewValue(change.rawNewValue());
    if (change.hasIndexes()) {
        // Indexes accumulate instead of being replaced: {1, 2} followed by {2, 4} gives {1, 2, 4}.
        Platform::IndexSet indexes = pending->indexes();
        indexes.addIndexes(change.indexes());
        pending->setIndexes(indexes);
    }
    if (change.isPrior())
        pending->setPrior(true);
    // The old value stays that of the first change of the burst.
}

void scheduleDeferredDelivery(WZDelayedInvocation &invocation)
{
    if (!invocation.isExecuting())
        invocation.schedule();
}

void deliverDeferredChange(
    const std::shared_ptr<WZCancellable> &observation,
    std::optional<Platform::KeyValueChangeRecord> &pending,
    const std::shared_ptr<WZDelayedInvocation> &invocation,
    const std::function<void(const Platform::KeyValueChangeRecord &)> &deliver)
{
    if (observation->isCancelled() || !pending)
        return;
    const Platform::KeyValueChangeRecord change = *pending;
    pending.reset();
    deliver(change);
    // Both conditions are read again because deliver() runs observer code, which may cancel the
    // observation or cause new changes.
    if (observation->isCancelled() || !pending)
        return;
    const std::weak_ptr<WZCancellable> weak = observation;
    const std::weak_ptr<WZDelayedInvocation> weakInvocation = invocation;
    std::optional<Platform::KeyValueChangeRecord> *slot = &pending; // lives as long as `weak`
    Platform::RunLoop::main().perform(
        [weak, weakInvocation, slot] {
            // The slot is a bare pointer into the observation, so it may be read only while this
            // strong reference is held. The order of the && tests below keeps *slot from being
            // touched when the lock failed.
            const std::shared_ptr<WZCancellable> strong = weak.lock();
            const std::shared_ptr<WZDelayedInvocation> again = weakInvocation.lock();
            if (strong && again && !strong->isCancelled() && *slot)
                again->schedule();
        },
        Platform::RunLoopMode::Default);
}

} // namespace WZObservationSupport
