/*
 * Computes the style of elements in one document and caches it per element. `computedStyle` first
 * lets `refresh` reload the author sheets if the document's sheet generation moved, then computes
 * the uncached ancestors from the top down, since `compute` needs the parent's finished style.
 * `compute` gathers candidate values from the built-in sheet, the attribute hints, the author
 * rules and the inline style in rising precedence, and takes the strongest one it can read.
 * Between queries the observer callbacks of `Private` drop cached styles that a tree change may
 * affect. An entry is in the cache only together with its parent's.
 */
#include "Platform/CSS/StyleEngine.h"

#include "Platform/CSS/CSSTokenizer.h"
#include "Platform/CSS/StyleSheet.h"
#include "Platform/DOM/Document.h"

#include <QColor>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace Platform::CSS {

namespace {

// The values index `kEngProperties`, the candidate lists and `ComputedStyle::m_values`, and
// `engPropertyOf` pairs them with `everyComputedProperty()` by position. A new property must go
// into the same place in all of them.
enum EngProperty : int {
    BackgroundColor,
    Color,
    Direction,
    FontFamily,
    FontSize,
    FontStyle,
    FontVariant,
    FontWeight,
    LetterSpacing,
    LineHeight,
    ListStylePosition,
    ListStyleType,
    MarginBottom,
    MarginLeft,
    MarginRight,
    MarginTop,
    PaddingBottom,
    PaddingLeft,
    PaddingRight,
    PaddingTop,
    TextAlign,
    TextDecoration,
    TextIndent,
    TextTransform,
    UnicodeBidi,
    VerticalAlign,
    WhiteSpace,
    WordSpacing,
    WordWrap,
    Width,
    EngPropertyCount
};
// `Width` follows the listed properties and so must equal their count; the assertion stops the
// build when the enum and `ComputedStyle` drift apart.
static_assert(Width == ComputedStyle::propertyCount);

struct EngPropertyInfo
{
    // Stored in computed form ("400", not "normal"), because it is copied into the style without
    // going through `computeOne`.
    const char16_t *initial;
    // Decides what an element gets with no readable declaration, and what "unset" and "revert"
    // mean: the parent's value if true, the initial one if false.
    bool inherited;
};

const EngPropertyInfo kEngProperties[EngPropertyCount] = {
    { u"rgba(0, 0, 0, 0)", false }, // background-color
    { u"rgb(0, 0, 0)", true }, // color
    { u"ltr", true }, // direction
    { u"serif", true }, // font-family
    { u"16px", true }, // font-size
    { u"normal", true }, // font-style
    { u"normal", true }, // font-variant
    { u"400", true }, // font-weight
    { u"normal", true }, // letter-spacing
    { u"normal", true }, // line-height
    { u"outside", true }, // list-style-position
    { u"disc", true }, // list-style-type
    { u"0px", false }, // margin-bottom
    { u"0px", false }, // margin-left
    { u"0px", false }, // margin-right
    { u"0px", false }, // margin-top
    { u"0px", false }, // padding-bottom
    { u"0px", false }, // padding-left
    { u"0px", false }, // padding-right
    { u"0px", false }, // padding-top
    { u"start", true }, // text-align
    { u"none", true }, // text-decoration (in effect: carried down)
    { u"0px", true }, // text-indent
    { u"none", true }, // text-transform
    { u"normal", false }, // unicode-bidi
    { u"baseline", false }, // vertical-align
    { u"normal", true }, // white-space
    { u"0px", true }, // word-spacing
    { u"normal", true }, // word-wrap
    { u"auto", false }, // width
};

// The property a declared name sets, or -1.
int engPropertyOf(const QString &name)
{
    // Names are mapped once, by position, then adjusted. `StyleDeclaration` splits
    // `text-decoration`, so its line longhand takes that slot; `overflow-wrap` and `word-wrap`
    // share one slot and compete as one property.
    static const QHash<QString, int> ids = [] {
        QHash<QString, int> map;
        const QList<QString> &names = ComputedStyle::everyComputedProperty();
        for (int i = 0; i < names.size(); ++i)
            map.insert(names[i], i);
        map.insert(u"width"_s, Width);
        map.remove(u"text-decoration"_s); // declared as its longhand
        map.insert(u"text-decoration-line"_s, TextDecoration);
        map.insert(u"overflow-wrap"_s, WordWrap);
        return map;
    }();
    return ids.value(name, -1);
}

// A declaration with its name already resolved to an `EngProperty`, so that matching a rule costs
// no name lookup.
struct EngDeclaration
{
    int property;
    QString value;
    bool important;
};

// Keeps the order of the block and drops names the engine does not compute, such as
// `text-decoration-color`.
QList<EngDeclaration> engDeclarationsOf(const StyleDeclaration &declaration)
{
    QList<EngDeclaration> list;
    for (const StyleDeclaration::Property &property : declaration.properties()) {
        const int id = engPropertyOf(property.name);
        if (id >= 0)
            list.append({ id, property.value, property.important });
    }
    return list;
}

// Numbers

constexpr double kEngLargest = 33554400; // past it lengths are cut, as a layout engine does

// Writes at most four decimals without trailing zeros: 21.44 passes through "21.4400" and comes
// out as "21.44", and 32 has no decimal point.
QString engNumber(double value)
{
    value = std::clamp(value, -kEngLargest, kEngLargest);
    const double rounded = std::round(value);
    if (std::abs(value - rounded) < 0.00005)
        return QString::number(qint64(rounded));
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A small negative value can round to "-0.0000", which the trimming turns into "-0".
    return text == u"-0" ? u"0"_s : text;
}

QString engPx(double value)
{
    return engNumber(value) + u"px"_s;
}

// The single token of a value, or none when it has more or no tokens.
std::optional<Token> engSingleToken(const QString &value)
{
    const QList<Token> tokens = tokenize(value);
    std::optional<Token> found;
    for (const Token &token : tokens) {
        if (token.is(Token::Whitespace))
            continue;
        // A second token that is not white space ends the search, so "1px 2px" and a function with
        // arguments give none. Most readers below refuse such values for this reason.
        if (found)
            return std::nullopt;
        found = token;
    }
    return found;
}

// A length in pixels; em and ex against `emSize`.
std::optional<double> engLength(const Token &token, double emSize)
{
    // Without a unit only 0 is a length; "12" is refused here.
    if (token.is(Token::Number))
        return token.number == 0 ? std::optional<double>(0) : std::nullopt;
    if (!token.is(Token::Dimension))
        return std::nullopt;
    const QString unit = token.value.toLower();
    const double n = token.number;
    if (unit == u"px")
        return n;
    // Absolute units go by 96 pixels to the inch, so 12pt is 16px and 2.54cm is 96px.
    if (unit == u"pt")
        return n * 4.0 / 3.0;
    if (unit == u"pc")
        return n * 16;
    if (unit == u"in")
        return n * 96;
    if (unit == u"cm")
        return n * 96 / 2.54;
    if (unit == u"mm")
        return n * 96 / 25.4;
    if (unit == u"q")
        return n * 96 / 101.6;
    if (unit == u"em")
        return n * emSize;
    // Taken against a fixed 16 pixels, not against the root element's computed font size.
    if (unit == u"rem")
        return n * 16;
    // No font is measured here; both units count as half the em size.
    if (unit == u"ex" || unit == u"ch")
        return n * emSize / 2;
    // An unknown unit yields no value, and `resolve` then falls back to the next weaker
    // declaration.
    return std::nullopt;
}

// Colours

QString engColorText(const QColor &color)
{
    if (color.alpha() == 255)
        return u"rgb(%1, %2, %3)"_s.arg(color.red()).arg(color.green()).arg(color.blue());
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(engNumber(std::round(color.alphaF() * 100) / 100));
}

// Returns -1 for a character that is no hexadecimal digit, so callers must test for it before
// calculating with the result.
int engHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Expects the digits without the number sign. In the forms with 4 and 8 digits the alpha comes
// last, as CSS orders it, whereas `QColor`'s own text form puts it first.
std::optional<QColor> engHexColor(const QString &hex)
{
    for (const QChar c : hex) {
        if (engHexDigit(c) < 0)
            return std::nullopt;
    }
    const auto pair
        = [&](qsizetype i) { return engHexDigit(hex[i]) * 16 + engHexDigit(hex[i + 1]); };
    // One digit stands for the same digit twice, and 17 times the digit does that: "a" is 10 * 17
    // = 170, the same as "aa".
    const auto single = [&](qsizetype i) { return engHexDigit(hex[i]) * 17; };
    switch (hex.size()) {
    case 3:
        return QColor(single(0), single(1), single(2));
    case 4:
        return QColor(single(0), single(1), single(2), single(3));
    case 6:
        return QColor(pair(0), pair(2), pair(4));
    case 8:
        return QColor(pair(0), pair(2), pair(4), pair(6));
    default:
        return std::nullopt;
    }
}

std::optional<QColor> engNamedColor(const QString &name)
{
    if (name.compare(u"transparent", Qt::CaseInsensitive) == 0)
        return QColor(0, 0, 0, 0);
    // `QColor::fromString` also reads "#..." forms, so only names made of ASCII letters are let
    // through to it.
    for (const QChar c : name) {
        if (!c.isLetter() || c.unicode() > 0x7F)
            return std::nullopt;
    }
    const QColor color = QColor::fromString(name.toLower());
    if (!color.isValid())
        return std::nullopt;
    return color;
}

// Reads both notations: commas, white space and slashes are skipped alike, so "rgb(255, 0, 0)" and
// "rgb(255 0 0 / 50%)" each leave a plain list of three or four numbers. A nested function or a
// word makes the value unreadable.
std::optional<QColor> engFunctionColor(const QString &value)
{
    const QList<Token> tokens = tokenize(value);
    qsizetype i = 0;
    while (i < tokens.size() && tokens[i].is(Token::Whitespace))
        ++i;
    if (i >= tokens.size() || !tokens[i].is(Token::Function))
        return std::nullopt;
    const QString name = tokens[i].value.toLower();
    QList<Token> arguments;
    for (++i; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        if (token.is(Token::CloseParen))
            break;
        if (token.is(Token::Number) || token.is(Token::Percentage) || token.is(Token::Dimension))
            arguments.append(token);
        else if (!token.is(Token::Whitespace) && !token.is(Token::Comma) && !token.isDelim(u'/'))
            return std::nullopt;
    }
    // Only white space may follow the closing parenthesis. When the text ended without one, `i` is
    // already past the end and the loop does nothing.
    for (++i; i < tokens.size(); ++i) {
        if (!tokens[i].is(Token::Whitespace))
            return std::nullopt;
    }
    if (arguments.size() != 3 && arguments.size() != 4)
        return std::nullopt;
    double alpha = 1;
    // The fourth argument is the alpha as a fraction or a percentage, cut to 0 to 1; with three
    // arguments the colour is opaque.
    if (arguments.size() == 4) {
        const Token &a = arguments[3];
        alpha = a.is(Token::Percentage) ? a.number / 100 : a.number;
        alpha = std::clamp(alpha, 0.0, 1.0);
    }
    if (name == u"rgb" || name == u"rgba") {
        int channels[3];
        for (int c = 0; c < 3; ++c) {
            const Token &t = arguments[c];
            if (t.is(Token::Dimension))
                return std::nullopt;
            // Percentages scale to 255 and the result is clamped before rounding: 50% is 127.5 and
            // becomes 128, and 300 becomes 255.
            const double v = t.is(Token::Percentage) ? t.number * 255 / 100 : t.number;
            channels[c] = int(std::round(std::clamp(v, 0.0, 255.0)));
        }
        return QColor(channels[0], channels[1], channels[2], int(std::round(alpha * 255)));
    }
    if (name == u"hsl" || name == u"hsla") {
        const Token &h = arguments[0];
        if (h.is(Token::Percentage) || !arguments[1].is(Token::Percentage)
            || !arguments[2].is(Token::Percentage))
            return std::nullopt;
        double hue = h.number;
        if (h.is(Token::Dimension)) {
            const QString unit = h.value.toLower();
            if (unit == u"rad")
                hue = hue * 180 / M_PI;
            else if (unit == u"turn")
                hue *= 360;
            else if (unit == u"grad")
                hue *= 0.9;
            else if (unit != u"deg")
                return std::nullopt;
        }
        // `fmod` keeps the sign, so 360 is added and the remainder taken again: -120 becomes 240.
        // The division gives the range from 0 to below 1 that `fromHslF` expects.
        hue = std::fmod(std::fmod(hue, 360) + 360, 360) / 360;
        return QColor::fromHslF(float(hue), float(std::clamp(arguments[1].number / 100, 0.0, 1.0)),
                                float(std::clamp(arguments[2].number / 100, 0.0, 1.0)),
                                float(alpha));
    }
    return std::nullopt;
}

// A CSS colour value; `current` for currentcolor.
std::optional<QString> engColor(const QString &value, const QString &current)
{
    // A value of one token must be a hash or a name and is settled here; a function has several
    // tokens and is read below.
    if (const auto token = engSingleToken(value)) {
        if (token->is(Token::Hash)) {
            if (const auto color = engHexColor(token->value))
                return engColorText(*color);
            return std::nullopt;
        }
        if (token->is(Token::Ident)) {
            // The caller picks the meaning: the parent's colour when `color` itself is computed,
            // the element's own colour for the background.
            if (token->isIdent(u"currentcolor"))
                return current;
            if (const auto color = engNamedColor(token->value))
                return engColorText(*color);
            return std::nullopt;
        }
    }
    if (const auto color = engFunctionColor(value))
        return engColorText(*color);
    return std::nullopt;
}

// HTML's rules for parsing a legacy colour value (the font, body and table attributes).
std::optional<QString> engLegacyColor(const QString &attribute)
{
    QString input = attribute.trimmed();
    if (input.isEmpty() || input.compare(u"transparent", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (const auto named = engNamedColor(input))
        return engColorText(*named);
    // The short "#rgb" form must be caught before the lenient steps, which would split it into
    // one-digit parts and not double the digits.
    if (input.size() == 4 && input[0] == u'#') {
        if (const auto color = engHexColor(input.mid(1)))
            return engColorText(*color);
    }
    QString digits;
    for (qsizetype i = 0; i < input.size(); ++i) {
        // A character outside the basic plane takes two UTF-16 units and counts as two zeros.
        if (input[i].isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate()) {
            digits += u"00"_s;
            ++i;
        } else {
            digits += input[i];
        }
    }
    // The cut comes before the "#" is removed, so the sign counts towards the 128.
    digits.truncate(128);
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    for (QChar &c : digits) {
        if (engHexDigit(c) < 0)
            c = u'0';
    }
    // Pads to three equal parts and also covers an empty string: "#" alone becomes "000" and so
    // black, and the index accesses below find at least one digit.
    while (digits.isEmpty() || digits.size() % 3 != 0)
        digits += u'0';
    qsizetype length = digits.size() / 3;
    QString parts[3]
        = { digits.mid(0, length), digits.mid(length, length), digits.mid(2 * length, length) };
    // Of long parts the last 8 digits count.
    if (length > 8) {
        for (QString &part : parts)
            part = part.right(8);
        length = 8;
    }
    // Leading zeros are dropped while all three parts have one and more than two digits remain, so
    // that the two digits read next carry the most weight: "000f", "0000", "0000" become "0f",
    // "00", "00".
    while (length > 2 && parts[0][0] == u'0' && parts[1][0] == u'0' && parts[2][0] == u'0') {
        for (QString &part : parts)
            part.remove(0, 1);
        --length;
    }
    int channels[3];
    for (int c = 0; c < 3; ++c) {
        const QString part = parts[c].left(2);
        // A part of one digit is used as it is, not doubled: "abc" gives rgb(10, 11, 12).
        channels[c] = part.size() == 2 ? engHexDigit(part[0]) * 16 + engHexDigit(part[1])
                                       : engHexDigit(part[0]);
    }
    return engColorText(QColor(channels[0], channels[1], channels[2]));
}

// HTML attribute helpers

// HTML's rules for parsing dimension values: "N" pixels or "N%".
std::optional<QString> engDimensionAttribute(const QString &attribute)
{
    const QString text = attribute.trimmed();
    qsizetype i = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80)
        ++i;
    qsizetype end = i;
    if (i < text.size() && text[i] == u'.') {
        end = i + 1;
        while (end < text.size() && text[end].isDigit() && text[end].unicode() < 0x80)
            ++end;
    }
    if (i == 0)
        return std::nullopt;
    const double value = std::min(text.left(end).toDouble(), kEngLargest);
    if (value <= 0)
        return std::nullopt;
    if (end < text.size() && text[end] == u'%')
        return engNumber(value) + u'%';
    return engPx(value);
}

// HTML's rules for parsing a legacy font size: the keyword of sizes 1 to 7.
std::optional<QString> engLegacyFontSize(const QString &attribute)
{
    const QString text = attribute.trimmed();
    qsizetype i = 0;
    int sign = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        sign = text[i] == u'+' ? 1 : -1;
        ++i;
    }
    // -1 marks that no digit has been read yet, which tells "" and "+" from a real 0.
    qint64 value = -1;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // The cap at 100 keeps a long run of digits from overflowing and still lies far above 7,
        // so the final clamp gives the same result.
        value = std::min<qint64>((value < 0 ? 0 : value) * 10 + (text[i].unicode() - u'0'), 100);
        ++i;
    }
    if (value < 0)
        return std::nullopt;
    if (sign != 0)
        value = 3 + sign * value;
    value = std::clamp<qint64>(value, 1, 7);
    static const char16_t *const keywords[]
        = { u"x-small", u"small", u"medium", u"large", u"x-large", u"xx-large", u"xxx-large" };
    return QString::fromUtf16(keywords[value - 1]);
}

// Values

bool engIsOneOf(const Token &token, std::initializer_list<const char16_t *> words)
{
    if (!token.is(Token::Ident))
        return false;
    for (const char16_t *word : words) {
        if (token.isIdent(QStringView(word)))
            return true;
    }
    return false;
}

// The value must be exactly one of the words, compared without case; the result is in lower case
// so that computed values can be compared as plain text.
std::optional<QString> engKeyword(const QString &value,
                                  std::initializer_list<const char16_t *> words)
{
    const auto token = engSingleToken(value);
    if (!token || !engIsOneOf(*token, words))
        return std::nullopt;
    return token->value.toLower();
}

// Expects a word in lower case and returns -1 for an unknown one, since no size in the table is
// negative.
double engFontSizeKeyword(const QString &word)
{
    static const QHash<QString, double> sizes = {
        { u"xx-small"_s, 9 }, { u"x-small"_s, 10 }, { u"small"_s, 13 },    { u"medium"_s, 16 },
        { u"large"_s, 18 },   { u"x-large"_s, 24 }, { u"xx-large"_s, 32 }, { u"xxx-large"_s, 48 },
    };
    return sizes.value(word, -1);
}

// Relative sizes refer to the parent's size: with a parent of 16, "larger" is 19.2, "150%" is 24
// and "2em" is 32. Negative sizes are refused. The number is returned unrounded, and the caller
// makes the text.
std::optional<double> engFontSize(const QString &value, double parentSize)
{
    const auto token = engSingleToken(value);
    if (!token)
        return std::nullopt;
    if (token->is(Token::Ident)) {
        const QString word = token->value.toLower();
        if (word == u"smaller")
            return parentSize / 1.2;
        if (word == u"larger")
            return parentSize * 1.2;
        const double size = engFontSizeKeyword(word);
        return size < 0 ? std::nullopt : std::optional<double>(size);
    }
    if (token->is(Token::Percentage))
        return token->number < 0 ? std::nullopt
                                 : std::optional<double>(parentSize * token->number / 100);
    const auto length = engLength(*token, parentSize);
    if (!length || *length < 0)
        return std::nullopt;
    return length;
}

std::optional<QString> engFontWeight(const QString &value, const QString &parent)
{
    const auto token = engSingleToken(value);
    if (!token)
        return std::nullopt;
    const double inherited = parent.toDouble();
    if (token->is(Token::Number)) {
        if (token->number < 1 || token->number > 1000)
            return std::nullopt;
        return engNumber(token->number);
    }
    if (token->isIdent(u"normal"))
        return u"400"_s;
    if (token->isIdent(u"bold"))
        return u"700"_s;
    if (token->isIdent(u"bolder"))
        return engNumber(inherited < 350       ? 400
                             : inherited < 550 ? 700
                                               : std::max(900.0, inherited));
    if (token->isIdent(u"lighter"))
        return engNumber(inherited < 100       ? inherited
                             : inherited < 550 ? 100
                             : inherited < 750 ? 400
                                               : 700);
    return std::nullopt;
}

// A length or percentage ("N%" kept); `auto` maps to `autoValue` when given.
std::optional<QString> engLengthValue(const QString &value, double emSize, bool negative,
                                      const char16_t *autoValue)
{
    const auto token = engSingleToken(value);
    if (!token)
        return std::nullopt;
    if (autoValue && token->isIdent(u"auto"))
        return QString::fromUtf16(autoValue);
    if (token->is(Token::Percentage)) {
        if (!negative && token->number < 0)
            return std::nullopt;
        return engNumber(token->number) + u'%';
    }
    const auto length = engLength(*token, emSize);
    if (!length || (!negative && *length < 0))
        return std::nullopt;
    return engPx(*length);
}

std::optional<QString> engLineHeight(const QString &value, double fontSize)
{
    const auto token = engSingleToken(value);
    if (!token)
        return std::nullopt;
    if (token->isIdent(u"normal"))
        return u"normal"_s;
    // A plain number stays a factor, so a child inherits the factor and applies it to its own font
    // size. A percentage becomes pixels here: 150% at 16px is 24px, and the child inherits 24px.
    if (token->is(Token::Number))
        return token->number < 0 ? std::nullopt : std::optional<QString>(engNumber(token->number));
    if (token->is(Token::Percentage))
        return token->number < 0 ? std::nullopt
                                 : std::optional<QString>(engPx(fontSize * token->number / 100));
    const auto length = engLength(*token, fontSize);
    if (!length || *length < 0)
        return std::nullopt;
    return engPx(*length);
}

// The decoration lines of a text-decoration-line value (bit 1 underline, 2 overline, 4
// line-through), or none when it is not one.
std::optional<int> engDecorationLines(const QString &value)
{
    int lines = 0;
    bool none = false;
    for (const Token &token : tokenize(value)) {
        if (token.is(Token::Whitespace))
            continue;
        if (token.isIdent(u"none"))
            none = true;
        else if (token.isIdent(u"underline"))
            lines |= 1;
        else if (token.isIdent(u"overline"))
            lines |= 2;
        else if (token.isIdent(u"line-through"))
            lines |= 4;
        else if (!token.isIdent(u"blink"))
            return std::nullopt;
    }
    // "none" together with a line is refused in whichever order they stand.
    if (none && lines)
        return std::nullopt;
    return lines;
}

int engLinesOf(const QString &computed)
{
    return engDecorationLines(computed).value_or(0);
}

// The words come in a fixed order, whatever order was declared, so equal sets of lines give equal
// text, and `engLinesOf` can read the text back into the same bits.
QString engLinesText(int lines)
{
    QStringList words;
    if (lines & 1)
        words.append(u"underline"_s);
    if (lines & 2)
        words.append(u"overline"_s);
    if (lines & 4)
        words.append(u"line-through"_s);
    return words.isEmpty() ? u"none"_s : words.join(u' ');
}

// The lowest origin of the cascade. `compute` takes just the normal declarations of these rules,
// so one marked important here would have no effect. Lengths in em follow the element's own font
// size: an h1 under a 16px parent is 32px, and its 0.67em margins are 21.44px.
const char16_t kEngUserAgentSheet[] = uR"(html, body { direction: ltr }
body { margin: 8px }
p { margin-top: 1em; margin-bottom: 1em }
blockquote, figure { margin: 1em 40px }
dl { margin-top: 1em; margin-bottom: 1em }
dd { margin-left: 40px }
ul, ol, menu, dir { margin-top: 1em; margin-bottom: 1em; padding-left: 40px }
ul, menu, dir { list-style-type: disc }
ol { list-style-type: decimal }
ul ul, ol ul, ul menu, ol menu, ul dir, ol dir { list-style-type: circle }
ul ul ul, ul ol ul, ol ul ul, ol ol ul { list-style-type: square }
ul ul, ul ol, ol ul, ol ol, ul menu, ol menu, menu ul, menu ol { margin-top: 0; margin-bottom: 0 }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold }
b, strong { font-weight: bolder }
th { font-weight: bold; text-align: -webkit-center }
td, th { padding: 1px }
caption { text-align: -webkit-center }
i, em, cite, var, dfn, address { font-style: italic }
u, ins { text-decoration: underline }
s, strike, del { text-decoration: line-through }
sub { vertical-align: sub; font-size: smaller }
sup { vertical-align: super; font-size: smaller }
big { font-size: larger }
small { font-size: smaller }
pre, tt, code, kbd, samp, listing, xmp, plaintext { font-family: monospace }
pre, listing, xmp, plaintext { white-space: pre; margin-top: 1em; margin-bottom: 1em }
textarea { white-space: pre-wrap }
nobr { white-space: nowrap }
center { text-align: -webkit-center }
hr { margin-top: 0.5em; margin-bottom: 0.5em }
a:any-link { color: rgb(0, 0, 238); text-decoration: underline }
bdo[dir=rtl i] { unicode-bidi: bidi-override }
bdo[dir=ltr i] { unicode-bidi: bidi-override }
table { text-indent: 0 }
)";

bool engIsAsciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// A rule's declarations as the cascade reads them.
struct EngRule
{
    const Selector *selector;
    quint32 specificity;
    // The position in `EngRuleSet::rules`, which is also the source order across the sheets and
    // decides between equal specificities.
    int order;
    const QList<EngDeclaration> *declarations;
};

// The rules of some sheets, bucketed by the rightmost compound's ID, first class or type.
struct EngRuleSet
{
    // `rules` points into the sheets and the declaration lists. They are held by pointer so that
    // their addresses stay the same when these vectors grow, and they must live as long as `rules`
    // does.
    std::vector<std::unique_ptr<StyleSheet>> sheets;
    std::vector<std::unique_ptr<QList<EngDeclaration>>> declarations;
    std::vector<EngRule> rules;
    QHash<QString, QList<int>> byId;
    QHash<QString, QList<int>> byClass;
    QHash<QString, QList<int>> byTag;
    QList<int> universal;
    // Some selector looks at an element's siblings (+, ~, :first-child, :last-child): a change
    // of a child list then touches the styles of the siblings too.
    bool readsSiblings = false;

    void add(std::unique_ptr<StyleSheet> sheet)
    {
        for (const StyleRule &rule : sheet->rules()) {
            if (rule.type() != StyleRule::StyleRuleType)
                continue;
            auto list = std::make_unique<QList<EngDeclaration>>(engDeclarationsOf(rule.style()));
            // A rule that sets nothing the engine computes is dropped before its selectors are
            // looked at, so it does not set `readsSiblings` either.
            if (list->isEmpty())
                continue;
            for (const Selector &selector : rule.selectors()) {
                const Selector::Compound &last = selector.compounds().constLast();
                // The last compound must match the element itself, so such a selector can be left
                // out altogether.
                if (last.neverMatches)
                    continue;
                // All compounds are checked, not just the last: in "h1 + div p" the style of a p
                // depends on what precedes its div.
                for (const Selector::Compound &compound : selector.compounds()) {
                    if (compound.firstChild || compound.lastChild
                        || compound.combinator == Selector::Compound::Adjacent
                        || compound.combinator == Selector::Compound::Sibling)
                        readsSiblings = true;
                }
                const int index = int(rules.size());
                rules.push_back({ &selector, selector.specificity(), index, list.get() });
                if (!last.id.isEmpty())
                    byId[last.id].append(index);
                else if (!last.classes.isEmpty())
                    byClass[last.classes.first()].append(index);
                else if (!last.tag.isEmpty())
                    byTag[last.tag].append(index);
                else
                    universal.append(index);
            }
            declarations.push_back(std::move(list));
        }
        sheets.push_back(std::move(sheet));
    }

    void clear()
    {
        rules.clear();
        declarations.clear();
        sheets.clear();
        byId.clear();
        byClass.clear();
        byTag.clear();
        universal.clear();
        readsSiblings = false;
    }

    // The matching rules in the order of the cascade (specificity, then order).
    void collect(const DOM::Element &element, std::vector<const EngRule *> &matched) const
    {
        std::vector<int> candidates;
        const auto take = [&](const QList<int> &list) {
            candidates.insert(candidates.end(), list.begin(), list.end());
        };
        if (!byId.isEmpty()) {
            const QString id = element.id();
            if (!id.isEmpty())
                take(byId.value(id));
        }
        if (!byClass.isEmpty() && element.hasAttribute(u"class"_s)) {
            // The attribute is split at ASCII white space, and the bucket of each class is taken.
            // Later classes matter too, as a rule is filed under the first class of its selector,
            // not of the element.
            const QString classes = element.attribute(u"class"_s);
            qsizetype i = 0;
            while (i < classes.size()) {
                while (i < classes.size() && engIsAsciiSpace(classes[i]))
                    ++i;
                const qsizetype start = i;
                while (i < classes.size() && !engIsAsciiSpace(classes[i]))
                    ++i;
                if (i > start)
                    take(byClass.value(classes.sliced(start, i - start)));
            }
        }
        take(byTag.value(element.isHTML() ? element.localName() : element.localName().toLower()));
        take(universal);
        // A class named twice, as in "a b a", brings in its bucket twice. Sorting the indices lets
        // `unique` remove the repeats.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        const qsizetype first = qsizetype(matched.size());
        for (const int index : candidates) {
            const EngRule &rule = rules[size_t(index)];
            // The bucket proves just one part of the last compound; the full match settles the
            // rest of the selector.
            if (rule.selector->matches(element))
                matched.push_back(&rule);
        }
        std::stable_sort(
            matched.begin() + first, matched.end(), [](const EngRule *a, const EngRule *b) {
                return a->specificity != b->specificity ? a->specificity < b->specificity
                                                        : a->order < b->order;
            });
    }
};

const EngRuleSet &engUserAgentRules()
{
    // Parsed on first use and shared by all engines. The set is not deleted, so it stays usable
    // while other static objects are destroyed.
    static const EngRuleSet *set = [] {
        auto *rules = new EngRuleSet;
        rules->add(std::make_unique<StyleSheet>(StyleSheet::parse(kEngUserAgentSheet)));
        return rules;
    }();
    return *set;
}

bool engIsAnyOf(const DOM::Element &element, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        if (element.hasHTMLName(QStringView(name)))
            return true;
    }
    return false;
}

// HTML's presentational hints of the element's attributes.
QList<EngDeclaration> engHints(const DOM::Element &element)
{
    QList<EngDeclaration> hints;
    if (!element.isHTML() || element.attributes().isEmpty())
        return hints;
    const auto add = [&](int property, const QString &value) {
        hints.append({ property, value, false });
    };
    const auto attribute
        = [&](const char16_t *name) { return element.attribute(QString::fromUtf16(name)); };
    if (element.hasHTMLName(u"font")) {
        const QString face = attribute(u"face");
        if (!face.trimmed().isEmpty())
            add(FontFamily, face.trimmed());
        if (element.hasAttribute(u"size"_s)) {
            if (const auto size = engLegacyFontSize(attribute(u"size")))
                add(FontSize, *size);
        }
        if (element.hasAttribute(u"color"_s)) {
            if (const auto color = engLegacyColor(attribute(u"color")))
                add(Color, *color);
        }
    }
    if (element.hasHTMLName(u"body") && element.hasAttribute(u"text"_s)) {
        if (const auto color = engLegacyColor(attribute(u"text")))
            add(Color, *color);
    }
    if (engIsAnyOf(element,
                   { u"body", u"table", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th" })
        && element.hasAttribute(u"bgcolor"_s)) {
        if (const auto color = engLegacyColor(attribute(u"bgcolor")))
            add(BackgroundColor, *color);
    }
    if (element.hasAttribute(u"align"_s)) {
        const QString align = attribute(u"align").trimmed().toLower();
        // Paragraphs and headings get the plain keywords. The blocks and table parts below get the
        // "-webkit-" ones, and there "middle" counts as "center"; on a paragraph "middle" gives no
        // hint.
        if (engIsAnyOf(element, { u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6" })) {
            if (align == u"left" || align == u"right" || align == u"center" || align == u"justify")
                add(TextAlign, align);
        } else if (engIsAnyOf(
                       element,
                       { u"div", u"caption", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th" })) {
            if (align == u"center" || align == u"middle")
                add(TextAlign, u"-webkit-center"_s);
            else if (align == u"left")
                add(TextAlign, u"-webkit-left"_s);
            else if (align == u"right")
                add(TextAlign, u"-webkit-right"_s);
            else if (align == u"justify")
                add(TextAlign, u"justify"_s);
        }
    }
    if (element.hasAttribute(u"dir"_s)) {
        const QString dir = attribute(u"dir").trimmed().toLower();
        if (dir == u"ltr" || dir == u"rtl")
            add(Direction, dir);
        // "auto" isolates the text but sets no direction, since that would depend on the content.
        if (dir == u"ltr" || dir == u"rtl" || dir == u"auto")
            add(UnicodeBidi, u"isolate"_s);
    }
    if (engIsAnyOf(element, { u"table", u"col", u"colgroup", u"td", u"th", u"img", u"hr" })
        && element.hasAttribute(u"width"_s)) {
        if (const auto width = engDimensionAttribute(attribute(u"width")))
            add(Width, *width);
    }
    if (engIsAnyOf(element, { u"td", u"th" }) && element.hasAttribute(u"nowrap"_s))
        add(WhiteSpace, u"nowrap"_s);
    if (engIsAnyOf(element, { u"ol", u"ul", u"li" }) && element.hasAttribute(u"type"_s)) {
        const QString type = attribute(u"type").trimmed();
        static const QHash<QString, QString> ordered = {
            { u"1"_s, u"decimal"_s },     { u"a"_s, u"lower-alpha"_s },
            { u"A"_s, u"upper-alpha"_s }, { u"i"_s, u"lower-roman"_s },
            { u"I"_s, u"upper-roman"_s },
        };
        const QString lower = type.toLower();
        // The letter case tells "a" (lower-alpha) from "A" (upper-alpha), so the table is searched
        // with the text as written; the bullet names are compared in lower case.
        if (ordered.contains(type))
            add(ListStyleType, ordered.value(type));
        else if (lower == u"disc" || lower == u"circle" || lower == u"square")
            add(ListStyleType, lower);
    }
    return hints;
}

} // namespace

// The cache follows the tree's changes as the document tells them: a change drops the styles
// that may depend on it (the changed element's subtree; with selectors that read siblings, the
// subtrees of its siblings too) and keeps every other. An element's style is cached only with
// its parent's, so a dropped subtree is walked only as far as it is cached: the cost of each
// change is the styles it drops.
struct StyleEngine::Private final : DOM::TreeObserver
{
    const DOM::Document *document;
    // Starts at the largest value so that the first `refresh` sees a difference and loads the
    // sheets.
    quint64 sheetGeneration = ~quint64(0);
    // `computedStyle` keeps pointers to entries while it inserts more. `std::unordered_map` leaves
    // its elements in place when it grows; a container that moves them would break that.
    std::unordered_map<const DOM::Element *, ComputedStyle> cache;
    EngRuleSet author;
    bool readsSiblings = false;
    quint64 hits = 0;
    quint64 misses = 0;
    // Working memory of `dropSubtree`, kept as a member to reuse its allocation.
    std::vector<const DOM::Element *> dropStack;

    explicit Private(const DOM::Document &d)
        : document(&d)
    {
        // The document keeps this address, so the object must not move; `StyleEngine` holds it
        // through a `unique_ptr`.
        document->addTreeObserver(this);
    }

    ~Private() override
    {
        // `documentDestroyed` sets the pointer to null, so an engine that outlives its document
        // does not touch it here.
        if (document)
            document->removeTreeObserver(this);
    }

    // Must run before the cache is read. Any change of the sheets may alter any style, so the
    // whole cache goes; the order in which the style elements are added sets the source order of
    // their rules.
    void refresh()
    {
        if (document->styleSheetGeneration() != sheetGeneration) {
            sheetGeneration = document->styleSheetGeneration();
            author.clear();
            for (const DOM::Element *style : document->getElementsByTagName(u"style"_s)) {
                if (StyleSheet::hasCSSStyleSheet(*style))
                    author.add(std::make_unique<StyleSheet>(StyleSheet::ofStyleElement(*style)));
            }
            readsSiblings = author.readsSiblings || engUserAgentRules().readsSiblings;
            cache.clear();
        }
    }

    // Drops the cached styles of the element and of its descendants.
    void dropSubtree(const DOM::Element &root)
    {
        dropStack.clear();
        dropStack.push_back(&root);
        while (!dropStack.empty()) {
            const DOM::Element *element = dropStack.back();
            dropStack.pop_back();
            if (cache.erase(element) == 0)
                continue; // nothing below it is cached either
            for (const DOM::Element *child = element->firstElementChild(); child;
                 child = child->nextElementSibling())
                dropStack.push_back(child);
        }
    }

    // A change of the node itself or of its place: its subtree, and with selectors that read
    // siblings the subtrees of its element siblings (a later one matches "+", "~" and
    // ":first-child" by what precedes it, an earlier one ":last-child" by what follows).
    void dropAround(const DOM::Node &node)
    {
        if (cache.empty())
            return;
        if (const DOM::Element *element = node.asElement())
            dropSubtree(*element);
        // The selectors read element siblings only, so inserting or removing text or a comment
        // changes no sibling's style.
        if (!readsSiblings || !node.isElement())
            return;
        // One step back is enough: only the nearest earlier sibling can gain or lose its place as
        // last child. Forwards all siblings go, because "~" reaches any distance.
        if (const DOM::Element *previous = node.previousElementSibling())
            dropSubtree(*previous);
        for (const DOM::Element *next = node.nextElementSibling(); next;
             next = next->nextElementSibling())
            dropSubtree(*next);
    }

    void nodeInserted(const DOM::Node &node) override { dropAround(node); }
    // Works only while the node is still linked, since `dropAround` finds the siblings through it.
    void nodeWillBeRemoved(const DOM::Node &node) override { dropAround(node); }
    void attributeChanged(const DOM::Element &element) override { dropAround(element); }
    void documentDestroyed() override
    {
        document = nullptr;
        cache.clear();
    }

    // The declarations of an element's inline style, read once per text: a converted text
    // repeats a few style texts on most of its elements.
    QHash<QString, QList<EngDeclaration>> inlineCache;
    QList<EngDeclaration> inlineDeclarations(const DOM::Element &element)
    {
        const QString text = element.attribute(u"style"_s);
        if (const auto found = inlineCache.constFind(text); found != inlineCache.cend())
            return *found;
        if (inlineCache.size() >= 4096)
            inlineCache.clear();
        // Returned by value: the copy shares its data with the map but stays valid when the map is
        // emptied later.
        return *inlineCache.insert(text, engDeclarationsOf(StyleDeclaration::ofElement(element)));
    }

    ComputedStyle compute(const DOM::Element &element, const ComputedStyle *parent);
};

// `parent` is null for the root element, which then inherits the initial values. The cache is not
// touched here; the caller stores the result.
ComputedStyle StyleEngine::Private::compute(const DOM::Element &element,
                                            const ComputedStyle *parent)
{
    // The declarations of every origin, in ascending precedence.
    std::vector<const EngRule *> userAgent;
    engUserAgentRules().collect(element, userAgent);
    const QList<EngDeclaration> hints = engHints(element);
    std::vector<const EngRule *> authored;
    author.collect(element, authored);
    QList<EngDeclaration> inlineStyle;
    if (element.hasAttribute(u"style"_s))
        inlineStyle = inlineDeclarations(element);

    // One list for each property, weakest first. The entries point at the strings in the rules,
    // `hints` and `inlineStyle`, so those lists must not change until the end of this function.
    std::array<QList<const QString *>, EngPropertyCount> candidates;
    const auto push = [&](const QList<EngDeclaration> &list, bool important) {
        for (const EngDeclaration &declaration : list) {
            if (declaration.important == important)
                candidates[size_t(declaration.property)].append(&declaration.value);
        }
    };
    // The order of these calls is the cascade. With "p { color: red !important }" and an inline
    // "color: blue", blue is added by the normal inline step and red after it by the important
    // author step, so red stands last and wins.
    for (const EngRule *rule : userAgent)
        push(*rule->declarations, false);
    push(hints, false);
    for (const EngRule *rule : authored)
        push(*rule->declarations, false);
    push(inlineStyle, false);
    for (const EngRule *rule : authored)
        push(*rule->declarations, true);
    push(inlineStyle, true);

    ComputedStyle style;
    style.m_computed = true;
    const auto parentValue = [&](int property) {
        return parent ? parent->m_values[size_t(property)]
                      : QString::fromUtf16(kEngProperties[property].initial);
    };
    // The number, not the text, is handed down, so rounding to four decimals does not add up over
    // nested relative sizes.
    const double parentFontSize = parent ? parent->m_fontSize : 16;
    // The font size as a number, kept apart from its text so that em lengths do not read a
    // rounded value.
    double fontSizeValue = parentFontSize;

    // The value of one declared text, or none when it cannot be read for the property.
    const auto computeOne = [&](int property, const QString &value) -> std::optional<QString> {
        const auto token = engSingleToken(value);
        if (token && token->is(Token::Ident)) {
            const bool inherit = token->isIdent(u"inherit")
                || ((token->isIdent(u"unset") || token->isIdent(u"revert"))
                    && kEngProperties[property].inherited);
            // True for "unset" and "revert" on inherited properties too, so the `inherit` case
            // must be tested first. "revert" acts like "unset" and does not go back to a weaker
            // origin.
            const bool initial = token->isIdent(u"initial") || token->isIdent(u"unset")
                || token->isIdent(u"revert");
            if (inherit) {
                if (property == FontSize)
                    fontSizeValue = parentFontSize;
                return parentValue(property);
            }
            if (initial) {
                if (property == FontSize)
                    fontSizeValue = 16;
                return QString::fromUtf16(kEngProperties[property].initial);
            }
        }
        // While the font size itself is resolved this still holds the parent's size; for the
        // properties after it, it is the element's own.
        const double em = style.m_fontSize;
        switch (property) {
        case BackgroundColor:
            // Reads the element's finished colour, so `Color` must be resolved before.
            return engColor(value, style.m_values[Color]);
        case Color:
            return engColor(value, parentValue(Color));
        case Direction:
            return engKeyword(value, { u"ltr", u"rtl" });
        case FontFamily: {
            // The family list is kept as written, names unchecked; a "!" or ";" shows that the
            // text is more than a family list.
            if (value.contains(u'!') || value.contains(u';'))
                return std::nullopt;
            return value;
        }
        case FontSize: {
            const auto size = engFontSize(value, parentFontSize);
            if (!size)
                return std::nullopt;
            // Set only after a successful read, so a refused declaration leaves the number alone.
            // The cap is the one `engNumber` applies to the text.
            fontSizeValue = std::min(*size, kEngLargest);
            return engPx(*size);
        }
        case FontStyle:
            return engKeyword(value, { u"normal", u"italic", u"oblique" });
        case FontVariant:
            return engKeyword(value,
                              { u"normal", u"small-caps", u"all-small-caps", u"petite-caps",
                                u"all-petite-caps", u"unicase", u"titling-caps" });
        case FontWeight:
            return engFontWeight(value, parentValue(FontWeight));
        case LetterSpacing:
            if (token && token->isIdent(u"normal"))
                return u"normal"_s;
            // "normal" stays a word for letter spacing but becomes "0px" for word spacing, and
            // letter spacing alone of the two refuses percentages.
            return token && !token->is(Token::Percentage) ? engLengthValue(value, em, true, nullptr)
                                                          : std::nullopt;
        case WordSpacing:
            if (token && token->isIdent(u"normal"))
                return u"0px"_s;
            return engLengthValue(value, em, true, nullptr);
        case LineHeight:
            return engLineHeight(value, em);
        case ListStylePosition:
            return engKeyword(value, { u"inside", u"outside" });
        case ListStyleType:
            if (!token)
                return std::nullopt;
            if (token->is(Token::Ident))
                return token->value.toLower();
            // A string is returned as written, quotes included, which tells it from a keyword.
            if (token->is(Token::String))
                return value;
            return std::nullopt;
        case MarginBottom:
        case MarginLeft:
        case MarginRight:
        case MarginTop:
            // Margins may be negative, and "auto" counts as 0px; padding, below, allows neither.
            return engLengthValue(value, em, true, u"0px");
        case PaddingBottom:
        case PaddingLeft:
        case PaddingRight:
        case PaddingTop:
            return engLengthValue(value, em, false, nullptr);
        case TextAlign:
            if (token && token->isIdent(u"match-parent"))
                return parentValue(TextAlign);
            return engKeyword(value,
                              { u"start", u"end", u"left", u"right", u"center", u"justify",
                                u"-webkit-left", u"-webkit-right", u"-webkit-center" });
        case TextDecoration: {
            const auto lines = engDecorationLines(value);
            if (!lines)
                return std::nullopt;
            // The parent's lines are added to the declared ones, so "none" on an element inside an
            // underlined one still computes to "underline": a child cannot switch off a line drawn
            // by its ancestor.
            return engLinesText(*lines | engLinesOf(parentValue(TextDecoration)));
        }
        case TextIndent:
            return engLengthValue(value, em, true, nullptr);
        case TextTransform:
            return engKeyword(
                value, { u"none", u"capitalize", u"uppercase", u"lowercase", u"full-width" });
        case UnicodeBidi:
            return engKeyword(value,
                              { u"normal", u"embed", u"isolate", u"bidi-override",
                                u"isolate-override", u"plaintext" });
        case VerticalAlign:
            // Keywords are tried first; what is left must be a length or a percentage, negative
            // ones included.
            if (token
                && engIsOneOf(*token,
                              { u"baseline", u"sub", u"super", u"text-top", u"text-bottom",
                                u"middle", u"top", u"bottom" }))
                return token->value.toLower();
            return engLengthValue(value, em, true, nullptr);
        case WhiteSpace:
            return engKeyword(
                value, { u"normal", u"pre", u"nowrap", u"pre-wrap", u"pre-line", u"break-spaces" });
        case WordWrap:
            return engKeyword(value, { u"normal", u"break-word", u"anywhere" });
        case Width:
            return engLengthValue(value, em, false, u"auto");
        }
        return std::nullopt;
    };

    const auto resolve = [&](int property) {
        const QList<const QString *> &list = candidates[size_t(property)];
        // Goes from the strongest declaration down and takes the first that can be read. An
        // author's "font-size: 2vw" on an h1 is skipped, as the unit is unknown, and the built-in
        // 2em applies.
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (auto value = computeOne(property, *list[i])) {
                style.m_values[size_t(property)] = *value;
                return;
            }
        }
        // No readable declaration is left: inherited properties copy the parent's computed text,
        // the others take their initial value.
        style.m_values[size_t(property)] = kEngProperties[property].inherited
            ? parentValue(property)
            : QString::fromUtf16(kEngProperties[property].initial);
    };

    // The font size first (em lengths read it), the colour before the background's
    // currentcolor.
    style.m_fontSize = parentFontSize;
    resolve(FontSize);
    // From here on em lengths use the element's own size: with "font-size: 20px; margin-top: 2em"
    // the margin is 40px, whichever was declared first.
    style.m_fontSize = fontSizeValue;
    resolve(Color);
    for (int property = 0; property < EngPropertyCount; ++property) {
        if (property != FontSize && property != Color)
            resolve(property);
    }
    return style;
}

// Registers with the document but reads no sheet; that waits for the first query.
StyleEngine::StyleEngine(const DOM::Document &document)
    : d(std::make_unique<Private>(document))
{ }

StyleEngine::~StyleEngine() = default;

ComputedStyle StyleEngine::computedStyle(const DOM::Element &element)
{
    // An element outside the tree gets an empty style and is not cached, as is the case for all
    // queries once the document is gone.
    if (!d->document || !element.isConnected() || element.document() != d->document)
        return ComputedStyle(); // not in the document's tree
    // Before the lookup, since a changed sheet makes all cached entries stale.
    d->refresh();
    if (const auto found = d->cache.find(&element); found != d->cache.end()) {
        ++d->hits;
        return found->second;
    }
    // The chain up to a cached ancestor or the root, computed from the top down.
    std::vector<const DOM::Element *> chain;
    const ComputedStyle *parent = nullptr;
    // Stops at the nearest cached ancestor, whose style is the starting point. With html, body and
    // p uncached, a query for p computes three styles; a query for a second p in the same body
    // then computes one.
    for (const DOM::Element *current = &element; current; current = current->parentElement()) {
        if (const auto found = d->cache.find(current); found != d->cache.end()) {
            parent = &found->second;
            break;
        }
        chain.push_back(current);
    }
    ComputedStyle result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Counts computed styles, ancestors included, not queries, whereas `hits` counts queries
        // answered from the cache.
        ++d->misses;
        ComputedStyle computed = d->compute(**it, parent);
        // The parent is stored before its child, which keeps the rule `dropSubtree` relies on:
        // below an uncached element nothing is cached.
        const auto inserted = d->cache.emplace(*it, std::move(computed)).first;
        parent = &inserted->second;
    }
    // Not null: the element itself was not cached, so the chain held at least that one and the
    // loop has set the pointer.
    return *parent;
}

QString StyleEngine::computedValue(const DOM::Element &element, QStringView property)
{
    return computedStyle(element).propertyValue(property);
}

// Both counters run over the engine's whole life; clearing the cache does not reset them.
quint64 StyleEngine::cacheHits() const
{
    return d->hits;
}

quint64 StyleEngine::cacheMisses() const
{
    return d->misses;
}

QString StyleEngine::userAgentStyleSheet()
{
    return QString::fromUtf16(kEngUserAgentSheet);
}

} // namespace Platform::CSS
