/*
 * Strips the forbidden properties by parsing CSS, removing names and writing the result back.
 * Every removal ends in removeCSSPropertiesFromStyleDeclaration: the node path runs it on one
 * inline style, the head path on each style rule of a sheet. The head path edits the raw sheet
 * text first and parses it afterwards. Apart from the shared list of names, no state is kept
 * between calls.
 */
#include "Conversion/VKTQHTML2StyleCleaner.h"

#include "Platform/CSS/StyleDeclaration.h"
#include "Platform/CSS/StyleSheet.h"
#include "Platform/DOM/HTMLElements.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"

using namespace Qt::StringLiterals;

namespace {

// A STYLE element has a CSS sheet unless its "type" names another language.
bool hasCSSStyleSheet(const Platform::DOM::Element &style)
{
    if (!style.hasHTMLName(u"style"))
        return false;
    const QString type = style.attribute(u"type"_s).trimmed();
    // A missing or blank type counts as CSS. The whole value is compared, so "text/css;
    // charset=utf-8" does not count.
    return type.isEmpty() || type.compare(u"text/css", Qt::CaseInsensitive) == 0;
}

} // namespace

const QList<QString> &VKTQHTML2StyleCleaner::illegalCSSProperties()
{
    static const QList<QString> names = { u"display"_s, u"position"_s, u"left"_s,   u"right"_s,
                                          u"top"_s,     u"bottom"_s,   u"z-index"_s };
    return names;
}

bool VKTQHTML2StyleCleaner::isIllegal(QStringView propertyName)
{
    // Whole names are compared, so "left" is illegal while "margin-left" is not.
    return illegalCSSProperties().contains(propertyName);
}

void VKTQHTML2StyleCleaner::removeCSSPropertiesFromStyleDeclaration(
    const QList<QString> &names, Platform::CSS::StyleDeclaration &declaration)
{
    if (declaration.isEmpty())
        return;
    for (const QString &name : names)
        declaration.removeProperty(name);
}

void VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromStyleDeclaration(
    Platform::CSS::StyleDeclaration &declaration)
{
    removeCSSPropertiesFromStyleDeclaration(illegalCSSProperties(), declaration);
}

void VKTQHTML2StyleCleaner::removeCSSPropertiesFromNode(const QList<QString> &names,
                                                        Platform::DOM::Node *node)
{
    Platform::DOM::Element *element = node ? node->asElement() : nullptr;
    if (!element || element->attributes().isEmpty())
        return;
    Platform::CSS::StyleDeclaration style = Platform::CSS::StyleDeclaration::ofElement(*element);
    // The count shows whether a removal took place: "left:0;color:red" drops from 2 to 1 and is
    // written back. With an equal count the attribute keeps its text exactly as written. A style
    // that held no property to begin with also loses its attribute.
    const qsizetype before = style.length();
    removeCSSPropertiesFromStyleDeclaration(names, style);
    if (style.isEmpty())
        element->removeAttribute(u"style"_s);
    else if (style.length() != before)
        style.writeTo(*element);
}

void VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromNode(Platform::DOM::Node *node)
{
    removeCSSPropertiesFromNode(illegalCSSProperties(), node);
}

void VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromStyleElement(
    Platform::DOM::Element *style)
{
    if (!style || !hasCSSStyleSheet(*style))
        return;
    Platform::CSS::StyleSheet sheet = Platform::CSS::StyleSheet::ofStyleElement(*style);
    if (sheet.rules().isEmpty())
        return;
    QStringList texts;
    for (Platform::CSS::StyleRule &rule : sheet.rules()) {
        if (rule.type() != Platform::CSS::StyleRule::StyleRuleType)
            continue;
        // Edits the rule inside the sheet, so the cssText() taken next already lacks the
        // properties.
        removeIllegalCSSPropertiesFromStyleDeclaration(rule.style());
        texts.append(rule.cssText());
    }
    Platform::DOM::HTMLElements::setRawTextInnerHTML(*style, texts.join(u' '));
}

void VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromDocumentHead(Platform::DOM::Element *head)
{
    if (!head || !head->hasHTMLName(u"head"))
        return;
    for (Platform::DOM::Element *style : head->getElementsByTagName(u"STYLE"_s)) {
        if (!style->hasHTMLName(u"style"))
            continue;
        QString text = Platform::DOM::HTMLSerializer::innerHTML(style);
        // The match is literal, spacing and case included, so it has to run on the author's text,
        // before the cleaning below rewrites it. It also reaches STYLE elements of another type,
        // which the cleaning then leaves alone.
        text.replace(u"font-family:\"inherit\";"_s, u"font-family:vkt_invalidFont;"_s);
        text.replace(u"font-family:\"inherit\""_s, u"font-family:vkt_invalidFont"_s);
        Platform::DOM::HTMLElements::setRawTextInnerHTML(*style, text);
        removeIllegalCSSPropertiesFromStyleElement(style);
    }
}
