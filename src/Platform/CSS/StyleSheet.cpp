/*
 * Reads CSS text into a flat list of rules and writes such rules back as text. The text is
 * tokenized once, and everything after that works on index ranges in the token list. Brackets are
 * matched to find where a prelude or block ends; the ranges then go to the selector and
 * declaration parsers, or for an at-rule to normalizedText. The tokens are read from front to
 * back, and what cannot be read is stepped over rather than reported.
 */
#include "Platform/CSS/StyleSheet.h"

#include "Platform/CSS/CSSTokenizer.h"
#include "Platform/DOM/Node.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace Platform::CSS {

namespace {

Token::Type sheetCloserOf(Token::Type opener)
{
    switch (opener) {
    case Token::OpenBrace:
        return Token::CloseBrace;
    case Token::OpenBracket:
        return Token::CloseBracket;
    // Takes in Function as well as OpenParen, since a function token such as "rgb(" carries its
    // own opening parenthesis.
    default:
        return Token::CloseParen;
    }
}

bool sheetOpens(const Token &token)
{
    return token.is(Token::OpenBrace) || token.is(Token::OpenBracket) || token.is(Token::OpenParen)
        || token.is(Token::Function);
}

// From just after an opening token, the index of its closing token (or the end).
qsizetype sheetBlockEnd(const QList<Token> &tokens, qsizetype from, Token::Type opener)
{
    // The closers still awaited, innermost last. Only the innermost is compared, so a stray closer
    // of another kind is passed over: in "( ] )" the "]" ends nothing.
    std::vector<Token::Type> closers { sheetCloserOf(opener) };
    qsizetype i = from;
    for (; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        if (token.type == closers.back()) {
            closers.pop_back();
            if (closers.empty())
                return i;
        } else if (sheetOpens(token)) {
            closers.push_back(sheetCloserOf(token.type));
        }
    }
    return i;
}

} // namespace

QString StyleRule::selectorText() const
{
    QStringList texts;
    for (const Selector &selector : m_selectors)
        texts.append(selector.text());
    return texts.join(u", "_s);
}

QString StyleRule::cssText() const
{
    if (m_type != StyleRuleType)
        return m_otherText;
    const QString declarations = m_style.cssText();
    return selectorText()
        + (declarations.isEmpty() ? u" { }"_s : u" { "_s + declarations + u" }"_s);
}

StyleSheet StyleSheet::parse(QStringView text)
{
    StyleSheet sheet;
    const QList<Token> tokens = tokenize(text);
    qsizetype i = 0;
    const qsizetype n = tokens.size();
    while (i < n) {
        const Token &token = tokens[i];
        if (token.is(Token::Whitespace) || token.is(Token::CDO) || token.is(Token::CDC)) {
            ++i;
            continue;
        }
        if (token.is(Token::AtKeyword)) {
            const qsizetype start = i;
            ++i;
            while (i < n && !tokens[i].is(Token::Semicolon) && !tokens[i].is(Token::OpenBrace)) {
                // A semicolon or brace inside brackets must not end the prelude. The index lands
                // on the group's closer, and the increment below steps past it.
                if (sheetOpens(tokens[i]))
                    i = sheetBlockEnd(tokens, i + 1, tokens[i].type);
                ++i;
            }
            if (i < n && tokens[i].is(Token::OpenBrace))
                i = sheetBlockEnd(tokens, i + 1, Token::OpenBrace);
            // The + 1 takes in the closing semicolon or brace. In a text that is cut off, i can
            // already be n or n + 1, hence the limit.
            const qsizetype end = std::min(i + 1, n);
            StyleRule rule;
            rule.m_atRuleName = token.value.toLower();
            rule.m_otherText = normalizedText(text, tokens, start, end);
            sheet.m_rules.append(rule);
            i = end;
            continue;
        }
        // A qualified rule: prelude up to a block.
        const qsizetype preludeStart = i;
        // Unlike in an at-rule, a semicolon does not stop this loop: "a; b { }" is one prelude.
        while (i < n && !tokens[i].is(Token::OpenBrace)) {
            if (sheetOpens(tokens[i]))
                i = sheetBlockEnd(tokens, i + 1, tokens[i].type);
            ++i;
        }
        if (i >= n)
            break; // cut off before its block
        const qsizetype preludeEnd = i;
        const qsizetype blockEnd = sheetBlockEnd(tokens, i + 1, Token::OpenBrace);
        auto selectors = Selector::parseList(text, tokens, preludeStart, preludeEnd);
        if (selectors) {
            StyleRule rule;
            rule.m_type = StyleRule::StyleRuleType;
            rule.m_selectors = *selectors;
            rule.m_style
                = StyleDeclaration::parseTokens(text, tokens, i + 1, std::min(blockEnd, n));
            sheet.m_rules.append(rule);
        }
        // Runs for a dropped rule too, so its declarations are not read as the next prelude.
        i = blockEnd + 1;
    }
    return sheet;
}

StyleSheet StyleSheet::ofStyleElement(const DOM::Element &style)
{
    return parse(style.textContent());
}

QString StyleSheet::cssText() const
{
    QStringList texts;
    for (const StyleRule &rule : m_rules)
        texts.append(rule.cssText());
    return texts.join(u' ');
}

} // namespace Platform::CSS
