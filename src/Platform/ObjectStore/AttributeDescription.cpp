/*
 * Checks QVariant values against an attribute's type and converts them to the form in which it
 * holds them. integerRange() is the common base for the integer types: coerceValue() converts
 * within its bounds, integerFit() tells on which side a value misses them, and
 * validateIntegerRange() turns that into an error with a message. Coercion answers only yes or no,
 * so a caller that wants the reason for a number out of range asks validateIntegerRange().
 */
#include "Platform/ObjectStore/AttributeDescription.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/ValueComparison.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace Platform {

// The names appear in the message of validateIntegerRange(). There is no default case, so a
// compiler can warn about an enumerator without a name; a value outside the enumeration gives a
// null string.
QString attributeTypeName(AttributeType type)
{
    switch (type) {
    case AttributeType::Integer16:
        return QStringLiteral("Integer16");
    case AttributeType::Integer32:
        return QStringLiteral("Integer32");
    case AttributeType::Integer64:
        return QStringLiteral("Integer64");
    case AttributeType::Double:
        return QStringLiteral("Double");
    case AttributeType::Float:
        return QStringLiteral("Float");
    case AttributeType::String:
        return QStringLiteral("String");
    case AttributeType::Boolean:
        return QStringLiteral("Boolean");
    case AttributeType::Date:
        return QStringLiteral("Date");
    case AttributeType::Binary:
        return QStringLiteral("Binary");
    case AttributeType::Transformable:
        return QStringLiteral("Transformable");
    }
    return QString();
}

AttributeDescription::AttributeDescription(const QString &name, AttributeType type)
    : m_name(name)
    , m_type(type)
{ }

namespace {

bool isIntegral(const QVariant &value)
{
    return ValueComparison::isInteger(value);
}

// The value of an integral variant (isIntegral()), read directly in the common forms.
qint64 integerOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return *static_cast<const qlonglong *>(value.constData());
    case QMetaType::Int:
        return *static_cast<const int *>(value.constData());
    default:
        return value.toLongLong();
    }
}

// Accepts integers and whole floating-point numbers, and leaves *coerced untouched when it fails.
// The result is a signed 64-bit variant whatever type came in.
bool coerceInteger(const QVariant &value, qint64 min, qint64 max, QVariant *coerced)
{
    qint64 integer = 0;
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        // With the full 64-bit range, 18446744073709551615 is thus held as -1. With a smaller
        // maximum, the unsigned comparison below refuses such a value before its sign could
        // mislead the final check.
        const quint64 u = value.toULongLong();
        // Unsigned values above the signed range keep their bit pattern (read back as u64).
        integer = qint64(u);
        if (max != std::numeric_limits<qint64>::max() && u > quint64(max))
            return false;
    } else if (isIntegral(value)) {
        integer = integerOf(value);
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // 3.0 becomes 3; 3.5 is refused rather than rounded.
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::floor(d) || d < double(min) || d > double(max))
            return false;
        integer = qint64(d);
    } else {
        return false;
    }
    if (integer < min || integer > max)
        return false;
    *coerced = QVariant(integer);
    return true;
}

} // namespace

// Answers false for types that are not integers and then leaves both outputs as they were.
bool AttributeDescription::integerRange(qint64 *minimum, qint64 *maximum) const
{
    const bool integer = m_type == AttributeType::Integer16 || m_type == AttributeType::Integer32
        || m_type == AttributeType::Integer64;
    // m_wide lifts the limits of the smaller types to the full 64-bit range.
    if (integer && (m_wide || m_type == AttributeType::Integer64)) {
        *minimum = std::numeric_limits<qint64>::min();
        *maximum = std::numeric_limits<qint64>::max();
        return true;
    }
    // The lower bound is that of the signed type and the upper one that of the unsigned type, so
    // both readings of the same width are accepted: Integer16 takes -32768 to 65535.
    switch (m_type) {
    case AttributeType::Integer16:
        *minimum = std::numeric_limits<qint16>::min();
        *maximum = std::numeric_limits<quint16>::max();
        return true;
    case AttributeType::Integer32:
        *minimum = std::numeric_limits<qint32>::min();
        *maximum = std::numeric_limits<quint32>::max();
        return true;
    case AttributeType::Integer64:
        *minimum = std::numeric_limits<qint64>::min();
        *maximum = std::numeric_limits<qint64>::max();
        return true;
    default:
        return false;
    }
}

// Mirrors the choices of coerceInteger(), so a change to the accepted values belongs in both.
AttributeDescription::IntegerFit AttributeDescription::integerFit(const QVariant &value) const
{
    qint64 minimum = 0, maximum = 0;
    if (!integerRange(&minimum, &maximum))
        return IntegerFit::NotAnInteger;
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        // Unsigned values beyond the signed maximum fit here because coercion keeps their bit
        // pattern.
        if (maximum == std::numeric_limits<qint64>::max())
            return IntegerFit::Fits;
        return value.toULongLong() > quint64(maximum) ? IntegerFit::TooLarge : IntegerFit::Fits;
    }
    if (isIntegral(value)) {
        const qint64 integer = integerOf(value);
        return integer < minimum ? IntegerFit::TooSmall
            : integer > maximum  ? IntegerFit::TooLarge
                                 : IntegerFit::Fits;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // Infinity equals its own floor, so without the finite test it would count as too large
        // instead of as no integer.
        if (!std::isfinite(d) || d != std::floor(d))
            return IntegerFit::NotAnInteger;
        return d < double(minimum) ? IntegerFit::TooSmall
            : d > double(maximum)  ? IntegerFit::TooLarge
                                   : IntegerFit::Fits;
    }
    return IntegerFit::NotAnInteger;
}

// Reports range errors alone: a value of the wrong type, or an attribute that is no integer, gives
// true here and is left to coerceValue(). For 70000 in an Integer16 that is not wide, the message
// names the range -32768 to 65535.
bool AttributeDescription::validateIntegerRange(const QVariant &value, Error *error) const
{
    const IntegerFit fit = integerFit(value);
    if (fit != IntegerFit::TooSmall && fit != IntegerFit::TooLarge)
        return true;
    qint64 minimum = 0, maximum = 0;
    integerRange(&minimum, &maximum);
    const bool large = fit == IntegerFit::TooLarge;
    // Unsigned values are printed as such, since toLongLong() could show a very large one as
    // negative.
    const QString shown
        = value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong
        ? QString::number(value.toULongLong())
        : (isIntegral(value) ? QString::number(value.toLongLong())
                             : QString::number(value.toDouble(), 'g', 17));
    return setError(
        error,
        Error::make(
            CocoaErrorDomain, large ? ValidationNumberTooLargeError : ValidationNumberTooSmallError,
            QStringLiteral("The value %1 of “%2” is too %3: an %4 attribute "
                           "holds %5 to %6.")
                .arg(shown, m_name, large ? QStringLiteral("large") : QStringLiteral("small"),
                     attributeTypeName(m_type), QString::number(minimum), QString::number(maximum)),
            { { ValidationKeyErrorKey, m_name }, { ValidationValueErrorKey, value } }));
}

// Writes *coerced only when it answers true. An absent value is accepted for every type and
// becomes an invalid variant, so whether a value is required is not decided here.
bool AttributeDescription::coerceValue(const QVariant &value, QVariant *coerced) const
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        *coerced = QVariant();
        return true;
    }
    switch (m_type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64: {
        qint64 minimum = 0, maximum = 0;
        integerRange(&minimum, &maximum);
        return coerceInteger(value, minimum, maximum, coerced);
    }
    case AttributeType::Double:
    case AttributeType::Float:
        // Integers are accepted as well. A Float value is rounded to single precision but held as
        // a double, so 0.1 becomes about 0.100000001490116.
        if (!isIntegral(value) && value.typeId() != QMetaType::Double
            && value.typeId() != QMetaType::Float)
            return false;
        *coerced = QVariant(m_type == AttributeType::Float ? double(float(value.toDouble()))
                                                           : value.toDouble());
        return true;
    case AttributeType::String:
        // Nothing is formatted as text: a number is refused, not turned into a string.
        if (value.typeId() != QMetaType::QString)
            return false;
        *coerced = value;
        return true;
    case AttributeType::Boolean:
        // Any integer but 0 becomes true; a floating-point 1.0 is refused.
        if (!isIntegral(value))
            return false;
        *coerced = QVariant(value.toLongLong() != 0);
        return true;
    case AttributeType::Date:
        // The instant stays the same when the time is converted to UTC, so held dates share one
        // time specification.
        if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
            return false;
        *coerced = QVariant(value.toDateTime().toUTC());
        return true;
    case AttributeType::Binary:
    case AttributeType::Transformable:
        // Transformable values must arrive as bytes already; no object is serialised here.
        if (value.typeId() != QMetaType::QByteArray)
            return false;
        *coerced = value;
        return true;
    }
    return false;
}

} // namespace Platform
