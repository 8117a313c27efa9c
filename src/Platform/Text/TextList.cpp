/*
 * Turns a marker format and an item number into the text shown before a list item.
 * markerForItemNumber cuts the style name out of the braces, markerText picks a symbol or a number
 * style for it, and two helpers spell roman numerals and letters. A null string from markerText
 * means an unknown style and leaves the format unchanged.
 */
#include "Platform/Text/TextList.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// Greedy subtraction needs the table in descending order with the subtractive pairs included: 1994
// gives m, cm, xc, iv. The caller keeps the number in 1..3999; zero or less would give an empty
// string.
QString romanNumeral(qint64 number)
{
    static constexpr std::array<std::pair<int, const char16_t *>, 13> Digits = { {
        { 1000, u"m" },
        { 900, u"cm" },
        { 500, u"d" },
        { 400, u"cd" },
        { 100, u"c" },
        { 90, u"xc" },
        { 50, u"l" },
        { 40, u"xl" },
        { 10, u"x" },
        { 9, u"ix" },
        { 5, u"v" },
        { 4, u"iv" },
        { 1, u"i" },
    } };
    QString text;
    for (const auto &[value, digits] : Digits) {
        while (number >= value) {
            text += QString::fromUtf16(digits);
            number -= value;
        }
    }
    return text;
}

// Bijective base 26: 1 is "a", 26 "z", 27 "aa".
QString alphabetic(qint64 number)
{
    QString text;
    while (number > 0) {
        // Taking one off first maps 1..26 to the digits 0..25, as there is no zero digit. For 28,
        // 27 gives "b" and leaves 1, which gives "a": "ab".
        --number;
        text.prepend(QChar(u'a' + int(number % 26)));
        number /= 26;
    }
    return text;
}

// Style names must match exactly, case included. Symbols ignore the number, and a number the style
// cannot express falls back to decimal.
QString markerText(const QString &style, qint64 number)
{
    static const std::array<std::pair<QString, QString>, 7> Symbols = { {
        { u"box"_s, u"\u25FB"_s },
        { u"check"_s, u"\u2713"_s },
        { u"circle"_s, u"\u25E6"_s },
        { u"diamond"_s, u"\u25C6"_s },
        { u"disc"_s, u"\u2022"_s },
        { u"hyphen"_s, u"\u2043"_s },
        { u"square"_s, u"\u25AA"_s },
    } };
    for (const auto &[name, symbol] : Symbols) {
        if (style == name)
            return symbol;
    }
    const QString decimal = QString::number(number);
    if (style == u"decimal")
        return decimal;
    if (style == u"octal")
        return number < 0 ? decimal : QString::number(number, 8);
    if (style == u"lower-hexadecimal")
        return number < 0 ? decimal : QString::number(number, 16);
    if (style == u"upper-hexadecimal")
        return number < 0 ? decimal : QString::number(number, 16).toUpper();
    if (style == u"lower-alpha" || style == u"lower-latin")
        return number > 0 ? alphabetic(number) : decimal;
    if (style == u"upper-alpha" || style == u"upper-latin")
        return number > 0 ? alphabetic(number).toUpper() : decimal;
    if (style == u"lower-roman")
        return number > 0 && number < 4000 ? romanNumeral(number) : decimal;
    if (style == u"upper-roman")
        return number > 0 && number < 4000 ? romanNumeral(number).toUpper() : decimal;
    return {};
}

} // namespace

TextList::TextList(const QString &markerFormat, Options options)
    : m_markerFormat(markerFormat)
    , m_listOptions(options)
{ }

QString TextList::markerForItemNumber(qint64 itemNumber) const
{
    // Only the first opening brace and the first closing brace after it count; later placeholders
    // stay as literal text. In "({lower-roman})" they stand at 1 and 13, so item 4 gives "(iv)".
    const qsizetype open = m_markerFormat.indexOf(u'{');
    const qsizetype close = open < 0 ? -1 : m_markerFormat.indexOf(u'}', open);
    if (close < 0)
        return m_markerFormat;
    const QString text = markerText(m_markerFormat.mid(open + 1, close - open - 1), itemNumber);
    if (text.isNull())
        return m_markerFormat;
    return m_markerFormat.left(open) + text + m_markerFormat.mid(close + 1);
}

// The address tells apart two lists with the same format, which are still different lists.
QString TextList::debugDescription() const
{
    return u"<TextList: 0x"_s + QString::number(reinterpret_cast<quintptr>(this), 16) + u"> "_s
        + m_markerFormat;
}

} // namespace Platform
