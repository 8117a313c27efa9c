/*
 * Finds the element next to a given one, either in document order or restricted to the same
 * rendered line. The document order pair tries the direct sibling first and then lets a tree
 * walker rooted at the body cross parent boundaries. The same-line pair shares one helper, which
 * climbs through the ancestors and stops at the closest block, since that bounds the line.
 */
#include "Positions/DOMElement+VKTElementNeighbour.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/TreeWalker.h"
#include "Positions/DOMElement+VKTSameLine.h"
#include "Positions/DOMNode+VKTBlockAncestor.h"

namespace VKTElementNeighbour {

namespace {

// A tree walker over the elements under the body, positioned on a node.
Platform::DOM::Node *elementNeighbourInDocumentOrder(Platform::DOM::Node *position, bool next)
{
    Platform::DOM::Element *body = position->document()->body();
    // The walker needs the body as its root, so a document without one has no neighbours outside
    // the sibling lists.
    if (!body)
        return nullptr;
    Platform::DOM::TreeWalker walker(body, Platform::DOM::NodeFilter::ShowElement);
    walker.setCurrentNode(position);
    return next ? walker.nextNode() : walker.previousNode();
}

Platform::DOM::Element *sameLineNeighbour(Platform::DOM::Element *element, bool next)
{
    const auto siblingOnSameLine = [next](const Platform::DOM::Element *e) {
        return next ? VKTSameLine::vkt_nextElementSiblingOnSameLine(e)
                    : VKTSameLine::vkt_previousElementSiblingOnSameLine(e);
    };
    if (Platform::DOM::Element *sibling = siblingOnSameLine(element))
        return sibling;
    Platform::DOM::Node *block = VKTBlockAncestor::vkt_closestBlockAncestor(element);
    if (!block)
        return nullptr;
    Platform::DOM::Element *ancestor = element->parentElement();
    if (!ancestor)
        return nullptr;
    Platform::DOM::Element *sibling = siblingOnSameLine(ancestor);
    while (!sibling && ancestor != block) {
        ancestor = ancestor->parentElement();
        // When no named block encloses the element, the block is the topmost node and need not be
        // an element, so the climb can run out of parent elements before it meets the block.
        if (!ancestor)
            return nullptr;
        sibling = siblingOnSameLine(ancestor);
    }
    // The block's own siblings are on other lines.
    return ancestor == block ? nullptr : sibling;
}

} // namespace

Platform::DOM::Element *vkt_previousElementNeighbour(Platform::DOM::Element *element)
{
    if (Platform::DOM::Element *sibling = element->previousElementSibling())
        return sibling;
    Platform::DOM::Node *node = elementNeighbourInDocumentOrder(element, false);
    return node ? node->asElement() : nullptr;
}

Platform::DOM::Element *vkt_nextElementNeighbour(Platform::DOM::Element *element)
{
    if (Platform::DOM::Element *sibling = element->nextElementSibling())
        return sibling;
    // Starting at the receiver would lead straight to its first element child, so the walk starts
    // at the last one when there is one.
    Platform::DOM::Element *last = element->lastElementChild();
    Platform::DOM::Node *node = elementNeighbourInDocumentOrder(last ? last : element, true);
    return node ? node->asElement() : nullptr;
}

Platform::DOM::Element *vkt_previousElementNeighbourOnSameLine(Platform::DOM::Element *element)
{
    return sameLineNeighbour(element, false);
}

Platform::DOM::Element *vkt_nextElementNeighbourOnSameLine(Platform::DOM::Element *element)
{
    return sameLineNeighbour(element, true);
}

} // namespace VKTElementNeighbour
