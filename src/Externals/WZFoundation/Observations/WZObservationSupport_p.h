#pragma once

#include "Platform/Foundation/Object.h"

#include <QtCore/QString>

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

} // namespace WZObservationSupport
