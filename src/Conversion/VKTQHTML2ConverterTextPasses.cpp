/*
 * Reworks the text and inline elements of a converted document's body in separate passes:
 * combining marks join the text beside them, line breaks in text become BRs or spaces, FONT and S
 * elements become spans, white space collapses, and named anchors give way with their links
 * redirected. Each pass enters through performWithContext, walks the body and succeeds even when
 * there is none. The context supplies the document, the style engine and new nodes, and collects
 * the change flags. The white-space and anchor passes also keep lists of node pointers as members;
 * these are cleared as a pass starts, so that nothing from an earlier document is touched.
 */
#include "Conversion/VKTQHTML2ConverterTextPasses.h"

#include "Conversion/VKTQHTML2ConverterInputPasses.h"
#include "Conversion/VKTQHTML2DOMNodeUtilities.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Platform/CSS/StyleDeclaration.h"
#include "Platform/CSS/StyleEngine.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/DOM/NodeFilter.h"
#include "Platform/DOM/NodeIterator.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Normalization.h"
#include "Positions/DOMElement+VKTDeepestElementChild.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/DOMElement+VKTSameLine.h"
#include "Positions/DOMElement+VKTSingleDescendant.h"
#include "Positions/DOMNode+VKTBlockAncestor.h"

#include <QHash>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace DOMNode = VKTQHTML2DOMNode;

namespace {

bool textPassesIsLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    // U+000A to U+000D are line feed, vertical tab, form feed and carriage return; U+0085 is next
    // line, U+2028 and U+2029 are the line and paragraph separators.
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

bool textPassesIsWhiteSpace(QChar c)
{
    // The lookup takes one UTF-16 unit at a time, so a character outside the BMP is tested as two
    // surrogate halves and not as one code point.
    return VKTAdditions::vkt_breakingWhitespaceAndNewlineExtendedCharacterSet().contains(
        char32_t(c.unicode()));
}

bool textPassesEndsWithWhitespace(const QString &text)
{
    // Empty text does not end in white space; the test also keeps back() from being called on an
    // empty string, which Qt does not allow.
    return !text.isEmpty() && textPassesIsWhiteSpace(text.back());
}

bool textPassesIsOnlyWhiteSpace(const QString &text)
{
    // Empty text passes as white space, which lets the look-ahead in handleInlineNodes step over
    // empty nodes as it does over blank ones.
    for (QChar c : text) {
        if (!textPassesIsWhiteSpace(c))
            return false;
    }
    return true;
}

// The walk the font and s passes share: nested matches first, then each matching child of the
// element becomes a span in its place.
template<typename Matches, typename Decorate>
void textPassesReplaceElements(Element *element, VKTQHTML2ConverterContext &context,
                               const Matches &matches, const Decorate &decorate)
{
    for (Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            textPassesReplaceElements(child->asElement(), context, matches, decorate);
    }
    Node *child = element->firstChild();
    while (child) {
        // Taken before the replacement, because a replaced child leaves the tree and its
        // nextSibling() would then lead nowhere.
        Node *next = child->nextSibling();
        if (matches(child)) {
            Element *replaced = child->asElement();
            // The styles are read while the element still stands in the document with its parents,
            // as the computed values depend on that place.
            const DOMNode::SavedStyle saved
                = DOMNode::cloneComputedStyles(replaced, context.styleEngine());
            Element *span = context.createElement(u"span"_s);
            DOMNode::ensureComputedStyles(span, saved, context.styleEngine());
            // Runs while the replaced element is still in the tree and still has its children, so
            // a decorator can read its attributes and computed style.
            decorate(span, replaced);
            // The span stands in the document before the children move into it, so that they
            // move within the document (a subtree leaving it and coming back costs its size:
            // nested fonts would cost the square of their depth).
            element->insertBefore(span, replaced);
            // Children move from the last to the first, each in front of those already moved,
            // which keeps their order: of a, b, c the span holds first c, then b c, then a b c.
            while (Node *last = replaced->lastChild())
                span->insertBefore(last, span->firstChild());
            element->removeChild(replaced);
        }
        child = next;
    }
}

// The replaced element's id goes to the span; one that reads as no element keeps the span's
// own new id (an id of 4294967295 would name no element).
void textPassesTakeIdentifier(Element *span, const Element *replaced)
{
    const VKTElementID identifier = VKTIdentifier::vkt_identifier(replaced);
    if (identifier != VKTElementID_NotFound)
        VKTIdentifier::setVkt_identifier(span, identifier);
}

} // namespace

// --- Combining characters ---------------------------------------------------------------------

bool VKTQHTML2ConverterCombiningCharactersPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    if (Element *body = context.DOMDocument()->body())
        handleElement(body, context);
    return true;
}

// Works from the inside out, so an inner element has settled its text before the outer one reads
// textContent(). Returns true only when characters moved from this element to its neighbour. With
// "e" before a span holding U+0301 and "x", the neighbour ends as U+00E9 and the span as "x".
bool VKTQHTML2ConverterCombiningCharactersPass::handleElement(Element *element,
                                                              VKTQHTML2ConverterContext &context)
{
    for (Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            handleElement(child->asElement(), context);
    }
    if (!DOMNode::isInlineElement(element))
        return false;
    // An element without text gives nothing (and its neighbour need not be looked for: behind
    // a long row of empty elements that search is long).
    QString second = element->textContent();
    if (second.isEmpty())
        return false;
    // The direction decides which side is searched for the text that takes the marks: the previous
    // side for left-to-right, the next side for other values.
    const bool leftToRight
        = context.styleEngine().computedValue(*element, u"direction") == "ltr"_L1;
    Node *neighbour
        = leftToRight ? previousSiblingForElement(element) : nextSiblingForElement(element);
    if (!neighbour)
        return false;
    QString first = neighbour->textContent();
    // An empty neighbour has no character a mark could join. The helper changes both strings in
    // place, and nothing is written back to the tree unless it reports a move.
    if (first.isEmpty() || !VKTAdditions::vkt_moveCombiningCharactersToEndOfString(first, second))
        return false;
    // Form C joins the moved mark with its letter where a composed character exists. When the
    // neighbour is an element, setTextContent() replaces its children with a single text node.
    neighbour->setTextContent(Platform::normalizedString(first, Platform::NormalizationForm::C));
    // The element's text nodes become one: text that was composed node by node may not be so
    // as a whole (a letter in one node, its mark in the next).
    if (!Platform::isNormalized(second, Platform::NormalizationForm::C))
        second = Platform::normalizedString(second, Platform::NormalizationForm::C);
    element->setTextContent(second);
    context.setDomChanged(true);
    return true;
}

// Text directly before the element wins. Otherwise the search goes back through the element
// siblings on the same line and takes the deepest last non-empty element of the first one that has
// it. Returns null when the line offers neither.
Node *VKTQHTML2ConverterCombiningCharactersPass::previousSiblingForElement(Element *element)
{
    if (Node *previous = element->previousSibling(); previous && previous->isText())
        return previous;
    Element *candidate = VKTSameLine::vkt_previousElementSiblingOnSameLine(element);
    if (!candidate)
        return nullptr;
    Node *answer = VKTDeepestElementChild::vkt_deepestLastNonEmptyElementChild(candidate);
    while (!answer && candidate) {
        if (Node *previous = candidate->previousSibling(); previous && previous->isText())
            return previous;
        candidate = VKTSameLine::vkt_previousElementSiblingOnSameLine(candidate);
        answer = candidate ? VKTDeepestElementChild::vkt_deepestLastNonEmptyElementChild(candidate)
                           : nullptr;
    }
    return answer;
}

// The mirror of previousSiblingForElement: it goes forward and takes the deepest first non-empty
// element, since that one's text is closest to the element on this side.
Node *VKTQHTML2ConverterCombiningCharactersPass::nextSiblingForElement(Element *element)
{
    if (Node *next = element->nextSibling(); next && next->isText())
        return next;
    Element *candidate = VKTSameLine::vkt_nextElementSiblingOnSameLine(element);
    if (!candidate)
        return nullptr;
    Node *answer = VKTDeepestElementChild::vkt_deepestFirstNonEmptyElementChild(candidate);
    while (!answer && candidate) {
        if (Node *next = candidate->nextSibling(); next && next->isText())
            return next;
        candidate = VKTSameLine::vkt_nextElementSiblingOnSameLine(candidate);
        answer = candidate ? VKTDeepestElementChild::vkt_deepestFirstNonEmptyElementChild(candidate)
                           : nullptr;
    }
    return answer;
}

// --- Line breaks ------------------------------------------------------------------------------

bool VKTQHTML2ConverterHandleTextLineBreaksPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    Document *document = context.DOMDocument();
    Element *body = document->body();
    if (!body)
        return true;
    // A DOM node iterator stays valid while nodes are inserted and removed around it, which
    // handleBreakInTextNode does to the very node it was given.
    const std::unique_ptr<NodeIterator> iterator
        = document->createNodeIterator(body, NodeFilter::ShowText);
    while (Node *node = iterator->nextNode())
        handleBreakInTextNode(node->asText(), context);
    return true;
}

// In pre-wrap text each break becomes a BR and the stretches between breaks become text nodes of
// their own: "a", two line feeds and "b" give the text "a", BR, BR and the text "b". In other text
// each break becomes one space.
bool VKTQHTML2ConverterHandleTextLineBreaksPass::handleBreakInTextNode(
    Text *text, VKTQHTML2ConverterContext &context)
{
    const QString data = text->data();
    // Text without breaks stays untouched. This also ends the work on the new text nodes, which
    // the iterator meets after the split.
    if (std::none_of(data.cbegin(), data.cend(), textPassesIsLineBreak))
        return false;
    const Element *parent = text->parentElement();
    const bool preWrapped
        = parent && context.styleEngine().computedValue(*parent, u"white-space") == "pre-wrap"_L1;
    if (!preWrapped) {
        QString rebuilt = data;
        // One character is exchanged for one, so the length stays the same and runs of spaces are
        // left as they are; the change flags are not set on this path.
        for (QChar &c : rebuilt) {
            if (textPassesIsLineBreak(c))
                c = u' ';
        }
        text->setTextContent(rebuilt);
        return false;
    }
    Node *container = text->parentNode();
    // New nodes are chained behind the original text: each goes after the one inserted before it,
    // which keeps them in reading order and ahead of whatever followed the text.
    Node *reference = text;
    qsizetype i = 0;
    while (i < data.size()) {
        if (textPassesIsLineBreak(data.at(i))) {
            Element *br = context.createElement(u"br"_s);
            DOMNode::insertAfter(container, br, reference);
            reference = br;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < data.size() && !textPassesIsLineBreak(data.at(end)))
            ++end;
        Text *run = context.createTextNode(data.mid(i, end - i));
        DOMNode::insertAfter(container, run, reference);
        reference = run;
        i = end;
    }
    // The original goes last because the first inserted node needs it as its reference point.
    container->removeChild(text);
    context.setWhitespaceChanged(true);
    context.setDomChanged(true);
    return false;
}

// --- Fonts and s elements ---------------------------------------------------------------------

bool VKTQHTML2ConverterReplaceFontElementsPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    Element *body = context.DOMDocument()->body();
    if (!body)
        return true;
    // Pairs each FONT attribute with the CSS property that carries its meaning on the span.
    static const QList<QPair<QString, QString>> attributes { { u"face"_s, u"font-family"_s },
                                                             { u"size"_s, u"font-size"_s },
                                                             { u"color"_s, u"color"_s } };
    textPassesReplaceElements(
        body, context, [](const Node *node) { return DOMNode::isFontElement(node); },
        [&context](Element *span, Element *font) {
            textPassesTakeIdentifier(span, font);
            const Platform::CSS::StyleDeclaration fontStyle
                = Platform::CSS::StyleDeclaration::ofElement(*font);
            Platform::CSS::StyleDeclaration spanStyle
                = Platform::CSS::StyleDeclaration::ofElement(*span);
            bool changed = false;
            for (const auto &[attribute, property] : attributes) {
                // An absent and an empty attribute read the same here, and neither adds a
                // declaration to the span.
                if (font->attribute(attribute).isEmpty())
                    continue;
                // The element's inline style is asked first and its computed value second. The
                // attribute's own text is not copied, as it need not be valid CSS: size="5" is no
                // font-size.
                QString value = fontStyle.getPropertyValue(property);
                if (value.isEmpty())
                    value = context.styleEngine().computedValue(*font, property);
                if (value.isEmpty())
                    continue;
                spanStyle.setProperty(property, value);
                changed = true;
            }
            // Written back only when a property was set, so a FONT without these attributes leaves
            // the span's style attribute as it stands.
            if (changed)
                spanStyle.writeTo(*span);
        });
    return true;
}

bool VKTQHTML2ConverterReplaceStrikethroughElementsPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    Element *body = context.DOMDocument()->body();
    if (!body)
        return true;
    textPassesReplaceElements(
        body, context, [](const Node *node) { return DOMNode::isStrikethroughElement(node); },
        [](Element *span, Element *strikethrough) {
            Platform::CSS::StyleDeclaration style
                = Platform::CSS::StyleDeclaration::ofElement(*span);
            // A plain span draws no line through its text, so the look the S element gave has to
            // be stated in the inline style. Starting from the span's present style keeps its
            // other declarations.
            style.setProperty(u"text-decoration", u"line-through");
            style.writeTo(*span);
            textPassesTakeIdentifier(span, strikethrough);
        });
    return true;
}

// --- White space ------------------------------------------------------------------------------

bool VKTQHTML2ConverterCondenseWhiteSpacesPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    m_inlineNodes.clear();
    m_nodesToRemove.clear();
    if (Element *body = context.DOMDocument()->body())
        handleElement(body, context);
    // Nodes leave the tree only after the whole walk, so the sibling links that handleElement
    // follows do not change beneath it.
    for (Node *node : std::as_const(m_nodesToRemove)) {
        if (Node *parent = node->parentNode())
            parent->removeChild(node);
    }
    m_nodesToRemove.clear();
    return true;
}

// Gathers the text, images, breaks and form controls of one run in document order, going on
// through inline elements so that blanks collapse across their borders. A block child ends the run
// before it, and the end of a non-inline element ends the run inside it. The list is a member
// because a run can begin in one call and end in another.
void VKTQHTML2ConverterCondenseWhiteSpacesPass::handleElement(Element *element,
                                                              VKTQHTML2ConverterContext &context)
{
    for (Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isText()) {
            m_inlineNodes.append(child);
            continue;
        }
        if (!child->isElement())
            continue;
        if (VKTQHTML2ConverterReplaceInputElementsPass::isFormControl(child)) {
            // Shown in the line as its text (the span that replaces it at the end): content of
            // the run like an image, so that the blanks around it stay; its own content is
            // that text, not the run's.
            m_inlineNodes.append(child);
            continue;
        }
        if (DOMNode::isImageElement(child) || DOMNode::isBreakElement(child))
            m_inlineNodes.append(child);
        else if (!DOMNode::isInlineElement(child) && !m_inlineNodes.isEmpty()) {
            // The run is settled before the block's own content is gathered; otherwise text before
            // the block and text within it would count as one line.
            handleInlineNodes(m_inlineNodes, context);
            m_inlineNodes.clear();
        }
        handleElement(child->asElement(), context);
    }
    // An inline element leaves its nodes in the list, since text after it still belongs to the
    // same run.
    if (!DOMNode::isInlineElement(element) && !m_inlineNodes.isEmpty()) {
        handleInlineNodes(m_inlineNodes, context);
        m_inlineNodes.clear();
    }
}

// Collapses white space over one run: leading blanks go, inner blanks become one space even across
// nodes, and blanks ending a longer text stay as one space only if content follows. The texts "a
// " and "  b" become "a " and "b". A text left empty is dropped from the list and queued for
// removal.
void VKTQHTML2ConverterCondenseWhiteSpacesPass::handleInlineNodes(
    QList<Node *> &nodes, VKTQHTML2ConverterContext &context)
{
    // Starts as true so that white space at the head of the run is treated as a repetition and
    // dropped.
    bool whitespaceBefore = true;
    // The content the latest look-ahead found (none: the run ends in white space); it holds
    // until the walk reaches it, as nothing ahead of the walk changes.
    bool lookedAhead = false;
    const Node *contentAhead = nullptr;
    qsizetype i = 0;
    while (i < nodes.size()) {
        Node *node = nodes.at(i);
        if (lookedAhead && node == contentAhead)
            lookedAhead = false;
        // Images, breaks and form controls count as content, so a blank after one of them is kept
        // as a space.
        if (!node->isText()) {
            whitespaceBefore = false;
            ++i;
            continue;
        }
        Text *text = node->asText();
        const QString data = text->data();
        // Preformatted text keeps its characters; only its last one matters, as it decides whether
        // a blank at the start of the next node is a repetition.
        if (DOMNode::isPreWS(text) || DOMNode::isPreWrapInContext(text, context)) {
            whitespaceBefore = textPassesEndsWithWhitespace(data);
            ++i;
            continue;
        }
        // A single character needs no rebuilding and no look-ahead: white space stays as one plain
        // space after content and is removed after other white space.
        if (data.size() == 1) {
            if (!textPassesIsWhiteSpace(data.at(0))) {
                whitespaceBefore = false;
            } else if (!whitespaceBefore) {
                if (data != " "_L1)
                    text->setData(u" "_s);
                whitespaceBefore = true;
            } else {
                removeNode(text);
                // The next node moves to position i, so the index must not advance here.
                // whitespaceBefore is already true and stays so.
                nodes.removeAt(i);
                context.setWhitespaceChanged(true);
                continue;
            }
            ++i;
            continue;
        }
        QString rebuilt;
        rebuilt.reserve(data.size());
        qsizetype at = 0;
        while (at < data.size()) {
            qsizetype end = at;
            if (!textPassesIsWhiteSpace(data.at(at))) {
                while (end < data.size() && !textPassesIsWhiteSpace(data.at(end)))
                    ++end;
                rebuilt += QStringView(data).sliced(at, end - at);
                whitespaceBefore = false;
                at = end;
                continue;
            }
            while (end < data.size() && textPassesIsWhiteSpace(data.at(end)))
                ++end;
            // Content later in the same text settles the question at once; the following nodes are
            // looked at only when the blanks reach the end of this text.
            bool contentFollows = end < data.size();
            if (!contentFollows) {
                // White space ending the text counts only when content follows in the run.
                if (!lookedAhead) {
                    contentAhead = nullptr;
                    for (qsizetype j = i + 1; j < nodes.size(); ++j) {
                        const Node *ahead = nodes.at(j);
                        // Blank and empty texts are passed over, as they could not justify keeping
                        // a space. The result is remembered, so a long row of blank nodes is
                        // searched once and not again for each of them.
                        if (ahead->isText() && textPassesIsOnlyWhiteSpace(ahead->asText()->data()))
                            continue;
                        contentAhead = ahead;
                        break;
                    }
                    lookedAhead = true;
                }
                contentFollows = contentAhead != nullptr;
            }
            if (contentFollows) {
                // The whole stretch gives one space, or none if the run already has white space
                // just before it.
                if (!whitespaceBefore)
                    rebuilt += u' ';
            }
            whitespaceBefore = true;
            at = end;
        }
        // The flags are raised only for a real difference, so text that is already condensed does
        // not count as a change.
        if (rebuilt != data) {
            text->setData(rebuilt);
            context.setWhitespaceChanged(true);
            context.setDomChanged(true);
        }
        if (rebuilt.isEmpty()) {
            removeNode(text);
            nodes.removeAt(i);
            continue;
        }
        ++i;
    }
}

void VKTQHTML2ConverterCondenseWhiteSpacesPass::removeNode(Node *node)
{
    if (m_nodesToRemove.isEmpty())
        m_nodesToRemove.reserve(10);
    m_nodesToRemove.append(node);
}

// --- Anchors ----------------------------------------------------------------------------------

bool VKTQHTML2ConverterRemoveAnchorsPass::performWithContext(VKTQHTML2ConverterContext &context,
                                                             Platform::Error *)
{
    Document *document = context.DOMDocument();
    Element *body = document->body();
    if (!body)
        return true;
    // The links by their target: the pass neither makes nor removes links, so redirecting
    // through this index reaches the links a walk of the body would.
    m_linksByTarget.clear();
    for (Node *node = body->nextInTree(body); node; node = node->nextInTree(body)) {
        if (DOMNode::isAnchorElement(node) && node->asElement()->hasAttribute(u"href"_s))
            m_linksByTarget[node->asElement()->attribute(u"href"_s)].append(node->asElement());
    }
    const std::unique_ptr<NodeIterator> iterator
        = document->createNodeIterator(body, NodeFilter::ShowElement);
    // The iterator returns its root first, and the body is not to be handled as an anchor.
    iterator->nextNode(); // the body
    while (Node *node = iterator->nextNode()) {
        if (DOMNode::isAnchorElement(node))
            removeAnchorElement(node->asElement(), context);
    }
    m_linksByTarget.clear();
    // Content that met text where an anchor gave way stays composed.
    DOMNode::composeAdjacentTextNodes(body);
    return true;
}

// An anchor with a non-empty href stays and loses only its name; another one is replaced by its
// children. Links to the name are redirected first: with name "top" and a next id of 5, "#top"
// becomes "#5". When no id is found they keep their target.
void VKTQHTML2ConverterRemoveAnchorsPass::removeAnchorElement(Element *anchor,
                                                              VKTQHTML2ConverterContext &context)
{
    const bool isLink = !anchor->attribute(u"href"_s).isEmpty();
    const QString name = anchor->attribute(u"name"_s);
    if (!name.isEmpty()) {
        // A link survives the pass, so its own id can serve as the target. The id of a plain
        // anchor disappears with it and is therefore not used.
        QString target = isLink ? anchor->attribute(u"id"_s) : QString();
        if (target.isEmpty())
            target = findNextIdentifierStartingWith(anchor, false);
        if (!target.isEmpty())
            exchangeLinkTarget(u"#%1"_s.arg(name), u"#%1"_s.arg(target), context);
    }
    if (isLink) {
        anchor->removeAttribute(u"name"_s);
        return;
    }
    // The children must move out first, or they would leave the document together with the anchor.
    context.transferChildren(anchor, anchor->parentNode());
    anchor->remove();
}

// Looks for an id near the node, in a fixed order: inside its children (unless skipped), in the
// following siblings, in the preceding ones from the nearest back, on the parent, and last on the
// parent's following siblings. The node's own id is not considered. Returns an empty string when
// there is none.
QString VKTQHTML2ConverterRemoveAnchorsPass::findNextIdentifierStartingWith(Node *node,
                                                                            bool skipChildren)
{
    if (!node)
        return {};
    if (!skipChildren) {
        for (Node *child = node->firstChild(); child; child = child->nextSibling()) {
            if (!child->isElement())
                continue;
            if (QString id = findNextIdentifierWithChild(child->asElement()); !id.isEmpty())
                return id;
        }
    }
    // Following siblings come before preceding ones, so an anchor between paragraphs with the ids
    // 1 and 2 resolves to 2.
    for (Node *sibling = node->nextSibling(); sibling; sibling = sibling->nextSibling()) {
        if (!sibling->isElement())
            continue;
        if (QString id = findNextIdentifierWithChild(sibling->asElement()); !id.isEmpty())
            return id;
    }
    for (Node *sibling = node->previousSibling(); sibling; sibling = sibling->previousSibling()) {
        if (!sibling->isElement())
            continue;
        if (QString id = findNextIdentifierWithChild(sibling->asElement()); !id.isEmpty())
            return id;
    }
    Node *parent = node->parentNode();
    if (parent && parent->isElement() && !parent->asElement()->attribute(u"id"_s).isEmpty()) {
        // When the node is the parent's single descendant, the parent's id is passed over and the
        // search goes on around the closest block, without its children, as these lead back to the
        // node.
        if (node->isElement()
            && VKTSingleDescendant::vkt_isSingleDescendantOfElement(node->asElement(),
                                                                    parent->asElement())) {
            Node *block = VKTBlockAncestor::vkt_closestBlockAncestor(node);
            // A block equal to the node would start the same search again without end, so that
            // case gives up with an empty string.
            return block && block != node ? findNextIdentifierStartingWith(block, true) : QString();
        }
        return parent->asElement()->attribute(u"id"_s);
    }
    if (parent) {
        // Here only the siblings' own ids count; ids deeper inside them are not searched.
        for (Node *sibling = parent->nextSibling(); sibling; sibling = sibling->nextSibling()) {
            if (sibling->isElement() && !sibling->asElement()->attribute(u"id"_s).isEmpty())
                return sibling->asElement()->attribute(u"id"_s);
        }
    }
    return {};
}

// The element's own id comes before those of its descendants, which are searched depth first, so
// the result is the first id in document order.
QString VKTQHTML2ConverterRemoveAnchorsPass::findNextIdentifierWithChild(const Element *element)
{
    if (QString id = element->attribute(u"id"_s); !id.isEmpty())
        return id;
    for (const Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (!child->isElement())
            continue;
        if (QString id = findNextIdentifierWithChild(child->asElement()); !id.isEmpty())
            return id;
    }
    return {};
}

void VKTQHTML2ConverterRemoveAnchorsPass::exchangeLinkTarget(const QString &oldTarget,
                                                             const QString &newTarget,
                                                             VKTQHTML2ConverterContext &)
{
    if (oldTarget == newTarget)
        return;
    // take() removes the entry and hands over the list, so adding to the index inside the loop
    // cannot disturb the list being walked.
    const QList<Element *> links = m_linksByTarget.take(oldTarget);
    for (Element *link : links) {
        // Only links still in the body and still pointing there (a redirected one is listed
        // under its new target).
        if (!link->isConnected() || link->attribute(u"href"_s) != oldTarget)
            continue;
        link->setAttribute(u"href"_s, newTarget);
        // Filed under the new target so that a later exchange of that target reaches this link
        // too.
        m_linksByTarget[newTarget].append(link);
    }
}
