/*
 * Tidies the converted document's body in four passes that change the tree in place. The two that
 * drop empty elements recurse through handleElement bottom-up, so a parent is judged after its
 * children. The white space pass iterates over text nodes and is the one that can fail. The
 * line-break pass finds runs of breaks that end a block, cuts the block with splitElement after
 * each break but the last, then drops the first break if content stood before it.
 */
#include "Conversion/VKTQHTML2ConverterEmptyElementPasses.h"

#include "Conversion/VKTQHTML2DOMNodeUtilities.h"
#include "Conversion/VKTQHTML2NodesCollections.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/CSS/StyleDeclaration.h"
#include "Platform/CSS/StyleEngine.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/DOM/NodeFilter.h"
#include "Platform/DOM/NodeIterator.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/DOMNode+VKTBlockAncestor.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace DOMNode = VKTQHTML2DOMNode;

namespace {

constexpr qint64 emptyInvalidTextCode = 153;

// Also true for an empty string, so an empty text node in a forbidden place is removed like white
// space. Whole code points are tested, not UTF-16 halves.
bool emptyIsBreakingWhiteSpaceOnly(const QString &text)
{
    const Platform::CharacterSet &space
        = VKTAdditions::vkt_breakingWhitespaceAndNewlineExtendedCharacterSet();
    for (char32_t c : text.toUcs4()) {
        if (!space.contains(c))
            return false;
    }
    return true;
}

bool emptyIsFormControl(const Node *node)
{
    // OPTION is listed because a SELECT's text stands inside its options, and the caller tests the
    // direct parent of the text.
    static const QSet<QString> names { u"input"_s, u"select"_s, u"option"_s, u"button"_s,
                                       u"textarea"_s };
    return node && node->isElement() && node->asElement()->isHTML()
        && names.contains(node->asElement()->localName());
}

} // namespace

bool VKTQHTML2ConverterRemoveEmptyInlineElementsPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    if (Element *body = context.DOMDocument()->body())
        handleElement(body, context);
    return true;
}

void VKTQHTML2ConverterRemoveEmptyInlineElementsPass::handleElement(
    Element *element, VKTQHTML2ConverterContext &context)
{
    // Children are finished before the loop below tests them: for B around an empty I, the call
    // for B removes I, and the caller then finds B empty and removes it. A call never removes its
    // own element, so the body stays.
    for (Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            handleElement(child->asElement(), context);
    }
    for (Node *child = element->firstChild(); child;) {
        Node *next = child->nextSibling();
        if (!child->hasChildNodes() && DOMNode::isNormalInlineElement(child)
            && VKTQHTML2NodesCollections::contains(VKTQHTML2NodesCollections::containingNodes(),
                                                   child))
            element->removeChild(child);
        child = next;
    }
}

bool VKTQHTML2ConverterRemoveEmptyParagraphsPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    if (Element *body = context.DOMDocument()->body())
        handleElement(body, context);
    return true;
}

void VKTQHTML2ConverterRemoveEmptyParagraphsPass::handleElement(Element *element,
                                                                VKTQHTML2ConverterContext &context)
{
    for (Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            handleElement(child->asElement(), context);
    }
    const auto appendBreak
        = [&context](Node *node) { node->appendChild(context.createElement(u"br"_s)); };
    for (Node *child = element->firstChild(); child;) {
        Node *next = child->nextSibling();
        if (!child->isElement()) {
            child = next;
            continue;
        }
        // Tables are tested before the child check, because a table with an empty TBODY does have
        // children. Other elements with children reach the empty branch and stay.
        if (DOMNode::isTableElement(child)) {
            bool holdsRows = false;
            for (const Node *section = child->firstChild(); section && !holdsRows;
                 section = section->nextSibling())
                holdsRows = DOMNode::isTableSectionElement(section) && section->hasChildNodes();
            if (!holdsRows)
                element->removeChild(child);
        } else if (child->hasChildNodes()) {
        } else if (DOMNode::isParagraphElement(child)) {
            // The child count is read live, after earlier removals. With two empty paragraphs as
            // the whole body, the first sees 2 and goes, the second sees 1 and gets a break, so
            // one empty line remains.
            const bool keepsLine = DOMNode::isPreWS(child)
                || DOMNode::isPreWrapInContext(child, context)
                || (DOMNode::isListItemElement(element)
                    && !DOMNode::hasZeroMargin(child, context.styleEngine()))
                || (DOMNode::isBodyElement(element) && element->childCount() == 1);
            if (keepsLine)
                appendBreak(child);
            else
                element->removeChild(child);
        } else if (DOMNode::isTableCellElement(child) || DOMNode::isListItemElement(child)) {
            appendBreak(child);
        } else if (DOMNode::isDivElement(child) || DOMNode::isHeadingElement(child)) {
            element->removeChild(child);
        }
        child = next;
    }
}

bool VKTQHTML2ConverterRemoveFormattingWhitespacePass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *error)
{
    Document *document = context.DOMDocument();
    Element *body = document->body();
    if (!body)
        return true;
    // Removing the current node inside the loop relies on the iterator adjusting to tree changes,
    // as a DOM NodeIterator does.
    const std::unique_ptr<NodeIterator> iterator
        = document->createNodeIterator(body, NodeFilter::ShowText);
    while (Node *node = iterator->nextNode()) {
        if (DOMNode::hasLegalParent(node))
            continue;
        Node *parent = node->parentNode();
        const QString &text = node->asText()->data();
        // Tested before the form control case, so blank text reaching this point goes even inside
        // a control; other text there stays.
        if (emptyIsBreakingWhiteSpaceOnly(text)) {
            parent->removeChild(node);
            context.setWhitespaceChanged(true);
            context.setDomChanged(true);
            continue;
        }
        if (emptyIsFormControl(parent))
            continue;
        const VKTElementID parentID = parent->isElement()
            ? VKTIdentifier::vkt_identifier(parent->asElement())
            : VKTElementID_NotFound;
        // The first offending node ends the pass. Blank nodes removed before it stay removed, so
        // the document may already be changed on failure.
        Platform::setError(
            error,
            Platform::Error::make(
                VKTErrorDomain, emptyInvalidTextCode,
                u"Invalid text node with text \"%1\" found in element with ID %2"_s.arg(text).arg(
                    parentID)));
        return false;
    }
    return true;
}

bool VKTQHTML2ConverterLastBreaksPass::performWithContext(VKTQHTML2ConverterContext &context,
                                                          Platform::Error *)
{
    // Fetched once, before any cut. Cuts move existing breaks and create none, so the list stays
    // complete while the tree changes.
    const QList<Element *> breaks = context.DOMDocument()->getElementsByTagName(u"br"_s);
    QSet<const Element *> grouped;
    for (Element *lineBreak : breaks) {
        if (grouped.contains(lineBreak))
            continue;
        grouped.insert(lineBreak);
        Node *block = VKTBlockAncestor::vkt_closestBlockAncestor(lineBreak);
        if (!block || !block->isElement())
            continue;
        // The content before the run: the nearest text, break or picture before it in the block.
        bool contentBefore = false;
        for (const Node *node = lineBreak->previousInTree(); node && node != block;
             node = node->previousInTree()) {
            if (node->isText() || DOMNode::isBreakElement(node) || DOMNode::isImageElement(node)) {
                contentBefore = true;
                break;
            }
        }
        // The run: the breaks that follow before any text, picture or block.
        QList<Element *> group { lineBreak };
        bool endsBlock = true;
        // The walk stays inside the block and ends with null. Any text node stops it, even a blank
        // one, and the run is then left alone.
        for (Node *node = lineBreak->nextInTree(block); node; node = node->nextInTree(block)) {
            if (DOMNode::isBreakElement(node)) {
                group.append(node->asElement());
                grouped.insert(node->asElement());
            } else if (node->isText() || DOMNode::isImageElement(node)
                       || DOMNode::isBlockElement(node)) {
                endsBlock = false;
                break;
            }
        }
        if (!endsBlock)
            continue;
        // A run of n breaks gets n - 1 cuts. Text and three breaks become three parts; once the
        // first break is dropped below, the text is followed by two empty lines.
        for (qsizetype i = 0; i + 1 < group.size(); ++i) {
            // Looked up anew for each break, because an earlier cut may have changed it: after a
            // DIV is cut, its second break stands in a new P, which the next cut divides.
            Node *itsBlock = VKTBlockAncestor::vkt_closestBlockAncestor(group[i]);
            if (!itsBlock || !itsBlock->isElement())
                continue;
            // The cut climbs from the break to the block. For P around a SPAN with two breaks, the
            // SPAN is divided after the first break, then the P after that SPAN part, giving two
            // paragraphs with a SPAN each.
            Node *below = group[i];
            for (Node *ancestor = below->parentNode(); ancestor && ancestor->isElement();
                 ancestor = ancestor->parentNode()) {
                const bool isLast = ancestor == itsBlock;
                Element *head = splitElement(ancestor->asElement(), below, isLast, context);
                if (isLast)
                    break;
                // The next level is cut after the part that holds the break.
                below = head;
                ancestor = head;
            }
        }
        // After content, the first break merely ended that line and shows no line of its own.
        // Without content before it, the break is itself an empty line and has to stay.
        if (contentBefore)
            removeLastBreakElement(group.first());
    }
    return true;
}

Element *VKTQHTML2ConverterLastBreaksPass::splitElement(Element *element, Node *child, bool isLast,
                                                        VKTQHTML2ConverterContext &context)
{
    TAVREL_ASSERT(child && child->parentNode() == element, u"Unexpected index"_s);
    if (element->lastChild() == child)
        return element;
    Node *parent = element->parentNode();
    TAVREL_ASSERT(parent && parent->isElement(), u"Expected parent element"_s);
    // Inline wrappers and paragraphs can stand beside a copy of themselves. Any other block, such
    // as a cell or the body, stays one element and is divided into paragraphs inside it.
    if (!isLast || DOMNode::isParagraphElement(element)) {
        // The element keeps what stands up to the child, and a shallow copy with a new id what
        // follows. A run of breaks is cut once for each break, so the copy is made the other
        // way round: a copy with the element's attributes and id takes what stands up to the
        // child, before it, and the element takes the new id. The text is the same, and each
        // cut moves only the part before the child, not the rest of the run again.
        Element *head = element->cloneNode(false)->asElement();
        // The new id first (it may renumber the body), then the two ids change places.
        context.assignNewIDToElement(head);
        const QString newID = head->attribute(u"id"_s);
        // With id 5 on the element and 9 newly assigned, the head ends with 5 and the element with
        // 9. Without an id on the element, the head has none either.
        if (element->hasAttribute(u"id"_s))
            head->setAttribute(u"id"_s, element->attribute(u"id"_s));
        else
            head->removeAttribute(u"id"_s);
        element->setAttribute(u"id"_s, newID);
        Node *first = element->firstChild();
        for (Node *before = first; before;) {
            Node *next = before->nextSibling();
            head->appendChild(before);
            if (before == child)
                break;
            before = next;
        }
        parent->insertBefore(head, element);
        context.setDomChanged(true);
        return head;
    }
    Element *newElement = context.createElement(u"p"_s);
    while (Node *after = child->nextSibling())
        newElement->appendChild(after);
    context.setDomChanged(true);
    // The block becomes two paragraphs: up to the child, and after it.
    Platform::CSS::StyleEngine &engine = context.styleEngine();
    const QString textAlign = engine.computedValue(*element, u"text-align");
    const QString direction = engine.computedValue(*element, u"direction");
    // The first paragraph takes the line that the child ends: what stands since the last block
    // before it. A block in it would nest in the paragraph, which a reading of the stored text
    // closes before the block (a cell's paragraph followed by breaks).
    Node *start = child;
    // For a cell with P, text, break, break, cut after the first break, the start moves back to
    // the text and stops at P. The cell ends as P, a paragraph with text and break, and one with
    // the second break.
    while (start->previousSibling() && !DOMNode::isBlockElement(start->previousSibling()))
        start = start->previousSibling();
    Element *first = context.createElement(u"p"_s);
    element->insertBefore(first, start);
    while (Node *before = first->nextSibling()) {
        first->appendChild(before);
        if (before == child)
            break;
    }
    // Everything after the child has already left the element, so its end is the place directly
    // behind the first paragraph.
    element->appendChild(newElement);
    // Both paragraphs must be in the tree by now, because computed values depend on where an
    // element stands.
    for (Element *paragraph : { first, newElement }) {
        DOMNode::ensureTextAlignment(paragraph, textAlign, direction, engine);
        Platform::CSS::StyleDeclaration style
            = Platform::CSS::StyleDeclaration::ofElement(*paragraph);
        bool changed = false;
        for (QStringView property :
             { u"margin-bottom", u"margin-left", u"margin-right", u"margin-top", u"text-indent" }) {
            const QString value = engine.computedValue(*paragraph, property);
            if (value.isEmpty() || value == "0px"_L1 || value == "0pt"_L1)
                continue;
            style.setProperty(property, u"0px");
            changed = true;
        }
        if (changed)
            style.writeTo(*paragraph);
    }
    // The block still contains the child, now one level deeper in the first paragraph. The caller
    // stops climbing at the block.
    return element;
}

void VKTQHTML2ConverterLastBreaksPass::removeLastBreakElement(Element *lineBreak)
{
    const QList<Node *> hierarchy = VKTBlockAncestor::vkt_closestBlockAncestorHierarchy(lineBreak);
    TAVREL_ASSERT(hierarchy.size() >= 2,
                  u"closestBlockAncestorHierarchy must at least contain the block ancestor in "
                  "this case."_s);
    const Node *block = hierarchy.last();
    // Finds the outermost wrapper that holds nothing but the break. In P with text and then SPAN
    // around B around the break, the break and B have no siblings but the SPAN follows the text,
    // so the SPAN goes with its content. If text shares the SPAN with the break, the break alone
    // goes. The loop's bound keeps the block itself out.
    for (qsizetype i = 0; i + 1 < hierarchy.size(); ++i) {
        Node *node = hierarchy[i];
        if (node->previousSibling() || node->nextSibling() || node->parentNode() == block) {
            node->parentNode()->removeChild(node);
            return;
        }
    }
}
