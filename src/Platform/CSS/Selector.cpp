/*
 * Parses selector lists, tests elements against them and writes them back as text. Parsing turns a
 * token range into selectors, each a list of compounds from left to right with a packed
 * specificity; a compound carries the combinator that ties it to the one on its left. Matching
 * starts from the last compound and works leftwards through the tree, trying further candidates
 * when one fails. A syntax error rejects the whole list, whereas a pseudo-class that is well
 * formed but not supported is kept, counted and marked as never matching, so the other selectors
 * of the list still work.
 */
#include "Platform/CSS/Selector.h"

#include "Platform/CSS/CSSTokenizer.h"
#include "Platform/DOM/Node.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Platform::CSS {

namespace {

// Matching recurses once per compound, so this bounds the depth. A longer selector still parses
// but matches nothing.
constexpr qsizetype kSelMaximumCompounds = 64;

bool selIsAsciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// Compares whole words, case included: the class attribute "ab c" has the class "c" but not "b".
bool selHasClass(const QString &classAttribute, const QString &name)
{
    qsizetype i = 0;
    const qsizetype n = classAttribute.size();
    while (i < n) {
        while (i < n && selIsAsciiSpace(classAttribute[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !selIsAsciiSpace(classAttribute[i]))
            ++i;
        if (i > start && QStringView(classAttribute).sliced(start, i - start) == name)
            return true;
    }
    return false;
}

bool selAttributeMatches(const DOM::Element &element, const Selector::AttributeTest &test)
{
    // A missing attribute fails every operator, while one present with an empty value still passes
    // the plain existence test.
    if (!element.hasAttribute(test.name))
        return false;
    if (test.op == Selector::AttributeTest::Exists)
        return true;
    const Qt::CaseSensitivity cs = test.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString value = element.attribute(test.name);
    const QString &wanted = test.value;
    switch (test.op) {
    case Selector::AttributeTest::Exists:
        return true;
    case Selector::AttributeTest::Equals:
        return value.compare(wanted, cs) == 0;
    case Selector::AttributeTest::Includes: {
        // One word of a list is never empty and never holds a space, so such a wanted value cannot
        // match.
        if (wanted.isEmpty() || std::any_of(wanted.begin(), wanted.end(), selIsAsciiSpace))
            return false;
        qsizetype i = 0;
        while (i < value.size()) {
            while (i < value.size() && selIsAsciiSpace(value[i]))
                ++i;
            const qsizetype start = i;
            while (i < value.size() && !selIsAsciiSpace(value[i]))
                ++i;
            if (i > start && QStringView(value).sliced(start, i - start).compare(wanted, cs) == 0)
                return true;
        }
        return false;
    }
    case Selector::AttributeTest::DashMatch:
        // The hyphen is part of the prefix: "en" accepts "en" and "en-GB" but not "english".
        return value.compare(wanted, cs) == 0 || value.startsWith(wanted + u'-', cs);
    case Selector::AttributeTest::Prefix:
        // Every string starts with, ends with and contains the empty string, so an empty wanted
        // value is ruled out in these three cases.
        return !wanted.isEmpty() && value.startsWith(wanted, cs);
    case Selector::AttributeTest::Suffix:
        return !wanted.isEmpty() && value.endsWith(wanted, cs);
    case Selector::AttributeTest::Substring:
        return !wanted.isEmpty() && value.contains(wanted, cs);
    }
    return false;
}

bool selCompoundMatches(const DOM::Element &element, const Selector::Compound &compound)
{
    if (compound.neverMatches)
        return false;
    if (!compound.tag.isEmpty()) {
        // The parser stores tags in lower case. HTML elements are compared with that directly; for
        // other elements case is ignored, so "lineargradient" still finds a "linearGradient"
        // element.
        if (element.isHTML() ? element.localName() != compound.tag
                             : element.localName().compare(compound.tag, Qt::CaseInsensitive) != 0)
            return false;
    }
    if (!compound.id.isEmpty() && element.id() != compound.id)
        return false;
    if (!compound.classes.isEmpty()) {
        const QString classes = element.attribute(u"class"_s);
        for (const QString &name : compound.classes) {
            if (!selHasClass(classes, name))
                return false;
        }
    }
    for (const Selector::AttributeTest &test : compound.attributes) {
        if (!selAttributeMatches(element, test))
            return false;
    }
    // Set for "link" and "any-link" alike: an a or area element counts once it has an href,
    // whatever its value.
    if (compound.anyLink
        && !((element.hasHTMLName(u"a") || element.hasHTMLName(u"area"))
             && element.hasAttribute(u"href"_s)))
        return false;
    // Only element siblings are looked at, so text before or after an element does not stop it
    // being the first or last child.
    if (compound.firstChild && element.previousElementSibling())
        return false;
    if (compound.lastChild && element.nextElementSibling())
        return false;
    return true;
}

// Matches compounds [0, index] with compound `index` on `element`; failures are remembered,
// so a selector costs at most compounds × elements visited.
class SelMatcher
{
public:
    explicit SelMatcher(const QList<Selector::Compound> &compounds)
        : m_compounds(compounds)
    { }

    bool match(qsizetype index, const DOM::Element *element)
    {
        // The compound itself is tested before the record of failures is consulted, so that record
        // holds only elements that pass here but have nothing suitable to their left.
        if (!selCompoundMatches(*element, m_compounds[index]))
            return false;
        if (index == 0)
            return true;
        // Only failures need remembering: a success returns straight up through the callers and
        // ends the search. In ".a .b .c" several .b ancestors share the same ancestors above them,
        // and a recorded failure spares searching those again.
        const auto key = qMakePair(index, element);
        if (m_failed.contains(key))
            return false;
        const bool result = matchLeft(index, element);
        if (!result)
            m_failed.insert(key, true);
        return result;
    }

private:
    // Finds an element for compound index - 1, using the combinator stored on compound index. It
    // calls match() again, so the two methods recurse until index 0 is reached.
    bool matchLeft(qsizetype index, const DOM::Element *element)
    {
        switch (m_compounds[index].combinator) {
        case Selector::Compound::None:
            return false;
        case Selector::Compound::Child: {
            const DOM::Element *parent = element->parentElement();
            return parent && match(index - 1, parent);
        }
        case Selector::Compound::Descendant: {
            // Every ancestor may have to be tried, since the nearest match can fail further left:
            // for "section > div p" an inner div may not be a child of a section while an outer
            // one is. The walk stops at maximumAncestorWalk elements, and anything beyond counts
            // as no match.
            int walked = 0;
            for (const DOM::Element *ancestor = element->parentElement();
                 ancestor && walked < Selector::maximumAncestorWalk;
                 ancestor = ancestor->parentElement(), ++walked) {
                if (match(index - 1, ancestor))
                    return true;
            }
            return false;
        }
        case Selector::Compound::Adjacent: {
            const DOM::Element *previous = element->previousElementSibling();
            return previous && match(index - 1, previous);
        }
        case Selector::Compound::Sibling: {
            // Earlier siblings are tried nearest first, under the same limit as ancestors.
            int walked = 0;
            for (const DOM::Element *previous = element->previousElementSibling();
                 previous && walked < Selector::maximumAncestorWalk;
                 previous = previous->previousElementSibling(), ++walked) {
                if (match(index - 1, previous))
                    return true;
            }
            return false;
        }
        }
        return false;
    }

    // A reference: the compound list must outlive the matcher and stay unchanged while it runs.
    const QList<Selector::Compound> &m_compounds;
    QHash<QPair<qsizetype, const DOM::Element *>, bool> m_failed;
};

// Reads selectors from the token range [from, to). The cursor is shared by all methods, and a
// failed read leaves it where it stopped, so parsing cannot go on after a failure.
class SelParser
{
public:
    SelParser(QStringView text, const QList<Token> &tokens, qsizetype from, qsizetype to)
        : m_text(text)
        , m_tokens(tokens)
        , m_pos(from)
        , m_end(to)
    { }

    // Reads one selector and stops at a comma or at the end, leaving the comma for atComma(). The
    // specificity is written only on success.
    std::optional<QList<Selector::Compound>> complex(quint32 &specificity)
    {
        QList<Selector::Compound> compounds;
        quint32 ids = 0, classes = 0, types = 0;
        Selector::Compound::Combinator combinator = Selector::Compound::None;
        skipSpace();
        while (m_pos < m_end && !peek().is(Token::Comma)) {
            Selector::Compound compound;
            // The combinator read in the previous round belongs to the compound on its right; the
            // first compound has nothing to its left.
            compound.combinator = compounds.isEmpty() ? Selector::Compound::None : combinator;
            if (!this->compound(compound, ids, classes, types))
                return std::nullopt;
            compounds.append(compound);
            // Combinator.
            const bool spaced = skipSpace();
            if (m_pos >= m_end || peek().is(Token::Comma))
                break;
            if (peek().isDelim(u'>')) {
                combinator = Selector::Compound::Child;
            } else if (peek().isDelim(u'+')) {
                combinator = Selector::Compound::Adjacent;
            } else if (peek().isDelim(u'~')) {
                combinator = Selector::Compound::Sibling;
            } else if (spaced) {
                // White space is a combinator only when no sign follows it, so "a > b" is a child
                // selector despite its space. The current token already starts the next compound,
                // hence no step forward.
                combinator = Selector::Compound::Descendant;
                continue;
            } else {
                // Two compounds need something between them: in "a*" the star can neither join the
                // first compound nor start a second.
                return std::nullopt;
            }
            ++m_pos;
            skipSpace();
            // A combinator needs a right-hand side, so "a >" and "a > , b" are rejected.
            if (m_pos >= m_end || peek().is(Token::Comma))
                return std::nullopt;
        }
        // Reached for empty text and for an empty list entry, as in ", a" or after the comma of
        // "a,".
        if (compounds.isEmpty())
            return std::nullopt;
        if (compounds.size() > kSelMaximumCompounds) {
            compounds.first().neverMatches = true;
        }
        // Each count gets eight bits and is capped at 255, so that many classes can never carry
        // over into an id. "#x .a p" gives 65536 + 256 + 1 = 65793.
        specificity = (std::min<quint32>(ids, 255) << 16) | (std::min<quint32>(classes, 255) << 8)
            | std::min<quint32>(types, 255);
        return compounds;
    }

    bool atComma()
    {
        if (m_pos < m_end && peek().is(Token::Comma)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool atEnd() const { return m_pos >= m_end; }

private:
    // Does not check the range; callers ask has() or compare m_pos with m_end first.
    const Token &peek(qsizetype ahead = 0) const { return m_tokens[m_pos + ahead]; }
    bool has(qsizetype ahead = 0) const { return m_pos + ahead < m_end; }

    bool skipSpace()
    {
        bool skipped = false;
        while (m_pos < m_end && peek().is(Token::Whitespace)) {
            ++m_pos;
            skipped = true;
        }
        return skipped;
    }

    // Reads a tag or star, then ids, classes, attributes and pseudos in whatever order they come.
    // White space is not skipped here, because it ends the compound. Returns false for a malformed
    // part and when nothing was read at all.
    bool compound(Selector::Compound &compound, quint32 &ids, quint32 &classes, quint32 &types)
    {
        bool any = false;
        if (has() && peek().is(Token::Ident)) {
            compound.tag = peek().value.toLower();
            ++types;
            ++m_pos;
            any = true;
        } else if (has() && peek().isDelim(u'*')) {
            compound.universal = true;
            ++m_pos;
            any = true;
        }
        if (has() && peek().isDelim(u'|'))
            return false; // namespaces are not read
        while (has()) {
            const Token &token = peek();
            if (token.is(Token::Hash)) {
                // The tokenizer also makes a hash of "#123", which is no id selector.
                if (token.value.isEmpty() || (token.value[0] >= u'0' && token.value[0] <= u'9'))
                    return false;
                // No element has two different ids, so "#a#b" never matches, yet both count
                // towards the specificity.
                if (!compound.id.isEmpty() && compound.id != token.value)
                    compound.neverMatches = true;
                compound.id = token.value;
                ++ids;
                ++m_pos;
            } else if (token.isDelim(u'.')) {
                // The name must touch the dot: in ". a" the next token is white space and the
                // selector is rejected.
                if (!has(1) || !peek(1).is(Token::Ident))
                    return false;
                compound.classes.append(peek(1).value);
                ++classes;
                m_pos += 2;
            } else if (token.is(Token::OpenBracket)) {
                if (!attribute(compound))
                    return false;
                ++classes;
            } else if (token.is(Token::Colon)) {
                if (!pseudo(compound, classes, types))
                    return false;
            } else {
                // Not an error yet: complex() decides whether this token is a combinator, a comma
                // or misplaced.
                break;
            }
            any = true;
        }
        return any;
    }

    // Starts on the opening bracket. The test is added only once the closing bracket has been
    // seen, so a failure leaves no half-read test behind.
    bool attribute(Selector::Compound &compound)
    {
        ++m_pos; // [
        skipSpace();
        if (!has() || !peek().is(Token::Ident))
            return false;
        Selector::AttributeTest test;
        test.name = peek().value.toLower();
        ++m_pos;
        skipSpace();
        if (!has())
            return false;
        if (peek().is(Token::CloseBracket)) {
            ++m_pos;
            compound.attributes.append(test);
            return true;
        }
        if (peek().isDelim(u'=')) {
            test.op = Selector::AttributeTest::Equals;
            // Two-character operators arrive as two delims, "~" then "=". With a space between
            // them the second is a white space token, and the selector is rejected.
            ++m_pos;
        } else if (peek().is(Token::Delim) && has(1) && peek(1).isDelim(u'=')) {
            const QChar c = peek().value[0];
            if (c == u'~')
                test.op = Selector::AttributeTest::Includes;
            else if (c == u'|')
                test.op = Selector::AttributeTest::DashMatch;
            else if (c == u'^')
                test.op = Selector::AttributeTest::Prefix;
            else if (c == u'$')
                test.op = Selector::AttributeTest::Suffix;
            else if (c == u'*')
                test.op = Selector::AttributeTest::Substring;
            else
                return false;
            m_pos += 2;
        } else {
            return false;
        }
        skipSpace();
        // Only an identifier or a complete string will do, so "[a=1]" and a string cut off by the
        // end of the text are both rejected.
        if (!has() || !(peek().is(Token::Ident) || peek().is(Token::String)) || peek().isFragile())
            return false;
        test.value = peek().value;
        ++m_pos;
        skipSpace();
        // isIdent() ignores case, so "I" and "S" work as well. No space is needed after a quoted
        // value: [a="b"i] is read too.
        if (has() && (peek().isIdent(u"i") || peek().isIdent(u"s"))) {
            test.caseInsensitive = peek().isIdent(u"i");
            ++m_pos;
            skipSpace();
        }
        if (!has() || !peek().is(Token::CloseBracket))
            return false;
        ++m_pos;
        compound.attributes.append(test);
        return true;
    }

    bool pseudo(Selector::Compound &compound, quint32 &classes, quint32 &types)
    {
        const qsizetype start = m_pos;
        ++m_pos; // :
        bool element = false;
        if (has() && peek().is(Token::Colon)) {
            element = true;
            ++m_pos;
        }
        if (!has())
            return false;
        const Token &name = peek();
        if (name.is(Token::Ident)) {
            ++m_pos;
            // These four may be written with a single colon and are still pseudo-elements, so they
            // count as types rather than classes.
            const bool legacyElement = name.isIdent(u"before") || name.isIdent(u"after")
                || name.isIdent(u"first-line") || name.isIdent(u"first-letter");
            if (element || legacyElement) {
                ++types;
                // Selectors are tested against elements only, and a pseudo-element is not one.
                compound.neverMatches = true;
            } else {
                ++classes;
                if (name.isIdent(u"link") || name.isIdent(u"any-link")
                    || name.isIdent(u"-webkit-any-link"))
                    compound.anyLink = true;
                else if (name.isIdent(u"first-child"))
                    compound.firstChild = true;
                else if (name.isIdent(u"last-child"))
                    compound.lastChild = true;
                else
                    compound.neverMatches = true;
            }
        } else if (name.is(Token::Function)) {
            // Skip the arguments, brackets balanced.
            ++m_pos;
            // The function token already includes its opening bracket, so the depth starts at 1.
            // For ":not(:nth-child(2))" it goes 1, 2, 1, 0.
            int depth = 1;
            while (has() && depth > 0) {
                const Token &t = peek();
                if (t.is(Token::Function) || t.is(Token::OpenParen) || t.is(Token::OpenBracket))
                    ++depth;
                else if (t.is(Token::CloseParen) || t.is(Token::CloseBracket))
                    --depth;
                else if (t.is(Token::OpenBrace) || t.is(Token::CloseBrace) || t.isFragile())
                    return false;
                ++m_pos;
            }
            // The range ended inside the arguments, so the brackets never closed.
            if (depth > 0)
                return false;
            element ? ++types : ++classes;
            compound.neverMatches = true;
        } else {
            return false;
        }
        // The source is kept from the first colon on, as neither names nor arguments are stored in
        // any other form; text() depends on it. Several pseudos are joined in the order written.
        compound.pseudoText += normalizedText(m_text, m_tokens, start, m_pos);
        return true;
    }

    QStringView m_text;
    const QList<Token> &m_tokens;
    qsizetype m_pos;
    qsizetype m_end;
};

// Writes the parts in a fixed order rather than as typed, so ".b#a" comes out as "#a.b".
QString selCompoundText(const Selector::Compound &compound)
{
    QString text;
    if (!compound.tag.isEmpty())
        text += serializeIdentifier(compound.tag);
    else if (compound.universal)
        text += u'*';
    if (!compound.id.isEmpty())
        text += u'#' + serializeIdentifier(compound.id);
    for (const QString &name : compound.classes)
        text += u'.' + serializeIdentifier(name);
    for (const Selector::AttributeTest &test : compound.attributes) {
        text += u'[' + serializeIdentifier(test.name);
        // Indexed by the operator's enum value, so the entries must keep the order of the
        // enumerators.
        static const char16_t *const operators[] = { u"", u"=", u"~=", u"|=", u"^=", u"$=", u"*=" };
        if (test.op != Selector::AttributeTest::Exists) {
            text += QString::fromUtf16(operators[test.op]) + serializeString(test.value);
            if (test.caseInsensitive)
                text += u" i"_s;
        }
        text += u']';
    }
    text += compound.pseudoText;
    if (text.isEmpty())
        text = u"*"_s;
    return text;
}

} // namespace

// The token list may go when this returns, because selectors hold their own strings.
std::optional<QList<Selector>> Selector::parseList(QStringView text)
{
    const QList<Token> tokens = tokenize(text);
    return parseList(text, tokens, 0, tokens.size());
}

// For callers that have already tokenized a larger text. The range holds token indexes, and text
// must be the source those tokens were made from, since pseudo text is cut out of it.
std::optional<QList<Selector>> Selector::parseList(QStringView text, const QList<Token> &tokens,
                                                   qsizetype from, qsizetype to)
{
    QList<Selector> selectors;
    SelParser parser(text, tokens, from, to);
    while (true) {
        Selector selector;
        auto compounds = parser.complex(selector.m_specificity);
        // One bad selector discards those already read; there is no partial result.
        if (!compounds)
            return std::nullopt;
        selector.m_compounds = *compounds;
        selectors.append(selector);
        if (parser.atEnd())
            break;
        if (!parser.atComma())
            return std::nullopt;
    }
    return selectors;
}

bool Selector::matches(const DOM::Element &element) const
{
    if (m_compounds.isEmpty())
        return false;
    // Each call has a fresh matcher, so remembered failures cannot go stale when the document
    // changes between calls.
    return SelMatcher(m_compounds).match(m_compounds.size() - 1, &element);
}

// Each combinator is written before its own compound with fixed spacing, so "a>b" becomes "a > b".
QString Selector::text() const
{
    QString text;
    for (const Compound &compound : m_compounds) {
        switch (compound.combinator) {
        case Compound::None:
            break;
        case Compound::Descendant:
            text += u' ';
            break;
        case Compound::Child:
            text += u" > "_s;
            break;
        case Compound::Adjacent:
            text += u" + "_s;
            break;
        case Compound::Sibling:
            text += u" ~ "_s;
            break;
        }
        text += selCompoundText(compound);
    }
    return text;
}

} // namespace Platform::CSS
