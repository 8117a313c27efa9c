/*
 * Rewrites the tree under the body so that block and inline content stand apart: inline elements
 * around blocks are dissolved, loose blockquote content is wrapped, mixed children are split, and
 * nested blocks are lifted side by side. Each pass starts at the body and reports success even
 * when there is none. New ids and style corrections go through the shared context, whose changed
 * flag is set along the way. The tree is edited while it is walked, so the loops remember a
 * neighbour that stays put instead of trusting the node being moved.
 */
#include "Conversion/VKTQHTML2ConverterNestingPasses.h"

#include "Conversion/VKTQHTML2DOMNodeUtilities.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/DOM/NodeFilter.h"
#include "Platform/DOM/NodeIterator.h"

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace DOMNode = VKTQHTML2DOMNode;

namespace {

// The child that now stands where the child after \a previous stood.
Node *nestingChildAfter(const Node *parent, const Node *previous)
{
    // A place is remembered by the sibling before it, because the child itself may be gone by the
    // time the walk goes on. A null previous stands for the front of the parent.
    return previous ? previous->nextSibling() : parent->firstChild();
}

bool isEmptySpan(const Node *node)
{
    return DOMNode::isSpanElement(node) && !node->hasChildNodes();
}

} // namespace

bool VKTQHTML2ConverterDissolveInvalidInlineElementsPass::performWithContext(
    VKTQHTML2ConverterContext &context, Platform::Error *)
{
    if (Element *body = context.DOMDocument()->body())
        handleElement(body, context);
    return true;
}

bool VKTQHTML2ConverterDissolveInvalidInlineElementsPass::handleElement(
    Element *element, VKTQHTML2ConverterContext &context)
{
    // A dissolved child leaves its content in its place, which is handled in turn.
    for (Node *child = element->firstChild(); child;) {
        // Taken before the recursive call, since a dissolved child no longer has siblings to ask.
        // With B holding a P, the walk resumes at the P that now stands where B stood.
        Node *previous = child->previousSibling();
        if (child->isElement() && handleElement(child->asElement(), context))
            child = nestingChildAfter(element, previous);
        else
            child = child->nextSibling();
    }
    // The children were handled first, so a block freed from an inner inline element is already a
    // direct child here and one level of checking is enough. In SPAN > B > P, B goes first, then
    // SPAN sees P and goes too. An element without a parent has no place to leave its content in.
    if (!DOMNode::isInlineElement(element) || !element->parentNode())
        return false;
    bool holdsBlock = false;
    for (const Node *child = element->firstChild(); child && !holdsBlock;
         child = child->nextSibling())
        holdsBlock = DOMNode::isBlockElement(child);
    if (!holdsBlock)
        return false;
    context.dissolveElement(element);
    context.setDomChanged(true);
    // Tells the calling loop that its child pointer has left the tree and that the place must be
    // looked up again.
    return true;
}

bool VKTQHTML2ConverterBlockquotePass::performWithContext(VKTQHTML2ConverterContext &context,
                                                          Platform::Error *)
{
    Document *document = context.DOMDocument();
    Element *body = document->body();
    if (!body)
        return true;
    const std::unique_ptr<NodeIterator> iterator
        = document->createNodeIterator(body, NodeFilter::ShowElement);
    // The iterator returns its root first, and the root is not a candidate. While the children of
    // a blockquote move, the iterator stands on the blockquote itself, so a nested one that lands
    // in a new paragraph is still reached later.
    iterator->nextNode(); // the body
    while (Node *node = iterator->nextNode()) {
        if (node->nodeName() != "BLOCKQUOTE"_L1 || !node->hasChildNodes())
            continue;
        // The paragraph that takes the current run, null between runs. Children "a", B, P, "c"
        // become P("a", B), P, P("c"): the existing P closes the first run and "c" opens another.
        Element *paragraph = nullptr;
        for (Node *child = node->firstChild(); child;) {
            if (DOMNode::isParagraphElement(child) || DOMNode::isDivElement(child)) {
                paragraph = nullptr;
                child = child->nextSibling();
                continue;
            }
            if (!paragraph) {
                paragraph = context.createElement(u"P"_s);
                // Inserted before the child moves, so that the run keeps its place among its
                // siblings.
                node->insertBefore(paragraph, child);
            }
            paragraph->appendChild(child);
            context.setDomChanged(true);
            // The child now lives inside the paragraph, so the next one to treat is the sibling of
            // the paragraph.
            child = paragraph->nextSibling();
        }
    }
    return true;
}

bool VKTQHTML2ConverterSplitMixedContentPass::performWithContext(VKTQHTML2ConverterContext &context,
                                                                 Platform::Error *)
{
    if (Element *body = context.DOMDocument()->body())
        handleElement(body, context);
    return true;
}

void VKTQHTML2ConverterSplitMixedContentPass::handleElement(Element *element,
                                                            VKTQHTML2ConverterContext &context)
{
    // Inner levels come first. The call changes what is below the child but leaves the child
    // itself in place, so its next sibling can be read afterwards. The second loop may replace the
    // child and therefore reads the sibling beforehand.
    for (Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            handleElement(child->asElement(), context);
    }
    for (Node *child = element->firstChild(); child;) {
        // The copies a split puts in the child's place hold no mixed content.
        Node *next = child->nextSibling();
        if (DOMNode::hasMixedContent(child)) {
            if (DOMNode::isInlineElement(child))
                splitInlineElement(child->asElement(), context);
            else
                splitBlockElement(child->asElement(), context);
        }
        child = next;
    }
}

void VKTQHTML2ConverterSplitMixedContentPass::splitBlockElement(Element *element,
                                                                VKTQHTML2ConverterContext &context)
{
    // Each run of text goes into a span of its own where it stood; the other children stay in
    // place (taking every child out and back in costs the size of the subtree, and nested blocks
    // would cost the square of their depth).
    Element *span = nullptr;
    for (Node *child = element->firstChild(); child;) {
        Node *next = child->nextSibling();
        if (!child->isText()) {
            // Anything that is not text ends the run, so "a", B, "c" gives two spans around B,
            // while two neighbouring text nodes share one span.
            span = nullptr;
            child = next;
            continue;
        }
        if (!span) {
            span = context.createElement(u"span"_s);
            element->insertBefore(span, child);
        }
        span->appendChild(child->cloneNode(true));
        element->removeChild(child);
        child = next;
    }
    context.setDomChanged(true);
}

void VKTQHTML2ConverterSplitMixedContentPass::splitInlineElement(Element *element,
                                                                 VKTQHTML2ConverterContext &context)
{
    Node *parent = element->parentNode();
    if (!parent)
        return;
    // Each copy is inserted before this fixed node, hence behind the copies made earlier, which
    // keeps the runs in order. It is null when the element is the last child, and the copies then
    // go to the end of the parent.
    Node *const following = element->nextSibling();
    Element *copy = nullptr;
    bool copyHoldsText = false;
    bool first = true;
    // The children move into the copies rather than being copied into them: the element goes
    // right after, and nested splits would otherwise copy what the inner ones made once per
    // level (a document keeps every node it made until it is freed). Each copy stands after the
    // element before the children move, so that they move within the document.
    for (Node *child = element->firstChild(); child;) {
        Node *next = child->nextSibling();
        // A copy begins at the first child, where text and other nodes alternate, and after a
        // dropped span. A B holding "x", I, "y" becomes B("x"), B(I), B("y"). An empty span inside
        // a running group of elements does not get here and is moved like the others.
        if (!copy || child->isText() != copyHoldsText) {
            if (isEmptySpan(child)) {
                // The skipped span stays in the element and leaves the tree with it. Clearing the
                // copy makes the next child open a new one, so text on either side of the span is
                // not joined.
                copy = nullptr;
                child = next;
                continue;
            }
            copy = element->cloneNode(false)->asElement();
            // The shallow clone carries the id attribute along. One copy may keep it because the
            // original is removed below; a second one would make the id a duplicate.
            if (!first)
                context.assignNewIDToElement(copy);
            first = false;
            parent->insertBefore(copy, following);
            copyHoldsText = child->isText();
        }
        copy->appendChild(child);
        child = next;
    }
    parent->removeChild(element);
    context.setDomChanged(true);
}

bool VKTQHTML2ConverterFlattenHierarchyPass::performWithContext(VKTQHTML2ConverterContext &context,
                                                                Platform::Error *)
{
    // A flag left set by earlier work would send the loop below back after a block that did not
    // change.
    context.setDomChanged(false);
    if (Element *body = context.DOMDocument()->body())
        checkChildNodesOf(body, context);
    context.setDomChanged(false);
    return true;
}

void VKTQHTML2ConverterFlattenHierarchyPass::checkChildNodesOf(Element *parent,
                                                               VKTQHTML2ConverterContext &context)
{
    Platform::CSS::StyleEngine &engine = context.styleEngine();
    for (Node *child = parent->firstChild(); child;) {
        if (DOMNode::isDivElement(child)
            || (child->isElement() && child->asElement()->isHTML()
                && child->nodeName() == "BLOCKQUOTE"_L1)
            || !DOMNode::isBlockElement(child)) {
            child = child->nextSibling();
            continue;
        }
        Element *block = child->asElement();
        Node *previous = block->previousSibling();
        // The loop takes nodes out of the block, so it runs over a list made beforehand.
        const QList<Node *> snapshot = block->childNodes();
        const bool isList = DOMNode::isListElement(block);
        // Where inline content goes: the block itself until a child is lifted out, then the latest
        // copy. P("a", DIV, "b") ends as P("a"), DIV, P("b").
        Element *target = block;
        for (Node *node : snapshot) {
            const bool styled = node->isElement() || node->isText();
            if (!DOMNode::isBlockElement(node)) {
                if (target == block)
                    continue;
                // The style is read before the move, because inherited values depend on the
                // parent. No flag is set here: the target differs from the block only after a
                // lift, which has set it.
                DOMNode::SavedStyle saved;
                if (styled)
                    saved = DOMNode::cloneComputedStyles(node, engine);
                block->removeChild(node);
                DOMNode::insertAfter(target, node, target->lastChild());
                if (styled)
                    DOMNode::ensureComputedStyles(node, saved, &context);
            } else if (!isList || !DOMNode::isListElement(node)) {
                const DOMNode::SavedStyle saved = DOMNode::cloneComputedStyles(node, engine);
                // Read before the removal. Without a following sibling there is nothing left for a
                // copy to hold, so none is made.
                const bool hadNext = node->nextSibling() != nullptr;
                block->removeChild(node);
                DOMNode::insertAfter(parent, node, target);
                if (hadNext) {
                    Element *copy = block->cloneNode(false)->asElement();
                    context.assignNewIDToElement(copy);
                    DOMNode::insertAfter(parent, copy, node);
                    // Two blocks in a row leave this copy empty; it is removed when the outer loop
                    // reaches it.
                    target = copy;
                }
                DOMNode::ensureComputedStyles(node, saved, &context);
                context.setDomChanged(true);
            } else {
                const DOMNode::SavedStyle saved = DOMNode::cloneComputedStyles(node, engine);
                Node *before = node->previousSibling();
                if (DOMNode::isListItemElement(before)
                    && !DOMNode::isListElement(before->lastChild())) {
                    before->appendChild(node);
                } else {
                    Element *item = context.createElement(u"li"_s);
                    block->insertBefore(item, node);
                    item->appendChild(node);
                }
                DOMNode::ensureComputedStyles(node, saved, &context);
                context.setDomChanged(true);
            }
        }
        bool removed = false;
        // This also removes a block that was empty from the start. A horizontal rule has no
        // children by nature and stays.
        if (!block->hasChildNodes() && !DOMNode::isHorizontalRuleElement(block)) {
            parent->removeChild(block);
            removed = true;
        }
        if (context.domChanged()) {
            // Back one child (to the first from the first), so that the copies and lifted blocks
            // after it are treated in turn.
            context.setDomChanged(false);
            child = previous ? previous : parent->firstChild();
        } else if (removed) {
            child = nestingChildAfter(parent, previous);
        } else {
            child = block->nextSibling();
        }
    }
}
