#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The words of flags and relation attributes, shared by the display strings and the transformers.
namespace VKTInspectorWords {

QString yes();
QString no();
QString undefined();
// The title of a formal type, line style or layout direction; none outside the table.
std::optional<QString> formalTypeTitle(quint64 formalType);
std::optional<QString> lineStyleTitle(quint64 lineStyle);
std::optional<QString> layoutDirectionTitle(quint64 layoutDirection);

// Whether \a value is a number (booleans included).
bool isNumber(const QVariant &value);
// The unsigned value of a number: signed values are taken bit for bit (-1 is all bits set),
// reals are truncated (not finite: 0).
quint64 unsignedValue(const QVariant &number);

// Raises Platform::InternalInconsistency "Cannot transform value (<type>)."
[[noreturn]] void cannotTransform(const QVariant &value);

} // namespace VKTInspectorWords
