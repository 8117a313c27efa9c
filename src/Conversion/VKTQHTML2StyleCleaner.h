#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace Platform::CSS {
class StyleDeclaration;
}
namespace Platform::DOM {
class Element;
class Node;
} // namespace Platform::DOM

/*!
    \brief Removes the CSS properties QHTML2 forbids — those that set how an element is
    displayed or where it is placed: "display", "position", "left", "right", "top", "bottom",
    "z-index", compared exactly as written — from inline styles, from the style sheets of the
    document head and from any declaration block; and any other properties, given by name,
    from an element.

    The computed-style restore of the conversion never copies a property `isIllegal` names.
    In the head's STYLE elements a font family written as the quoted name "inherit" (as some
    exporters write it) becomes the family "vkt_invalidFont", which matches no font; inline
    styles keep it.

    \note Thread: any; the list of names is built once, race-free.
*/
class VKTQHTML2StyleCleaner
{
public:
    // The seven forbidden names, lower case.
    static const QList<QString> &illegalCSSProperties();
    static bool isIllegal(QStringView propertyName);

    // When the block holds a property, removes every named one (absent names do no harm).
    static void
    removeCSSPropertiesFromStyleDeclaration(const QList<QString> &names,
                                            Platform::CSS::StyleDeclaration &declaration);
    static void
    removeIllegalCSSPropertiesFromStyleDeclaration(Platform::CSS::StyleDeclaration &declaration);

    // For an element with attributes: removes the names from its inline style, and the
    // "style" attribute altogether when no property is left. Other nodes are left alone.
    static void removeCSSPropertiesFromNode(const QList<QString> &names, Platform::DOM::Node *node);
    static void removeIllegalCSSPropertiesFromNode(Platform::DOM::Node *node);

    // For a STYLE element whose CSS sheet has a rule: its text becomes the style rules, in
    // order, without the forbidden properties, each as CSS writes it, joined by single spaces;
    // other rules (media, font-face, import, page) are dropped.
    static void removeIllegalCSSPropertiesFromStyleElement(Platform::DOM::Element *style);
    // For a HEAD element: every STYLE element in it, in order, first gets `font-family:"inherit"`
    // (with or without its semicolon) replaced by "font-family:vkt_invalidFont" in its text,
    // then is cleaned as above.
    static void removeIllegalCSSPropertiesFromDocumentHead(Platform::DOM::Element *head);
};
