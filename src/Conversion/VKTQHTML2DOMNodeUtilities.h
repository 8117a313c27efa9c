#pragma once

#include "Positions/VKTEncodedDOMRange.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <cstdint>

class VKTQHTML2ConverterContext;

namespace Platform::CSS {
class StyleEngine;
}
namespace Platform::DOM {
class Document;
class Element;
class Node;
class Text;
} // namespace Platform::DOM

/*!
    \brief What the converter's passes ask of a node of the tree they rebuild: its kind, the
    parents it may stand under (the element tables of VKTQHTML2NodesCollections), its place
    among its siblings, the capture and restore of its computed style across a move, and the two
    white-space tests.

    Names are compared as the lower-cased node name. Kind predicates answer false for no node.
    A saved style is the list of every computed property (Platform::CSS::ComputedStyle's
    recorded list) with its value, taken from the style engine given (the context's, in a
    conversion). A node without a parent has the child index -1 and no legal parent to find.
    Preconditions are hard assertions (Platform::InternalInconsistency) with the messages
    "Expected element", "Element must be a DOM element." and "Expected type of node".

    \note Thread: any; the tree and the engine are the caller's.
*/
namespace VKTQHTML2DOMNode {

/*!
    \brief Child indexes of a walk, each parent's children counted once: the positions of a
    parent's children are taken in one sweep the first time one of them is asked for, and
    answered from there until the document changes (its generation), when every parent is swept
    again on demand. A walk that records the place of many children of one wide parent stays
    linear. The children of a parent outside the document (a subtree taken out, or not yet put
    in) are counted on each call: their moves leave the generation as it was.
*/
class ChildIndexCache
{
public:
    // The node's index among its parent's children; -1 without a parent.
    std::int64_t indexOf(const Platform::DOM::Node *node);

private:
    quint64 m_generation = 0;
    const Platform::DOM::Document *m_document = nullptr;
    QSet<const Platform::DOM::Node *> m_sweptParents;
    QHash<const Platform::DOM::Node *, std::int64_t> m_indexes;
};

using SavedStyle = QList<QPair<QString, QString>>;

// Kinds.
bool isElement(const Platform::DOM::Node *node);
bool isTextNode(const Platform::DOM::Node *node);
bool isBodyElement(const Platform::DOM::Node *node);
bool isBreakElement(const Platform::DOM::Node *node);
bool isParagraphElement(const Platform::DOM::Node *node);
bool isDivElement(const Platform::DOM::Node *node);
bool isHeadingElement(const Platform::DOM::Node *node); // h1–h6
bool isAnchorElement(const Platform::DOM::Node *node);
bool isUListElement(const Platform::DOM::Node *node);
bool isOListElement(const Platform::DOM::Node *node);
bool isListElement(const Platform::DOM::Node *node);
bool isListItemElement(const Platform::DOM::Node *node);
bool isTableElement(const Platform::DOM::Node *node);
bool isTableRowElement(const Platform::DOM::Node *node);
bool isTableCellElement(const Platform::DOM::Node *node); // td, th
bool isTableSectionElement(const Platform::DOM::Node *node); // thead, tbody, tfoot
bool isHorizontalRuleElement(const Platform::DOM::Node *node);
bool isStyleElement(const Platform::DOM::Node *node);
bool isFontElement(const Platform::DOM::Node *node);
bool isImageElement(const Platform::DOM::Node *node);
// The s element only (strike and del are not).
bool isStrikethroughElement(const Platform::DOM::Node *node);
bool isSpanElement(const Platform::DOM::Node *node);
bool isTableColumnGroupElement(const Platform::DOM::Node *node);
bool isTableColumnElement(const Platform::DOM::Node *node);
bool isBlockElement(const Platform::DOM::Node *node);
bool isNormalInlineElement(const Platform::DOM::Node *node);
bool isInlineElement(const Platform::DOM::Node *node);
// A comment, or any node whose name is not a legal one: text nodes too (callers test for text
// first).
bool isIllegal(const Platform::DOM::Node *node);
// At least two children, among them an element and a text node.
bool hasMixedContent(const Platform::DOM::Node *node);
// The computed top and bottom margins, read as numbers, add up to exactly 0 (only the sum).
bool hasZeroMargin(const Platform::DOM::Node *node, Platform::CSS::StyleEngine &engine);

// Legal parents: the names a parent of the node may have (the first rule that holds decides;
// anything the tables do not place, the body and html included, takes the inline parents).
const QSet<QString> &possibleParents(const Platform::DOM::Node *node);
bool hasLegalParent(const Platform::DOM::Node *node);
// The first ancestor that is the body or has a possible parent's name; none when there is none.
Platform::DOM::Node *findParent(const Platform::DOM::Node *node);

// Position and structure.
// The node's index among its parent's children, searched from \a start; -1 when it is not
// found or \a start is at or past the end.
std::int64_t childIndex(const Platform::DOM::Node *node, std::int64_t start = 0);
// The same through a cache (a pass that records many places).
std::int64_t childIndex(const Platform::DOM::Node *node, ChildIndexCache &cache,
                        std::int64_t start = 0);
// Inserts \a newChild into \a parent before \a refChild's next sibling, or appends it when
// there is none (\a refChild is not checked to be a child of \a parent).
void insertAfter(Platform::DOM::Node *parent, Platform::DOM::Node *newChild,
                 Platform::DOM::Node *refChild);
// The first child whose name is \a name in upper case.
Platform::DOM::Node *findChild(const Platform::DOM::Node *node, const QString &name);
// Removes the children from the last to the first.
void removeAllChildren(Platform::DOM::Node *node);
// The element as one child of its parent element: {parent id, VKTNoTextNode, index} to
// {parent id, VKTNoTextNode, index + 1}.
VKTEncodedDOMRange encodedDOMRange(const Platform::DOM::Element *element);
VKTEncodedDOMRange encodedDOMRange(const Platform::DOM::Element *element, ChildIndexCache &cache);
// The same for an element whose child index the caller knows.
VKTEncodedDOMRange encodedDOMRangeOfChild(const Platform::DOM::Element *element,
                                          std::int64_t index);

// Text moved next to other text must stay composed (NFC): every two text nodes side by side in
// \a root whose joined text is not composed (a combining mark that met its letter) become one
// text node in composed form. After a pass that unwrapped, moved or removed elements; linear in
// the size of the tree.
void composeAdjacentTextNodes(Platform::DOM::Node *root);

// Styles.
// The computed style of an element, or of a text node's parent element.
SavedStyle cloneComputedStyles(const Platform::DOM::Node *node, Platform::CSS::StyleEngine &engine);
// Restores \a saved after a move: every legal property (VKTQHTML2StyleCleaner) whose saved value
// is not empty and whose current value is empty or differs goes into the inline style. A text
// node (only with a context) gets, for the first such property, a new span of the context's in
// its place that holds it and carries the properties.
void ensureComputedStyles(Platform::DOM::Node *node, const SavedStyle &saved,
                          VKTQHTML2ConverterContext *context);
void ensureComputedStyles(Platform::DOM::Element *element, const SavedStyle &saved,
                          Platform::CSS::StyleEngine &engine);
// Keeps the element's text alignment across a move: its inline "text-align" is set from the
// earlier computed value and writing direction ("start"/"end" resolved for "ltr" and "rtl") when
// its computed value differs from the earlier one.
void ensureTextAlignment(Platform::DOM::Element *element, const QString &previousTextAlignment,
                         const QString &previousDirection, Platform::CSS::StyleEngine &engine);

// White space (an element, or a text node's parent element).
// Its class list, split at single spaces, holds "pre-ws".
bool isPreWS(const Platform::DOM::Node *node);
// The body answers the context's qhtml1IsPreWrapped; other elements whether their computed
// "white-space" is "pre-wrap".
bool isPreWrapInContext(const Platform::DOM::Node *node, VKTQHTML2ConverterContext &context);

} // namespace VKTQHTML2DOMNode
