/*
 * Turns an edge of an element's content into an encoded location: an element's identifier, a text
 * node index and an offset. Both deepest-content functions share one routine whose flag picks the
 * side; it descends to a non-empty child, then handles text, a childless element or direct text
 * children in that order. The body's end is worked out separately, without descending.
 */
#include "Positions/DOMElement+VKTDeepestContentLocation.h"

#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/DOMElement+VKTDeepestElementChild.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/DOMNode+VKTDeepestChild.h"

namespace VKTDeepestContentLocation {

namespace {

qint64 parentIdentifierOf(const Platform::DOM::Node *node)
{
    return VKTIdentifier::vkt_identifier(node->parentElement());
}

VKTEncodedDOMLocation deepestContentLocation(Platform::DOM::Element *element, bool atEnd)
{
    TAVREL_ASSERT(element && element->nodeName() != u"COLGROUP" && element->nodeName() != u"COL",
                  QStringLiteral("HTML element must not be COLGROUP or COL."));
    Platform::DOM::Node *node = atEnd ? VKTDeepestChild::vkt_deepestLastNonEmptyChild(element)
                                      : VKTDeepestChild::vkt_deepestFirstNonEmptyChild(element);
    // With no non-empty child found, the element itself is judged, so a childless one can still
    // get a location beside it.
    if (!node)
        node = element;
    if (const Platform::DOM::Text *text = node->asText()) {
        return VKTEncodedDOMLocationMake(parentIdentifierOf(node), node->index(),
                                         atEnd ? text->dataLength() : 0);
    }
    const Platform::DOM::Element *nodeElement = node->asElement();
    if (!nodeElement)
        return VKTEncodedDOMLocationMakeNone();
    if (!node->hasChildNodes()) {
        if (!VKTDeepestElementChild::vkt_shouldNormallyNotHaveChildren(nodeElement))
            return VKTEncodedDOMLocationMakeNone();
        // Without a text node the offset counts the parent's child nodes, not characters: an
        // element at index 2 gives 2 for its start and 3 for its end.
        return VKTEncodedDOMLocationMake(parentIdentifierOf(node), VKTNoTextNode,
                                         node->index() + (atEnd ? 1 : 0));
    }
    const qint64 identifier = VKTIdentifier::vkt_identifier(nodeElement);
    if (atEnd) {
        // The index moves down in step with the child, counting non-text siblings too: with five
        // children and the last text second to last, it is 3.
        qint64 index = node->childCount() - 1;
        for (const Platform::DOM::Node *child = node->lastChild(); child;
             child = child->previousSibling(), --index) {
            if (const Platform::DOM::Text *text = child->asText())
                return VKTEncodedDOMLocationMake(identifier, index, text->dataLength());
        }
    } else {
        qint64 index = 0;
        for (const Platform::DOM::Node *child = node->firstChild(); child;
             child = child->nextSibling(), ++index) {
            if (child->isText())
                return VKTEncodedDOMLocationMake(identifier, index, 0);
        }
    }
    return VKTEncodedDOMLocationMakeNone();
}

} // namespace

VKTEncodedDOMLocation vkt_deepestFirstContentLocation(Platform::DOM::Element *element)
{
    return deepestContentLocation(element, false);
}

VKTEncodedDOMLocation vkt_deepestLastContentLocation(Platform::DOM::Element *element)
{
    return deepestContentLocation(element, true);
}

VKTEncodedDOMLocation encodedDOMLocationAtEnd(const Platform::DOM::Element *body)
{
    const qint64 identifier = VKTIdentifier::vkt_identifier(body);
    if (const Platform::DOM::Text *text = body->lastChild() ? body->lastChild()->asText() : nullptr)
        return VKTEncodedDOMLocationMake(identifier, body->childCount() - 1, text->dataLength());
    // Three children ending in an element give offset 3; a body without children gives 0.
    return VKTEncodedDOMLocationMake(identifier, VKTNoTextNode, body->childCount());
}

} // namespace VKTDeepestContentLocation
