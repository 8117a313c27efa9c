/*
 * Reads CSS declaration text into an ordered list of longhands and writes it back. Tokens are cut
 * into declarations at top-level semicolons, `declExpand` splits a shorthand, and `put` stores the
 * results, so `m_properties` holds one entry per name and no shorthand of the table. Reading goes
 * the other way: `cssText` and `getPropertyValue` gather the longhands and ask `declCompose` for
 * the short form, where an empty string means that there is none. Both functions go by the
 * longhand positions in `declShorthands`, so the three must change together.
 */
#include "Platform/CSS/StyleDeclaration.h"

#include "Platform/CSS/CSSTokenizer.h"
#include "Platform/DOM/Node.h"

#include <QSet>

#include <optional>

using namespace Qt::StringLiterals;

namespace Platform::CSS {

namespace {

// A top-level component of a value: one token, or a function or block with its contents.
struct DeclComponent
{
    // Character offsets into the tokenized text, end exclusive, not token indices.
    qsizetype start;
    qsizetype end;
    // Points into the caller's token list, so that list must outlive the component and stay
    // unmodified. `declExpand` also subtracts the list's start from it to get a token index.
    const Token *first;
};

// Splits by bracket depth: "1px calc(2px + 3px)" gives two components, the second from "calc(" to
// its closing parenthesis. `balanced` turns false for a closing bracket with no opening one and
// for a brace at whatever depth.
QList<DeclComponent> declComponents(QStringView text, const QList<Token> &tokens, bool &balanced)
{
    QList<DeclComponent> components;
    balanced = true;
    qsizetype depth = 0;
    DeclComponent current { 0, 0, nullptr };
    for (const Token &token : tokens) {
        const bool opens = token.is(Token::Function) || token.is(Token::OpenParen)
            || token.is(Token::OpenBracket) || token.is(Token::OpenBrace);
        const bool closes = token.is(Token::CloseParen) || token.is(Token::CloseBracket)
            || token.is(Token::CloseBrace);
        if (token.is(Token::OpenBrace) || token.is(Token::CloseBrace))
            balanced = false;
        if (depth == 0) {
            if (token.is(Token::Whitespace))
                continue;
            if (closes) {
                balanced = false;
                continue;
            }
            current = { token.start, token.end, &token };
            if (opens)
                depth = 1;
            else
                components.append(current);
            continue;
        }
        if (opens)
            ++depth;
        else if (closes)
            --depth;
        if (depth == 0) {
            current.end = token.end;
            components.append(current);
        }
    }
    // A bracket still open at the end of the text closes there, so "rgb(1, 2" is one component and
    // `balanced` stays true. `parseTokens` is stricter and drops such a declaration.
    if (depth > 0) {
        current.end = text.size();
        components.append(current);
    }
    return components;
}

// The slice is tokenized afresh because `normalizedText` needs token offsets that count from the
// start of the text it is given, while the component's offsets count from the start of the whole
// value.
QString declText(QStringView text, const DeclComponent &component)
{
    const QList<Token> tokens
        = tokenize(text.sliced(component.start, component.end - component.start));
    return normalizedText(text.sliced(component.start, component.end - component.start), tokens, 0,
                          tokens.size());
}

// These words stand for a whole value. In a shorthand they go to all longhands alike, which is why
// `declExpand` and `declCompose` test for them before anything else.
bool declIsWideKeyword(QStringView value)
{
    return value.compare(u"inherit", Qt::CaseInsensitive) == 0
        || value.compare(u"initial", Qt::CaseInsensitive) == 0
        || value.compare(u"unset", Qt::CaseInsensitive) == 0
        || value.compare(u"revert", Qt::CaseInsensitive) == 0;
}

struct Shorthand
{
    QString name;
    // The order is a contract: `declExpand` returns values in it and `declCompose` reads them by
    // position, for example `values[3]` as the font size.
    QList<QString> longhands;
};

const QList<Shorthand> &declShorthands()
{
    static const QList<Shorthand> shorthands = {
        { u"margin"_s,
          { u"margin-top"_s, u"margin-right"_s, u"margin-bottom"_s, u"margin-left"_s } },
        { u"padding"_s,
          { u"padding-top"_s, u"padding-right"_s, u"padding-bottom"_s, u"padding-left"_s } },
        { u"font"_s,
          { u"font-style"_s, u"font-variant"_s, u"font-weight"_s, u"font-size"_s, u"line-height"_s,
            u"font-family"_s } },
        { u"text-decoration"_s,
          { u"text-decoration-line"_s, u"text-decoration-style"_s, u"text-decoration-color"_s } },
        { u"list-style"_s,
          { u"list-style-type"_s, u"list-style-position"_s, u"list-style-image"_s } },
    };
    return shorthands;
}

// The pointer refers to the static table, so it stays valid for the rest of the program; null
// means that the name is no shorthand here.
const Shorthand *declShorthandNamed(QStringView name)
{
    for (const Shorthand &shorthand : declShorthands()) {
        if (shorthand.name == name)
            return &shorthand;
    }
    return nullptr;
}

// The reverse lookup. No longhand stands under two shorthands in the table, so the first hit is
// the sole one.
const Shorthand *declShorthandOf(QStringView longhand)
{
    for (const Shorthand &shorthand : declShorthands()) {
        if (shorthand.longhands.contains(longhand))
            return &shorthand;
    }
    return nullptr;
}

bool declIsFontStyleWord(QStringView word)
{
    return word.compare(u"italic", Qt::CaseInsensitive) == 0
        || word.compare(u"oblique", Qt::CaseInsensitive) == 0;
}

// Takes whole numbers from 1 to 1000. "normal" is left out because in `font` it can mean style,
// variant or weight, and `declExpand` handles it before this test.
bool declIsFontWeightWord(const Token &token)
{
    if (token.is(Token::Number))
        return token.isInteger && token.number >= 1 && token.number <= 1000;
    return token.isIdent(u"bold") || token.isIdent(u"bolder") || token.isIdent(u"lighter");
}

// A bare number counts as a size only when it is 0. In "700 12px serif" this keeps 700 a weight
// and makes 12px the size; "12 serif" fails, as 12 is taken for a weight and "serif" is no size.
bool declIsFontSizeToken(const Token &token)
{
    static const QSet<QString> keywords
        = { u"xx-small"_s, u"x-small"_s,  u"small"_s,     u"medium"_s,  u"large"_s,
            u"x-large"_s,  u"xx-large"_s, u"xxx-large"_s, u"smaller"_s, u"larger"_s };
    if (token.is(Token::Dimension) || token.is(Token::Percentage))
        return true;
    if (token.is(Token::Number))
        return token.number == 0;
    return token.is(Token::Ident) && keywords.contains(token.value.toLower());
}

// The longhand values of a shorthand's value, in the order of its longhands; none when the
// value cannot be read.
std::optional<QList<QString>> declExpand(const Shorthand &shorthand, const QString &value)
{
    const qsizetype count = shorthand.longhands.size();
    // One keyword fills all longhands: "margin: INHERIT" gives four times "inherit".
    if (declIsWideKeyword(value))
        return QList<QString>(count, value.toLower());
    const QList<Token> tokens = tokenize(value);
    bool balanced = true;
    const QList<DeclComponent> parts = declComponents(value, tokens, balanced);
    if (!balanced || parts.isEmpty())
        return std::nullopt;
    QList<QString> texts;
    for (const DeclComponent &part : parts)
        texts.append(declText(value, part));

    if (shorthand.name == u"margin" || shorthand.name == u"padding") {
        if (texts.size() > 4)
            return std::nullopt;
        // Box values are separated by white space alone, so a top-level comma or slash makes the
        // value unreadable. Commas inside a function belong to its component and are not seen
        // here.
        for (const DeclComponent &part : parts) {
            if (part.first->is(Token::Comma) || part.first->is(Token::Delim))
                return std::nullopt;
        }
        // A missing side copies its opposite, and a missing right side copies the top. "1px 2px
        // 3px" becomes top 1px, right 2px, bottom 3px, left 2px.
        const QString top = texts[0];
        const QString right = texts.value(1, top);
        const QString bottom = texts.value(2, top);
        const QString left = texts.value(3, right);
        return QList<QString> { top, right, bottom, left };
    }
    if (shorthand.name == u"text-decoration") {
        QString line, style, color;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const Token &token = *parts[i].first;
            if (token.isIdent(u"underline") || token.isIdent(u"overline")
                || token.isIdent(u"line-through") || token.isIdent(u"blink")) {
                // "none" excludes line words after it, so "none underline" is refused.
                if (line.compare(u"none", Qt::CaseInsensitive) == 0)
                    return std::nullopt;
                // Several lines add up in the order written: "underline overline" stays one value
                // with a space between.
                line += (line.isEmpty() ? u""_s : u" "_s) + texts[i].toLower();
            } else if (token.isIdent(u"none") && line.isEmpty()) {
                line = u"none"_s;
            } else if ((token.isIdent(u"solid") || token.isIdent(u"double")
                        || token.isIdent(u"dotted") || token.isIdent(u"dashed")
                        || token.isIdent(u"wavy"))
                       && style.isEmpty()) {
                style = texts[i].toLower();
            } else if (color.isEmpty() && !token.is(Token::Comma)) {
                // What is neither a line nor a style word is taken as the colour, unchecked and
                // with its case kept. A second such component, or a comma, makes the whole value
                // unreadable.
                color = texts[i];
            } else {
                return std::nullopt;
            }
        }
        return QList<QString> { line.isEmpty() ? u"none"_s : line,
                                style.isEmpty() ? u"solid"_s : style,
                                color.isEmpty() ? u"currentcolor"_s : color };
    }
    if (shorthand.name == u"list-style") {
        QString type, position, image;
        // "none" may mean the type or the image, which is not known until the other components are
        // read, so its uses are counted first and dealt out after the loop.
        int nones = 0;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const Token &token = *parts[i].first;
            if ((token.isIdent(u"inside") || token.isIdent(u"outside")) && position.isEmpty())
                position = texts[i].toLower();
            else if (token.isIdent(u"none"))
                ++nones;
            else if ((token.is(Token::Url) || token.is(Token::Function)) && image.isEmpty())
                image = texts[i];
            else if ((token.is(Token::Ident) || token.is(Token::String)) && type.isEmpty())
                type = token.is(Token::Ident) ? texts[i].toLower() : texts[i];
            else
                return std::nullopt;
        }
        // The type takes the first "none" and the image the next. "none" alone sets the type;
        // "none square" leaves the type square and gives the image "none"; a third "none", or one
        // with both places taken, is refused.
        for (; nones > 0; --nones) {
            if (type.isEmpty())
                type = u"none"_s;
            else if (image.isEmpty())
                image = u"none"_s;
            else
                return std::nullopt;
        }
        return QList<QString> { type.isEmpty() ? u"disc"_s : type,
                                position.isEmpty() ? u"outside"_s : position,
                                image.isEmpty() ? u"none"_s : image };
    }
    // font: [style || variant || weight]? size [/ line-height]? family
    QString style, variant, weight, size, lineHeight;
    qsizetype i = 0;
    int normals = 0;
    // Style, variant and weight may come in any order before the size. The loop stops at the first
    // component that is none of them, which must then be the size. "italic bold 12px/1.5 Arial,
    // serif" stops at index 2, on 12px.
    for (; i < parts.size() && i < 4; ++i) {
        const Token &token = *parts[i].first;
        if (token.isIdent(u"normal"))
            ++normals;
        else if (style.isEmpty() && declIsFontStyleWord(token.value) && token.is(Token::Ident))
            style = texts[i].toLower();
        else if (variant.isEmpty() && token.isIdent(u"small-caps"))
            variant = texts[i].toLower();
        else if (weight.isEmpty() && declIsFontWeightWord(token))
            weight = token.is(Token::Ident) ? texts[i].toLower() : texts[i];
        else
            break;
    }
    // Size and family are the two required parts; without a size here, or a family after it, the
    // value is refused.
    if (i >= parts.size() || !declIsFontSizeToken(*parts[i].first))
        return std::nullopt;
    size = parts[i].first->is(Token::Ident) ? texts[i].toLower() : texts[i];
    ++i;
    if (i < parts.size() && parts[i].first->isDelim(u'/')) {
        ++i;
        if (i >= parts.size())
            return std::nullopt;
        const Token &token = *parts[i].first;
        if (!token.is(Token::Number) && !token.is(Token::Dimension) && !token.is(Token::Percentage)
            && !token.isIdent(u"normal"))
            return std::nullopt;
        lineHeight = token.is(Token::Ident) ? texts[i].toLower() : texts[i];
        ++i;
    }
    if (i >= parts.size())
        return std::nullopt;
    // The family is all the rest, commas included, so it is taken as a token range and not as one
    // component. The pointer difference turns the component's first token into its index in
    // `tokens`.
    const QString family = normalizedText(
        value, tokens, qsizetype(parts[i].first - tokens.constData()), tokens.size());
    Q_UNUSED(normals);
    // Omitted parts become "normal" and are stored like written ones, so "font: 12px serif" also
    // resets a `font-weight: bold` that stood before it without priority.
    const auto orNormal = [](const QString &text) { return text.isEmpty() ? u"normal"_s : text; };
    return QList<QString> { orNormal(style),      orNormal(variant),
                            orNormal(weight),     size,
                            orNormal(lineHeight), family };
}

// The inverse of the box expansion. A side can be dropped only if those after it are dropped too,
// hence the tests from left to top: 1px 2px 1px 2px passes the first two and is written "1px 2px".
QString declShortestBox(const QList<QString> &values)
{
    const QString &top = values[0], &right = values[1], &bottom = values[2], &left = values[3];
    if (left != right)
        return top + u' ' + right + u' ' + bottom + u' ' + left;
    if (bottom != top)
        return top + u' ' + right + u' ' + bottom;
    if (right != top)
        return top + u' ' + right;
    return top;
}

// The shorthand's value from its longhands' values; empty when it cannot be written.
QString declCompose(const Shorthand &shorthand, const QList<QString> &values)
{
    // A CSS-wide keyword can be written in a shorthand only when all longhands share it; mixed
    // with other values there is no short form.
    if (declIsWideKeyword(values[0])) {
        for (const QString &value : values) {
            if (value.compare(values[0], Qt::CaseInsensitive) != 0)
                return {};
        }
        return values[0];
    }
    for (const QString &value : values) {
        if (declIsWideKeyword(value))
            return {};
    }
    if (shorthand.name == u"margin" || shorthand.name == u"padding")
        return declShortestBox(values);
    if (shorthand.name == u"text-decoration") {
        // The line is written even when it is "none", so the text is not empty; style and colour
        // appear only when they differ from the defaults that `declExpand` would fill in.
        QString text = values[0];
        if (values[1] != u"solid")
            text += u' ' + values[1];
        if (values[2].compare(u"currentcolor", Qt::CaseInsensitive) != 0)
            text += u' ' + values[2];
        return text;
    }
    if (shorthand.name == u"list-style") {
        QStringList parts;
        if (values[1] != u"outside")
            parts.append(values[1]);
        if (values[2] != u"none")
            parts.append(values[2]);
        // The type is left out when it is "disc" and something else is written, as expansion
        // restores it. With three defaults, "disc" alone keeps the result from being empty, which
        // callers would read as failure.
        if (values[0] != u"disc" || parts.isEmpty())
            parts.append(values[0]);
        return parts.join(u' ');
    }
    // font
    if (values[1] != u"normal" && values[1] != u"small-caps")
        return {};
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        if (values[i] != u"normal")
            parts.append(values[i]);
    }
    // The line height can stand only behind the size and a slash: 12px and 1.5 give "12px/1.5".
    parts.append(values[4] == u"normal" ? values[3] : values[3] + u'/' + values[4]);
    parts.append(values[5]);
    return parts.join(u' ');
}

// Custom properties keep their case, so "--Main" and "--main" are two properties; other names are
// lowered to match the table and the stored names.
QString declPropertyName(QStringView name)
{
    const QString trimmed = name.trimmed().toString();
    return trimmed.startsWith(u"--") ? trimmed : trimmed.toLower();
}

} // namespace

StyleDeclaration StyleDeclaration::parse(QStringView text)
{
    const QList<Token> tokens = tokenize(text);
    return parseTokens(text, tokens, 0, tokens.size());
}

// Reads the tokens from `from` up to, not including, `to`; their offsets must refer to `text`. A
// declaration that fails a check is left by `continue` with `i` on its semicolon or at the end, so
// the next round begins behind it.
StyleDeclaration StyleDeclaration::parseTokens(QStringView text, const QList<Token> &tokens,
                                               qsizetype from, qsizetype to)
{
    StyleDeclaration declaration;
    qsizetype i = from;
    while (i < to) {
        const Token &token = tokens[i];
        if (token.is(Token::Whitespace) || token.is(Token::Semicolon)) {
            ++i;
            continue;
        }
        // Collect the declaration up to a semicolon outside brackets.
        const qsizetype begin = i;
        qsizetype depth = 0;
        bool balanced = true;
        while (i < to) {
            const Token &t = tokens[i];
            if (t.is(Token::Function) || t.is(Token::OpenParen) || t.is(Token::OpenBracket)
                || t.is(Token::OpenBrace)) {
                ++depth;
                if (t.is(Token::OpenBrace))
                    balanced = false;
            } else if (t.is(Token::CloseParen) || t.is(Token::CloseBracket)
                       || t.is(Token::CloseBrace)) {
                if (depth == 0 || t.is(Token::CloseBrace))
                    balanced = false;
                // The depth is held at 0 so that a stray closing bracket does not hide the next
                // semicolon: in "color: red); width: 1px" the first declaration is dropped and the
                // second kept.
                depth = std::max<qsizetype>(0, depth - 1);
            } else if (t.is(Token::Semicolon) && depth == 0) {
                break;
            } else if (t.isFragile()) {
                balanced = false;
            }
            ++i;
        }
        const qsizetype end = i;
        // A bracket left open has swallowed the semicolons behind it, so all the text up to the
        // end of the range goes with this declaration.
        if (depth != 0)
            balanced = false;
        if (!balanced || !tokens[begin].is(Token::Ident))
            continue;
        qsizetype colon = begin + 1;
        while (colon < end && tokens[colon].is(Token::Whitespace))
            ++colon;
        if (colon >= end || !tokens[colon].is(Token::Colon))
            continue;
        // "!important" at the end of the value.
        qsizetype valueEnd = end;
        // The mark is looked for from the end backwards, past white space, also between "!" and
        // the word, so "red ! important" counts. Without the "!" the word stays part of the value.
        while (valueEnd > colon + 1 && tokens[valueEnd - 1].is(Token::Whitespace))
            --valueEnd;
        bool important = false;
        if (valueEnd - 1 > colon && tokens[valueEnd - 1].isIdent(u"important")) {
            qsizetype bang = valueEnd - 2;
            while (bang > colon && tokens[bang].is(Token::Whitespace))
                --bang;
            if (bang > colon && tokens[bang].isDelim(u'!')) {
                important = true;
                valueEnd = bang;
            }
        }
        const QString value = normalizedText(text, tokens, colon + 1, valueEnd);
        if (value.isEmpty())
            continue;
        // The result is ignored on purpose of the tolerant parse: an unreadable shorthand adds
        // nothing and the loop goes on with the next declaration.
        declaration.addDeclaration(declPropertyName(tokens[begin].value), value, important, true);
    }
    return declaration;
}

StyleDeclaration StyleDeclaration::ofElement(const DOM::Element &element)
{
    return parse(element.attribute(u"style"_s));
}

// A declaration block holds no link to the element it was read from, so changes reach the
// element's attribute only through this call.
void StyleDeclaration::writeTo(DOM::Element &element) const
{
    element.setAttribute(u"style"_s, cssText());
}

bool StyleDeclaration::addDeclaration(const QString &name, const QString &value, bool important,
                                      bool fromParse)
{
    if (const Shorthand *shorthand = declShorthandNamed(name)) {
        // The whole value is expanded before the first `put`, so an unreadable shorthand leaves
        // the block as it was and not half changed.
        const auto values = declExpand(*shorthand, value);
        if (!values)
            return false;
        for (qsizetype i = 0; i < shorthand->longhands.size(); ++i)
            put(shorthand->longhands[i], values->at(i), important, fromParse);
        return true;
    }
    put(name, value, important, fromParse);
    return true;
}

void StyleDeclaration::put(const QString &name, const QString &value, bool important,
                           bool fromParse)
{
    for (Property &property : m_properties) {
        if (property.name == name) {
            // While parsing, "color: red !important; color: blue" keeps red. A call from
            // `setProperty` passes false for `fromParse` and so replaces the value and clears the
            // priority.
            if (fromParse && property.important && !important)
                return;
            property.value = value;
            property.important = important;
            return;
        }
    }
    m_properties.append({ name, value, important });
}

QString StyleDeclaration::cssText() const
{
    QStringList parts;
    QSet<QString> written;
    for (const Property &property : m_properties) {
        if (written.contains(property.name))
            continue;
        QString name = property.name;
        QString value = property.value;
        // At the first longhand met, the values of its whole group are collected in table order,
        // taking those with the same priority. A complete group that composes is written once, in
        // this place, and its other longhands are skipped later; otherwise each longhand is
        // written by itself.
        if (const Shorthand *shorthand = declShorthandOf(property.name)) {
            QList<QString> values;
            for (const QString &longhand : shorthand->longhands) {
                for (const Property &other : m_properties) {
                    if (other.name == longhand && other.important == property.important) {
                        values.append(other.value);
                        break;
                    }
                }
            }
            if (values.size() == shorthand->longhands.size()) {
                const QString composed = declCompose(*shorthand, values);
                if (!composed.isEmpty()) {
                    name = shorthand->name;
                    value = composed;
                    for (const QString &longhand : shorthand->longhands)
                        written.insert(longhand);
                }
            }
        }
        written.insert(property.name);
        parts.append(serializeIdentifier(name) + u": "_s + value
                     + (property.important ? u" !important;"_s : u";"_s));
    }
    return parts.join(u' ');
}

QString StyleDeclaration::item(qsizetype index) const
{
    return index >= 0 && index < m_properties.size() ? m_properties[index].name : QString(u""_s);
}

QString StyleDeclaration::getPropertyValue(QStringView name) const
{
    const QString key = declPropertyName(name);
    if (const Shorthand *shorthand = declShorthandNamed(key)) {
        QList<QString> values;
        std::optional<bool> important;
        for (const QString &longhand : shorthand->longhands) {
            for (const Property &property : m_properties) {
                if (property.name == longhand) {
                    // Longhands of mixed priority have no single shorthand value, so the answer is
                    // empty, as it is when one of them is missing.
                    if (important && *important != property.important)
                        return u""_s;
                    important = property.important;
                    values.append(property.value);
                    break;
                }
            }
        }
        if (values.size() != shorthand->longhands.size())
            return u""_s;
        return declCompose(*shorthand, values);
    }
    for (const Property &property : m_properties) {
        if (property.name == key)
            return property.value;
    }
    return u""_s;
}

QString StyleDeclaration::getPropertyPriority(QStringView name) const
{
    const QString key = declPropertyName(name);
    // A shorthand is important only when all its longhands are. The recursion goes one level deep,
    // since no longhand in the table is itself a shorthand.
    const QList<QString> &longhands = longhandsOf(key);
    if (!longhands.isEmpty()) {
        for (const QString &longhand : longhands) {
            if (getPropertyPriority(longhand).isEmpty())
                return u""_s;
        }
        return u"important"_s;
    }
    for (const Property &property : m_properties) {
        if (property.name == key)
            return property.important ? u"important"_s : u""_s;
    }
    return u""_s;
}

void StyleDeclaration::setProperty(QStringView name, QStringView value)
{
    const QString key = declPropertyName(name);
    const QList<Token> tokens = tokenize(value);
    const QString text = normalizedText(value, tokens, 0, tokens.size());
    if (text.isEmpty()) {
        removeProperty(key);
        return;
    }
    bool balanced = true;
    // Run for the `balanced` flag alone; the components are dropped, so it does no harm that the
    // token list they point into is a temporary.
    declComponents(text, tokenize(text), balanced);
    if (!balanced)
        return;
    // A semicolon would end the declaration early when the text from `cssText` is parsed again, so
    // the value is refused and the old one stays.
    for (const Token &token : tokens) {
        if (token.is(Token::Semicolon) || token.isFragile())
            return;
    }
    addDeclaration(key, text, false, false);
}

QString StyleDeclaration::removeProperty(QStringView name)
{
    const QString key = declPropertyName(name);
    // The old value must be read before the removal. For a shorthand with a longhand missing it is
    // empty, yet the longhands that do stand are removed.
    const QString old = getPropertyValue(key);
    const QList<QString> &longhands = longhandsOf(key);
    m_properties.removeIf([&](const Property &property) {
        return property.name == key || longhands.contains(property.name);
    });
    return old;
}

// Returns a reference to static data in both cases, so callers may keep it.
const QList<QString> &StyleDeclaration::longhandsOf(QStringView shorthand)
{
    static const QList<QString> none;
    const Shorthand *found = declShorthandNamed(shorthand);
    return found ? found->longhands : none;
}

} // namespace Platform::CSS
