#pragma once

#include "Externals/WZFoundation/Observations/WZDeallocObservation.h"

#include "Platform/Foundation/Object.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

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

} // namespace WZObservationSupport
