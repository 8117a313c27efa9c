#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// What the interface's value transformers share: the refusal of a value of the wrong kind and
// the integer a value answers.
namespace VKTValueTransformerSupport {

// Raises Platform::InternalInconsistency "Cannot transform value (<type>)."
[[noreturn]] void cannotTransform(const QVariant &value);

// Nil and the null value.
bool isEmptyValue(const QVariant &value);

// The integer value of a number, or of a string as a string answers one (leading white space,
// an optional sign, the leading digits; 0 when there are none; clamped to the 64-bit range).
// None for values that answer no integer.
std::optional<qint64> integerValue(const QVariant &value);

} // namespace VKTValueTransformerSupport
