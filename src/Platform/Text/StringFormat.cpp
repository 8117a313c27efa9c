/*
 * Builds a string from a printf-like format and a list of variants. FormatParser::run() copies
 * literal text and hands each "%" to directive(), which reads the parts into a Directive, fetches
 * the argument and passes both to formatArgument(). Numbers are then printed by snprintf() under a
 * C-locale scope, while text is cut and padded here. A directive that cannot be served stays in
 * the result as written, and the offset of the first one goes into the error once the whole text
 * is built.
 */
#include "Platform/Text/StringFormat.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Text/TextEncoding.h"
#include "Platform/Text/TextErrors.h"

#include <QLocale>

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <optional>
#include <string>

namespace Platform {

namespace {

constexpr int MaxWidth = 65535;

// snprintf in the C locale, whatever the process locale is: the decimal point is always ".".
class CLocaleScope
{
public:
    CLocaleScope()
    {
        // Created once and kept for the life of the process; uselocale() switches the calling
        // thread only. If creation fails, m_previous stays null and the destructor has nothing to
        // restore.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (cLocale)
            m_previous = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

// The first snprintf() only measures, the second writes. T must be the type the built directive
// names, long long for "ll" or double for no length, because snprintf() reads the value as the
// directive says.
template<typename T> QString printfValue(const std::string &cFormat, T value)
{
    CLocaleScope scope;
    const int needed = std::snprintf(nullptr, 0, cFormat.c_str(), value);
    // Zero is a valid length: "%.0d" with the value 0 prints nothing. A negative length is a
    // printf failure and gives the same empty text.
    if (needed <= 0)
        return QString();
    std::string buffer(size_t(needed) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), cFormat.c_str(), value);
    buffer.resize(size_t(needed));
    return QString::fromLatin1(buffer.data(), needed);
}

// Long stands for l, ll, q, z, t, j and L, which mean 64 bits for integers; None means 32 bits.
enum class Length { None, Char, Short, Long };

struct Directive
{
    std::string flags;
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conversion = 0;
    bool leftAlign() const { return flags.find('-') != std::string::npos; }
};

QString describe(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("(null)");
    switch (value.typeId()) {
    // Handled before the general conversion, which would give "true" or "false".
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return decodeUtf8(value.toByteArray());
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<Error>())
        return value.value<Error>().debugDescription();
    if (value.canConvert<QString>())
        return value.toString();
    return u'<' + QString::fromLatin1(value.typeName()) + u'>';
}

// \a text padded with spaces to the width (on the right for "-").
QString padded(const QString &text, const Directive &directive)
{
    if (directive.width <= text.size())
        return text;
    const QString fill(directive.width - text.size(), u' ');
    return directive.leftAlign() ? text + fill : fill + text;
}

// \a text cut to \a precision code units, never inside a surrogate pair.
QString truncated(QString text, int precision)
{
    if (precision < 0 || precision >= text.size())
        return text;
    qsizetype cut = precision;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    text.truncate(cut);
    return text;
}

std::optional<qint64> signedArgument(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // Converting a double outside the 64-bit range is undefined, so the bounds sit just inside
        // it. The negated form also refuses NaN, for which both comparisons are false.
        if (!(d >= -9.2e18 && d <= 9.2e18))
            return std::nullopt;
        return qint64(d);
    }
    if (value.typeId() == QMetaType::QChar)
        return qint64(value.toChar().unicode());
    // Keeps the bits, not the value: 18446744073709551615 becomes -1 here, and the unsigned
    // conversions turn it back by casting to quint64.
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
        return qint64(value.toULongLong());
    const qint64 result = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return result;
}

// For the flag "-", width 8, precision 3, length "ll" and conversion 'd' the result is "%-8.3lld".
std::string cDirective(const Directive &directive, const char *length, char conversion)
{
    std::string cFormat = "%";
    for (const char flag : directive.flags) {
        if (flag != '\'') // grouping means nothing in the C locale
            cFormat += flag;
    }
    if (directive.width >= 0)
        cFormat += std::to_string(directive.width);
    if (directive.precision >= 0)
        cFormat += '.' + std::to_string(directive.precision);
    cFormat += length;
    cFormat += conversion;
    return cFormat;
}

// Formats one argument; nothing when it cannot serve the directive.
std::optional<QString> formatArgument(const Directive &directive, const QVariant &argument)
{
    const char conversion = directive.conversion;
    switch (conversion) {
    case '@':
        return padded(truncated(describe(argument), directive.precision), directive);
    case 's':
    case 'S': {
        if (!argument.isValid() || argument.isNull())
            return padded(truncated(QStringLiteral("(null)"), directive.precision), directive);
        if (argument.typeId() != QMetaType::QString && argument.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        return padded(truncated(describe(argument), directive.precision), directive);
    }
    case 'c':
    case 'C': {
        QString text;
        if (argument.typeId() == QMetaType::QString) {
            text = argument.toString().left(1);
        } else {
            const auto value = signedArgument(argument);
            if (!value)
                return std::nullopt;
            // Keeps the low 8 bits, or 16 when wide: 0x141 gives "A" for "%c" and U+0141 for
            // "%lc".
            const bool wide = conversion == 'C' || directive.length == Length::Long;
            text = QChar(char16_t(wide ? (*value & 0xFFFF) : (*value & 0xFF)));
        }
        return padded(text, directive);
    }
    case 'd':
    case 'i': {
        const auto value = signedArgument(argument);
        if (!value)
            return std::nullopt;
        qint64 v = *value;
        // Narrows to the size the directive names, then prints as long long in each case:
        // 4294967297 prints as 1 with "%d", and 200 as -56 with "%hhd".
        switch (directive.length) {
        case Length::Char:
            v = qint8(v);
            break;
        case Length::Short:
            v = qint16(v);
            break;
        case Length::None:
            v = qint32(v);
            break;
        case Length::Long:
            break;
        }
        return printfValue(cDirective(directive, "ll", 'd'), static_cast<long long>(v));
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
        const auto value = signedArgument(argument);
        if (!value)
            return std::nullopt;
        quint64 v = quint64(*value);
        // The same narrowing without sign: -1 prints as 4294967295 with "%u" and as ff with
        // "%hhx".
        switch (directive.length) {
        case Length::Char:
            v = quint8(v);
            break;
        case Length::Short:
            v = quint16(v);
            break;
        case Length::None:
            v = quint32(v);
            break;
        case Length::Long:
            break;
        }
        return printfValue(cDirective(directive, "ll", conversion),
                           static_cast<unsigned long long>(v));
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
        bool ok = false;
        const double value = argument.toDouble(&ok);
        if (!argument.isValid() || !ok)
            return std::nullopt;
        // A length modifier is dropped, since value is a double and "L" would make snprintf() read
        // a long double.
        return printfValue(cDirective(directive, "", conversion), value);
    }
    default:
        return std::nullopt;
    }
}

// Holds references to the format and the arguments, so both must outlive it. It serves a single
// run(), because m_next and m_problemOffset are not reset.
class FormatParser
{
public:
    FormatParser(const QString &format, const QVariantList &arguments)
        : m_format(format)
        , m_arguments(arguments)
    { }

    QString run(Error *error)
    {
        QString out;
        out.reserve(m_format.size() + 16 * m_arguments.size());
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < m_format.size(); ++i) {
            if (m_format.at(i) != u'%')
                continue;
            out += QStringView(m_format).mid(runStart, i - runStart);
            qsizetype end = i;
            const std::optional<QString> piece = directive(i, end);
            if (piece) {
                out += *piece;
            } else {
                // With the single argument 5, "%d%d" gives "5%d" and the problem offset 2.
                out += QStringView(m_format).mid(i, end - i);
                noteProblem(i);
            }
            runStart = end;
            // The loop's ++i then lands on end. directive() sets end past the "%" at least, so the
            // scan moves forward even on failure.
            i = end - 1;
        }
        out += QStringView(m_format).mid(runStart);
        if (m_problemOffset >= 0) {
            setError(error,
                     Error::make(CocoaErrorDomain, FormattingError,
                                 QStringLiteral("The format “%1” is invalid at offset %2.")
                                     .arg(m_format)
                                     .arg(m_problemOffset),
                                 { { InvalidValueErrorKey, m_format } }));
        }
        return out;
    }

private:
    void noteProblem(qsizetype offset)
    {
        if (m_problemOffset < 0)
            m_problemOffset = offset;
    }

    // Reading past the end gives 0, so the parser can look ahead without bounds checks. A NUL in
    // the format looks the same and ends a directive there.
    char16_t at(qsizetype i) const { return i < m_format.size() ? m_format.at(i).unicode() : 0; }

    // Reads a decimal number at \a i; -1 when there is none, -2 when it is too large.
    int number(qsizetype &i) const
    {
        if (!(at(i) >= u'0' && at(i) <= u'9'))
            return -1;
        qint64 value = 0;
        while (at(i) >= u'0' && at(i) <= u'9') {
            // Capping at one above MaxWidth keeps the value from overflowing while the remaining
            // digits are still consumed.
            value = std::min<qint64>(value * 10 + (at(i) - u'0'), qint64(MaxWidth) + 1);
            ++i;
        }
        return value > MaxWidth ? -2 : int(value);
    }

    // The argument for a directive: positional when \a position is 1 or more, else the next one.
    std::optional<QVariant> argument(int position)
    {
        // Positional directives leave m_next alone: "%2$@ %@" takes the second argument, then the
        // first.
        const qsizetype index = position > 0 ? position - 1 : m_next++;
        if (index < 0 || index >= m_arguments.size())
            return std::nullopt;
        return m_arguments.at(index);
    }

    // A "*" or "*N$" width or precision argument at \a i; nothing when missing or not a number.
    std::optional<int> starArgument(qsizetype &i)
    {
        ++i; // the '*'
        // Looks ahead on a copy: digits belong to the "*" only if "$" follows, otherwise i stays
        // just past the "*" and the next argument is used.
        qsizetype j = i;
        int position = number(j);
        if (position > 0 && at(j) == u'$')
            i = j + 1;
        else
            position = 0;
        const auto value = argument(position);
        if (!value)
            return std::nullopt;
        const auto n = signedArgument(*value);
        if (!n || *n > MaxWidth || *n < -MaxWidth)
            return std::nullopt;
        return int(*n);
    }

    // A width or precision at \a i: digits, "*" or "*N$". -1 when there is none; nothing when it
    // is malformed, too large or its argument is missing. Records whether a * value was negative.
    std::optional<int> widthOrPrecision(qsizetype &i)
    {
        // A "*" value of -1 and the -1 for no number look alike; this flag tells them apart. It is
        // cleared on each call so that a negative width does not affect the precision.
        m_starWasNegative = false;
        if (at(i) == u'*') {
            const auto value = starArgument(i);
            if (value && *value < 0)
                m_starWasNegative = true;
            return value;
        }
        const int value = number(i);
        if (value == -2)
            return std::nullopt;
        return value;
    }

    // Formats the directive that starts at \a start; \a end receives the index just past it.
    std::optional<QString> directive(qsizetype start, qsizetype &end)
    {
        qsizetype i = start + 1;
        end = i;
        if (at(i) == u'%') {
            end = i + 1;
            return QStringLiteral("%");
        }
        Directive d;
        // Positional argument "N$".
        int position = 0;
        {
            // Leading digits may be a position or the width, so they are read on a copy. In "%08d"
            // the number 8 is not followed by "$", so i stays put and the "0" is read again as a
            // flag.
            qsizetype j = i;
            const int n = number(j);
            if (n > 0 && at(j) == u'$') {
                position = n;
                i = j + 1;
            } else if (n == -2) {
                end = j;
                return std::nullopt;
            }
        }
        while (at(i) == u'-' || at(i) == u'+' || at(i) == u' ' || at(i) == u'#' || at(i) == u'0'
               || at(i) == u'\'') {
            d.flags += char(at(i));
            ++i;
        }
        // A "*" takes its argument before the value does: "%*d" with 5 and 42 gives 42 padded to
        // five places.
        const auto width = widthOrPrecision(i);
        if (!width) {
            end = i;
            return std::nullopt;
        }
        d.width = *width;
        if (m_starWasNegative) {
            // A negative * width means left alignment.
            d.flags += '-';
            d.width = -d.width;
        }
        if (at(i) == u'.') {
            ++i;
            const auto precision = widthOrPrecision(i);
            if (!precision) {
                end = i;
                return std::nullopt;
            }
            // A negative * precision counts as none; a bare "." as zero.
            d.precision = *precision < 0 ? (m_starWasNegative ? -1 : 0) : *precision;
        }
        if (at(i) == u'h') {
            ++i;
            d.length = Length::Short;
            if (at(i) == u'h') {
                ++i;
                d.length = Length::Char;
            }
        } else if (at(i) == u'l') {
            ++i;
            d.length = Length::Long;
            if (at(i) == u'l')
                ++i;
        } else if (at(i) == u'q' || at(i) == u'z' || at(i) == u't' || at(i) == u'j'
                   || at(i) == u'L') {
            ++i;
            d.length = Length::Long;
        }
        const char16_t conversion = at(i);
        if (conversion == 0) {
            end = i;
            return std::nullopt;
        }
        // Set before the checks, so a refused directive is copied together with its conversion
        // character.
        end = i + 1;
        // The test against 0x80 must come before the cast to char, which could turn U+0164 into
        // "d". An unknown conversion takes no value argument: "%y %d" with 7 gives "%y 7".
        if (conversion >= 0x80 || !QByteArrayView("@sScCdiuoxXfFeEgGaA").contains(char(conversion)))
            return std::nullopt;
        d.conversion = char(conversion);
        // The argument is used up even when it does not fit: "%s %d" with the numbers 1 and 2
        // gives "%s 2".
        const auto value = argument(position);
        if (!value)
            return std::nullopt;
        return formatArgument(d, *value);
    }

    const QString &m_format;
    const QVariantList &m_arguments;
    qsizetype m_next = 0;
    qsizetype m_problemOffset = -1;
    bool m_starWasNegative = false;
};

} // namespace

QString stringWithFormat(const QString &format, const QVariantList &arguments, Error *error)
{
    return FormatParser(format, arguments).run(error);
}

// Has no effect on stringWithFormat(), whose floating-point directives print "." in any locale.
QString localizedDecimalSeparator(const QLocale &locale)
{
    return locale.decimalPoint();
}

QString localizedDecimalSeparator()
{
    return localizedDecimalSeparator(QLocale());
}

} // namespace Platform
