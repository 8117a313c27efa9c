/*
 * Scans a string forward from m_location. A scan starts at skippedLocation(), works on a local
 * index and writes m_location only once it has succeeded, so a failing return has nothing to undo.
 * The character scans and scanUpToString() differ in the test they hand to scanWhile(), while
 * scanString() and scanInteger() find their own end.
 */
#include "Platform/Text/Scanner.h"

#include "Platform/Text/CodePoints.h"
#include "Platform/Text/TextSearch.h"

#include <algorithm>
#include <limits>

namespace Platform {

Scanner::Scanner(const QString &string)
    : m_string(string)
{ }

void Scanner::setScanLocation(qsizetype location)
{
    // Keeps m_location within the string, so that m_string.size() - start in the scans is not
    // negative.
    m_location = std::clamp<qsizetype>(location, 0, m_string.size());
}

qsizetype Scanner::skippedLocation() const
{
    qsizetype i = m_location;
    while (i < m_string.size()) {
        const char32_t c = codePointAt(m_string, i);
        if (!m_skipped.contains(c))
            break;
        i += codePointLength(c);
    }
    return i;
}

bool Scanner::isAtEnd() const
{
    return skippedLocation() >= m_string.size();
}

template<typename Take> bool Scanner::scanWhile(Take &&take, QString *into)
{
    const qsizetype start = skippedLocation();
    qsizetype i = start;
    while (i < m_string.size()) {
        const char32_t c = codePointAt(m_string, i);
        if (!take(c, i))
            break;
        i += codePointLength(c);
    }
    // Nothing taken counts as failure, even when characters were skipped on the way to start.
    if (i == start)
        return false;
    if (into)
        *into = m_string.mid(start, i - start);
    m_location = i;
    return true;
}

bool Scanner::scanString(const QString &target, QString *into)
{
    if (target.isEmpty())
        return false;
    const qsizetype start = skippedLocation();
    const StringCompareOptions options
        = LiteralSearch | AnchoredSearch | (m_caseSensitive ? 0u : unsigned(CaseInsensitiveSearch));
    // The match has to begin at start. What is stored is the string's own spelling: scanning for
    // "width" in "WIDTH = 42" stores "WIDTH".
    const Range found
        = rangeOfString(m_string, target, options, { start, m_string.size() - start });
    if (found.isNotFound())
        return false;
    if (into)
        *into = m_string.mid(found.location, found.length);
    m_location = found.end();
    return true;
}

bool Scanner::scanCharacters(const CharacterSet &set, QString *into)
{
    return scanWhile([&](char32_t c, qsizetype) { return set.contains(c); }, into);
}

bool Scanner::scanUpToCharacters(const CharacterSet &set, QString *into)
{
    return scanWhile([&](char32_t c, qsizetype) { return !set.contains(c); }, into);
}

bool Scanner::scanUpToString(const QString &target, QString *into)
{
    const qsizetype start = skippedLocation();
    // An empty or absent target leaves end at the string's end, so the rest is taken.
    qsizetype end = m_string.size();
    if (!target.isEmpty()) {
        const StringCompareOptions options
            = LiteralSearch | (m_caseSensitive ? 0u : unsigned(CaseInsensitiveSearch));
        const Range found
            = rangeOfString(m_string, target, options, { start, m_string.size() - start });
        if (!found.isNotFound())
            end = found.location;
    }
    return scanWhile([&](char32_t, qsizetype index) { return index < end; }, into);
}

bool Scanner::scanInteger(qint64 *value)
{
    const qsizetype start = skippedLocation();
    qsizetype i = start;
    const bool negative = i < m_string.size() && m_string.at(i) == u'-';
    if (i < m_string.size() && (m_string.at(i) == u'-' || m_string.at(i) == u'+'))
        ++i;
    const qsizetype digitsStart = i;
    // Accumulated as a negative number, which reaches the smallest value without overflow.
    constexpr qint64 Min = std::numeric_limits<qint64>::min();
    qint64 accumulated = 0;
    bool overflow = false;
    while (i < m_string.size() && m_string.at(i) >= u'0' && m_string.at(i) <= u'9') {
        const int digit = m_string.at(i).unicode() - u'0';
        // Tests before multiplying, since the product itself could overflow. With accumulated at
        // -922337203685477580, a digit 8 passes and gives the smallest value exactly, while for 9
        // the limit is -922337203685477579 and it overflows. Later digits are still consumed, so
        // the location ends past the whole number.
        if (accumulated < (Min + digit) / 10)
            overflow = true;
        else
            accumulated = accumulated * 10 - digit;
        ++i;
    }
    // A sign with no digit after it fails, and the sign stays unscanned.
    if (i == digitsStart)
        return false;
    qint64 result = 0;
    // Negating the smallest value would overflow, so 9223372036854775808 without a minus sign
    // gives the largest value instead.
    if (overflow)
        result = negative ? Min : std::numeric_limits<qint64>::max();
    else if (negative)
        result = accumulated;
    else
        result = accumulated == Min ? std::numeric_limits<qint64>::max() : -accumulated;
    if (value)
        *value = result;
    m_location = i;
    return true;
}

} // namespace Platform
