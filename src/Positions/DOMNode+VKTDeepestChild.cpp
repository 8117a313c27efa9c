/*
 * Finds the first or last node with actual content under a node, which may be text or a normally
 * childless element. Both directions share one loop over an iterator that shows elements and text
 * and leaves out what the shared filter rejects.
 */
#include "Positions/DOMNode+VKTDeepestChild.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/NodeIterator.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/DOMElement+VKTDeepestElementChild.h"
#include "Positions/VKTColgroupAndFormattingWhitespaceRejectNodeFilter.h"

namespace VKTDeepestChild {

namespace {

Platform::DOM::Node *deepestNonEmptyChild(Platform::DOM::Node *node, bool fromEnd)
{
    // Text is answered before any filtering, so even a receiver made only of white space is
    // returned.
    if (node->isText())
        return node;
    const Platform::DOM::Element *element = node->asElement();
    if (element) {
        TAVREL_ASSERT(element->nodeName() != u"COLGROUP" && element->nodeName() != u"COL",
                      QStringLiteral("HTML element must not be COLGROUP or COL."));
    }
    const bool normallyChildless
        = element && VKTDeepestElementChild::vkt_shouldNormallyNotHaveChildren(element);
    // A normally childless receiver goes on to the iterator, which yields it as its own root, so a
    // BR answers itself.
    if (!node->hasChildNodes() && !normallyChildless)
        return nullptr;
    auto iterator = node->document()->createNodeIterator(
        node, Platform::DOM::NodeFilter::ShowElement | Platform::DOM::NodeFilter::ShowText,
        VKTColgroupAndFormattingWhitespaceRejectNodeFilter::shared());
    if (fromEnd) {
        // Moves the iterator past its last node, so that previousNode() below starts with the end
        // of the subtree.
        while (iterator->nextNode()) { }
    }
    while (Platform::DOM::Node *current
           = fromEnd ? iterator->previousNode() : iterator->nextNode()) {
        const Platform::DOM::Element *currentElement = current->asElement();
        // An element with element children is only passed through, because the iterator visits its
        // descendants separately.
        if (currentElement
            && (fromEnd ? currentElement->lastElementChild() : currentElement->firstElementChild()))
            continue;
        // Going forward, a P is met before its text and answers that text from here. Going
        // backward, the text is met first and is answered by the next test.
        if (Platform::DOM::Node *child = fromEnd ? current->lastChild() : current->firstChild())
            return child;
        if (current->isText())
            return current;
        // An empty SPAN meets none of these tests, and the loop moves on to the next node.
        if (currentElement
            && VKTDeepestElementChild::vkt_shouldNormallyNotHaveChildren(currentElement))
            return current;
    }
    return nullptr;
}

} // namespace

Platform::DOM::Node *vkt_deepestFirstNonEmptyChild(Platform::DOM::Node *node)
{
    return deepestNonEmptyChild(node, false);
}

Platform::DOM::Node *vkt_deepestLastNonEmptyChild(Platform::DOM::Node *node)
{
    return deepestNonEmptyChild(node, true);
}

} // namespace VKTDeepestChild
