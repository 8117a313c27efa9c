/*
 * Reads numbers and braced pairs from text and writes them in the same form. The scanner moves one
 * position forward through its text: expect() and token() skip leading spaces, and the other
 * readers build on them. A reader that fails does not restore the position, so a caller cannot
 * simply try another reader at the same place.
 */
#include "Platform/Foundation/ValueText.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace Platform {

void ValueTextScanner::skipSpaces()
{
    while (m_position < m_text.size() && m_text[m_position].isSpace())
        ++m_position;
}

bool ValueTextScanner::expect(QChar c)
{
    skipSpaces();
    if (m_position >= m_text.size() || m_text[m_position] != c)
        return false;
    ++m_position;
    return true;
}

// The characters up to the next separator, brace or space.
QStringView ValueTextScanner::token()
{
    skipSpaces();
    const qsizetype start = m_position;
    while (m_position < m_text.size()) {
        const QChar c = m_text[m_position];
        // The stopping character is not consumed, so a following expect() can still test it.
        if (c == u',' || c == u'{' || c == u'}' || c.isSpace())
            break;
        ++m_position;
    }
    return m_text.mid(start, m_position - start);
}

bool ValueTextScanner::readCount(qint64 *value)
{
    const QStringView digits = token();
    if (digits.isEmpty())
        return false;
    // Digits only, so a sign is refused. A number above 9223372036854775807 passes this loop but
    // fails in toLongLong().
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    if (!ok)
        return false;
    *value = number;
    return true;
}

bool ValueTextScanner::readReal(double *value)
{
    const QStringView text = token();
    if (text == u"inf" || text == u"+inf") {
        *value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (text == u"-inf") {
        *value = -std::numeric_limits<double>::infinity();
        return true;
    }
    if (text.isEmpty())
        return false;
    // toDouble() accepts "nan" and "inf" spelled in several ways; only plain numbers pass here.
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e'
              || c == u'E'))
            return false;
    }
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    // Text such as "1e999" has only permitted characters but is too large for a double, and is
    // refused here.
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

bool ValueTextScanner::readPair(double *first, double *second)
{
    // Reads "{1, 2}" as 1 and 2. When a later part fails, *first may already have been written.
    return expect(u'{') && readReal(first) && expect(u',') && readReal(second) && expect(u'}');
}

bool ValueTextScanner::atEnd()
{
    skipSpaces();
    return m_position == m_text.size();
}

QString formatReal(double value)
{
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (value == 0)
        return QStringLiteral("0"); // also for -0.0
    // The shortest digits that read back as the same double: 0.1 gives "0.1". Large values may get
    // an exponent, as in "1e+20", which readReal() accepts.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace Platform

namespace Platform {

QString formatRealPair(double first, double second)
{
    return u'{' + formatReal(first) + u", " + formatReal(second) + u'}';
}

} // namespace Platform
