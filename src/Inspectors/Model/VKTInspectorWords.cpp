/*
 * Holds the word tables for flags and relation attributes, and the number reading that goes with
 * them. unsignedValue() brings a variant of whatever numeric type to one 64-bit form, which the
 * title functions switch on; a number outside a table gives nullopt, leaving the fallback to the
 * caller.
 */
#include "Inspectors/Model/VKTInspectorWords_p.h"

#include "Common/NSString+VKTLocalization.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Numbers.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString inspectorWord(const char *english)
{
    // The text is decoded as UTF-8 because some titles contain arrows.
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

namespace VKTInspectorWords {

QString yes()
{
    return inspectorWord("Yes");
}

QString no()
{
    return inspectorWord("No");
}

QString undefined()
{
    return inspectorWord("Undefined");
}

std::optional<QString> formalTypeTitle(quint64 formalType)
{
    switch (formalType) {
    case 0:
        return inspectorWord("Symmetric");
    case 1:
        return inspectorWord("Asymmetric");
    case 2:
        return inspectorWord("Transitive");
    // This is what unsignedValue() makes of a signed -1. It counts as a known value with a title
    // of its own, whereas a number such as 7 gives nullopt.
    case std::numeric_limits<quint64>::max():
        return undefined();
    default:
        return std::nullopt;
    }
}

std::optional<QString> lineStyleTitle(quint64 lineStyle)
{
    switch (lineStyle) {
    case 0:
        return inspectorWord("Solid");
    case 1:
        return inspectorWord("Dashed");
    default:
        return std::nullopt;
    }
}

std::optional<QString> layoutDirectionTitle(quint64 layoutDirection)
{
    switch (layoutDirection) {
    case 0:
        return inspectorWord("None");
    case 1:
        return inspectorWord("Left \u2192 Right");
    case 2:
        return inspectorWord("Right \u2192 Left");
    case 3:
        return inspectorWord("Top \u2192 Bottom");
    case 4:
        return inspectorWord("Bottom \u2192 Top");
    default:
        return std::nullopt;
    }
}

bool isNumber(const QVariant &value)
{
    return Platform::Numbers::isNumber(value);
}

quint64 unsignedValue(const QVariant &number)
{
    switch (number.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return number.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double real = number.toDouble();
        if (!std::isfinite(real))
            return 0;
        // Converting a real that does not fit the integer type is undefined in C++, so values from
        // 2^64 up, or from -2^63 down, give 0.
        if (real <= -9223372036854775808.0 || real >= 18446744073709551616.0)
            return 0;
        // Negative reals go through the signed type, as a direct conversion to unsigned would be
        // undefined: -1.0 becomes -1 and then all bits set, while -0.5 truncates to 0.
        return real < 0 ? static_cast<quint64>(static_cast<qint64>(real))
                        : static_cast<quint64>(real);
    }
    default:
        return static_cast<quint64>(number.toLongLong());
    }
}

void cannotTransform(const QVariant &value)
{
    // An invalid variant has no type name, so the message says "nil" instead.
    const char *type = value.typeName();
    Platform::raiseInternalInconsistency(
        __FILE__, __LINE__, Q_FUNC_INFO,
        u"Cannot transform value (%1)."_s.arg(QString::fromLatin1(type ? type : "nil")));
}

} // namespace VKTInspectorWords
