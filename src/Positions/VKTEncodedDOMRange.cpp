/*
 * Converts encoded DOM locations, ranges and mapped points to text, and reads locations and ranges
 * back from text, script arrays and JSON. The two text readers share one number scanner. The array
 * and JSON readers turn each element into an optional integer and then share one check of the six
 * fields. Refused input is logged and answered with the none value, so a caller tells failure by
 * comparing with none and not by an exception. Boxing in a QVariant stands apart and checks
 * nothing.
 */
#include "Positions/VKTEncodedDOMRange.h"

#include "Platform/Foundation/Log.h"
#include "Positions/PositionsLogging.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>
#include <optional>

namespace {

// Reads exactly \a count decimal integers separated by blanks, with "-->" where the range form
// has its arrow; nullopt when the text does not hold them all.
std::optional<QList<qint64>> encodedDOMScanNumbers(const QString &string, qsizetype count,
                                                   const char *kind)
{
    // The whole text is tested before any number is read, so one non-ASCII character refuses it
    // even when it stands after the last number needed.
    for (const QChar c : string) {
        if (c.unicode() > 0x7F) {
            TAVREL_LOG(lcPositions, Warning).noquote()
                << QStringLiteral("Creation of C string from NSString %1 failed.").arg(string);
            return std::nullopt;
        }
    }
    QList<qint64> numbers;
    const QStringList words = string.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        // The arrow is skipped wherever it stands and is not required: "1 2 3 4 5 6" reads as the
        // same six numbers as "1 2 3 --> 4 5 6".
        if (word == QLatin1String("-->"))
            continue;
        bool ok = false;
        const qint64 value = word.toLongLong(&ok);
        // A word that is no number, or one too large for 64 bits, ends the scan; the count check
        // after the loop then refuses the text.
        if (!ok)
            break;
        numbers.append(value);
        // Text after the last number needed is not looked at: a location read from "1 2 3 x" is
        // (1, 2, 3).
        if (numbers.size() == count)
            break;
    }
    if (numbers.size() < count) {
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("Conversion from string %1 to encoded DOM %2 failed.")
                   .arg(string, QLatin1String(kind));
        return std::nullopt;
    }
    return numbers;
}

// A script number as a signed 64-bit integer: truncated toward zero, its low 64 bits kept.
std::optional<qint64> encodedDOMIntegerFromNumber(double number)
{
    // NaN and the infinities have no integer value, and converting them to an integer would be
    // undefined.
    if (!std::isfinite(number))
        return std::nullopt;
    const double truncated = std::trunc(number);
    // 2^63 is exact as a double while the largest qint64 is not, so the range test is half-open:
    // -2^63 passes and 2^63 does not.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (truncated >= -twoTo63 && truncated < twoTo63)
        return qint64(truncated);
    // Beyond the signed range: the value modulo 2^64 (exact, as such doubles are whole numbers).
    double reduced = std::fmod(truncated, 2.0 * twoTo63);
    // fmod keeps the sign of its first argument, so a negative remainder is moved up into 0 to
    // 2^64.
    if (reduced < 0)
        reduced += 2.0 * twoTo63;
    // The upper half is split off before the bits are reread as signed: 2^63 becomes 0 + 2^63,
    // which is the smallest qint64, while 2^64 was already reduced to 0.
    const quint64 bits
        = reduced >= twoTo63 ? quint64(reduced - twoTo63) + (quint64(1) << 63) : quint64(reduced);
    return qint64(bits);
}

// The last step of both array readers. It is all or nothing: one missing or refused field gives
// the none range, never a partly filled one. Elements after the sixth are ignored.
VKTEncodedDOMRange encodedDOMRangeFromFields(const QList<std::optional<qint64>> &fields)
{
    if (fields.size() < 6) {
        TAVREL_LOG(lcPositions, Warning)
            << "encoded DOM range array has" << fields.size() << "elements instead of 6";
        return VKTEncodedDOMRangeMakeNone();
    }
    for (int i = 0; i < 6; ++i) {
        if (!fields[i]) {
            TAVREL_LOG(lcPositions, Warning)
                << "encoded DOM range array element" << i << "is not a finite number";
            return VKTEncodedDOMRangeMakeNone();
        }
    }
    return VKTEncodedDOMRangeMake(*fields[0], *fields[1], *fields[2], *fields[3], *fields[4],
                                  *fields[5]);
}

// One element of a script array: a number, or nullopt.
std::optional<qint64> encodedDOMIntegerFromVariant(const QVariant &element)
{
    // The stored type decides, not whether QVariant could convert it, so a string "5" or a boolean
    // is refused. Integer types skip the double path and keep all their 64 bits.
    switch (element.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return encodedDOMIntegerFromNumber(element.toDouble());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return element.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return qint64(element.toULongLong()); // the low 64 bits
    default:
        return std::nullopt;
    }
}

} // namespace

QString VKTStringFromEncodedDOMLocation(VKTEncodedDOMLocation location)
{
    return QStringLiteral("%1 %2 %3")
        .arg(location.elementID)
        .arg(location.textNodeIndex)
        .arg(location.offset);
}

VKTEncodedDOMLocation VKTEncodedDOMLocationFromString(const QString &string)
{
    // Only a null string is silent. An empty string that is not null goes on to the scanner, which
    // finds no numbers and logs.
    if (string.isNull())
        return VKTEncodedDOMLocationMakeNone();
    const auto numbers = encodedDOMScanNumbers(string, 3, "location");
    if (!numbers)
        return VKTEncodedDOMLocationMakeNone();
    return VKTEncodedDOMLocationMake(numbers->at(0), numbers->at(1), numbers->at(2));
}

QString VKTStringFromEncodedDOMRange(VKTEncodedDOMRange range)
{
    // The start (5, 0, 12) and end (5, 0, 20) give "5 0 12 --> 5 0 20", which
    // VKTEncodedDOMRangeFromString reads back to the same range.
    return QStringLiteral("%1 --> %2")
        .arg(VKTStringFromEncodedDOMLocation(VKTEncodedDOMLocationFromEncodedDOMRangeStart(range)),
             VKTStringFromEncodedDOMLocation(VKTEncodedDOMLocationFromEncodedDOMRangeEnd(range)));
}

VKTEncodedDOMRange VKTEncodedDOMRangeFromString(const QString &string)
{
    if (string.isNull())
        return VKTEncodedDOMRangeMakeNone();
    const auto numbers = encodedDOMScanNumbers(string, 6, "range");
    if (!numbers)
        return VKTEncodedDOMRangeMakeNone();
    const QList<qint64> &n = *numbers;
    return VKTEncodedDOMRangeMake(n[0], n[1], n[2], n[3], n[4], n[5]);
}

QVariantList VKTArrayFromEncodedDOMRange(VKTEncodedDOMRange range)
{
    // The elements are stored as qint64, so VKTEncodedDOMRangeFromWebScriptObject reads this list
    // back without a detour through double. The order must stay that of encodedDOMRangeFromFields.
    return {
        QVariant::fromValue(range.startElementID),   QVariant::fromValue(range.startTextNodeIndex),
        QVariant::fromValue(range.startOffset),      QVariant::fromValue(range.endElementID),
        QVariant::fromValue(range.endTextNodeIndex), QVariant::fromValue(range.endOffset)
    };
}

VKTEncodedDOMRange VKTEncodedDOMRangeFromWebScriptObject(const QVariant &object)
{
    if (!object.isValid() || object.isNull())
        return VKTEncodedDOMRangeMakeNone();
    // The type must match exactly; another list type, such as QStringList, is refused even though
    // QVariant could convert it.
    if (object.typeId() != QMetaType::QVariantList) {
        TAVREL_LOG(lcPositions, Warning) << "encoded DOM range is not an array:" << object;
        return VKTEncodedDOMRangeMakeNone();
    }
    // A refused element keeps its place as nullopt, so the index in the log line is its position
    // in the script's array.
    QList<std::optional<qint64>> fields;
    for (const QVariant &element : object.toList())
        fields.append(encodedDOMIntegerFromVariant(element));
    return encodedDOMRangeFromFields(fields);
}

VKTEncodedDOMRange VKTEncodedDOMRangeFromJSObject(const QJsonValue &object)
{
    if (object.isUndefined() || object.isNull())
        return VKTEncodedDOMRangeMakeNone();
    if (!object.isArray()) {
        TAVREL_LOG(lcPositions, Warning) << "encoded DOM range is not an array:" << object;
        return VKTEncodedDOMRangeMakeNone();
    }
    QList<std::optional<qint64>> fields;
    for (const QJsonValue element : object.toArray()) {
        // QJsonValue keeps integers that fit a double exactly; every number reads as a double.
        fields.append(element.isDouble() ? encodedDOMIntegerFromNumber(element.toDouble())
                                         : std::nullopt);
    }
    return encodedDOMRangeFromFields(fields);
}

QString VKTStringFromEncodedDOMRangeMappedPoint(VKTEncodedDOMRangeMappedPoint point)
{
    return QStringLiteral("%1  %2  %3  -->  %4")
        .arg(point.elementID)
        .arg(point.textNodeIndex)
        .arg(point.offset)
        .arg(point.index);
}

namespace VKTEncodedDOMRangeBoxing {

QVariant valueWithEncodedDOMRange(VKTEncodedDOMRange range)
{
    return QVariant::fromValue(range);
}

VKTEncodedDOMRange encodedDOMRangeValue(const QVariant &value)
{
    // A value of another type gives a default-constructed range. That is six zeros, not the none
    // range, so VKTEncodedDOMRangeEqualsNone does not detect it.
    return value.value<VKTEncodedDOMRange>();
}

} // namespace VKTEncodedDOMRangeBoxing
