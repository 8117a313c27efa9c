/*
 * Gives the transformers one shared reading of loosely typed values: a test for emptiness, a
 * conversion to a 64-bit integer and a refusal that raises. The conversion reports an unusable
 * type as no value, leaving the caller to decide whether to raise.
 */
#include "Interface/VKTValueTransformerSupport_p.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/Foundation/ObjectValue.h"

#include <limits>

namespace VKTValueTransformerSupport {

void cannotTransform(const QVariant &value)
{
    // An invalid variant has no type name, hence the "nil" fallback.
    const char *type = value.typeName();
    Platform::raiseInternalInconsistency(__FILE__, __LINE__, Q_FUNC_INFO,
                                         QStringLiteral("Cannot transform value (%1).")
                                             .arg(QString::fromLatin1(type ? type : "nil")));
}

bool isEmptyValue(const QVariant &value)
{
    return Platform::isNil(value);
}

std::optional<qint64> integerValue(const QVariant &value)
{
    if (Platform::Numbers::isNumber(value)) {
        const double real = value.toDouble();
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            // NaN is the one value unequal to itself, and it reads as 0.
            if (real != real)
                return 0;
            // As a double this literal rounds to 2^63, one past the largest integer, so equality
            // must clamp too. The cast below is undefined outside the range; inside it, it
            // truncates toward zero, so -2.7 gives -2.
            if (real >= 9223372036854775807.0)
                return std::numeric_limits<qint64>::max();
            if (real <= -9223372036854775808.0)
                return std::numeric_limits<qint64>::min();
            return qint64(real);
        }
        if (value.typeId() == QMetaType::ULongLong) {
            const quint64 unsignedValue = value.toULongLong();
            return unsignedValue > quint64(std::numeric_limits<qint64>::max())
                ? std::numeric_limits<qint64>::max()
                : qint64(unsignedValue);
        }
        return value.toLongLong();
    }
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 result = 0;
    bool overflow = false;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        // Tests before multiplying: after 922337203685477580 a digit 7 still fits, while 8 sets
        // the overflow flag. Later digits are then skipped and the sign picks the limit. " -12ab"
        // gives -12.
        if (!overflow && result > (std::numeric_limits<qint64>::max() - digit) / 10)
            overflow = true;
        if (!overflow)
            result = result * 10 + digit;
    }
    if (overflow)
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return negative ? -result : result;
}

} // namespace VKTValueTransformerSupport
