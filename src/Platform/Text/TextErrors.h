#pragma once

#include <QtCore/QString>

namespace Platform {

// CocoaErrorDomain code of a format or pattern that cannot be used: an invalid regular expression,
// a malformed format string.
inline constexpr qint64 TextFormattingError = 2048;

// User-info key of the offending value (the pattern or the format string).
inline const QString InvalidValueErrorKey = QStringLiteral("NSInvalidValue");

} // namespace Platform
