#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

namespace Platform {

// The text layer's name for CocoaErrorDomain FormattingError.
inline constexpr qint64 TextFormattingError = FormattingError;

// User-info key of the offending value (the pattern or the format string).
inline const QString InvalidValueErrorKey = QStringLiteral("NSInvalidValue");

} // namespace Platform
