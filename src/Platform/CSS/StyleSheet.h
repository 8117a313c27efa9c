#pragma once

#include "Platform/CSS/Selector.h"
#include "Platform/CSS/StyleDeclaration.h"

#include <QList>
#include <QString>

namespace Platform::DOM {
class Element;
}

namespace Platform::CSS {

/*!
    \brief One rule of a style sheet: a style rule (type 1) with its selectors and declaration
    block, or any other rule (an at-rule: media, font-face, import, page, …) kept as written.
*/
class StyleRule
{
public:
    enum Type : unsigned short { OtherRule = 0, StyleRuleType = 1 };

    Type type() const { return m_type; }
    // The at-rule's name in lower case ("media"), empty for a style rule.
    const QString &atRuleName() const { return m_atRuleName; }
    // The selectors as CSSOM writes them, joined by ", ".
    QString selectorText() const;
    const QList<Selector> &selectors() const { return m_selectors; }
    StyleDeclaration &style() { return m_style; }
    const StyleDeclaration &style() const { return m_style; }
    // "selector { declarations }" ("selector { }" when empty); an other rule's text with
    // comments removed and white space made single spaces.
    QString cssText() const;

private:
    friend class StyleSheet;
    Type m_type = OtherRule;
    QString m_atRuleName;
    QList<Selector> m_selectors;
    StyleDeclaration m_style;
    QString m_otherText;
};

/*!
    \brief A style sheet parsed as CSS Syntax Level 3 parses one (§5.3.3 "parse a stylesheet"):
    rules in order; a style rule whose selector list cannot be read is dropped, as is a rule cut
    off before its block; an unclosed block ends at the end of the text. Linear in the text.
*/
class StyleSheet
{
public:
    static StyleSheet parse(QStringView text);
    // The sheet of a STYLE element: its text content parsed.
    static StyleSheet ofStyleElement(const DOM::Element &style);

    const QList<StyleRule> &rules() const { return m_rules; }
    QList<StyleRule> &rules() { return m_rules; }
    // The rules' texts joined by single spaces.
    QString cssText() const;

private:
    QList<StyleRule> m_rules;
};

} // namespace Platform::CSS
