#include "Positions/VKTEDRLookupTable+VKTContentAlignment.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Log.h"
#include "Positions/DOMDocument+VKTIdentifier.h"
#include "Positions/DOMElement+VKTDeepestContentLocation.h"
#include "Positions/DOMElement+VKTDeepestElementChild.h"
#include "Positions/DOMElement+VKTElementNeighbour.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/DOMElement+VKTSameLine.h"
#include "Positions/DOMNode+VKTDeepestChild.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTColgroupAndFormattingWhitespaceRejectNodeFilter.h"
#include "Positions/VKTHTMLLocation.h"

using Platform::DOM::Element;
using Platform::DOM::Node;

namespace VKTEDRContentAlignment {

namespace {

qint64 identifierOf(const Element *element)
{
    return VKTIdentifier::vkt_identifier(element);
}

bool isHTMLNamed(const Node *node, QStringView name)
{
    const Element *element = node ? node->asElement() : nullptr;
    return element && element->hasHTMLName(name);
}

bool holdsNoContent(const Element *element)
{
    return isHTMLNamed(element, u"colgroup") || isHTMLNamed(element, u"col");
}

// The position before (after) a node among its parent's children.
VKTEncodedDOMLocation locationBeside(const Node *node, bool after)
{
    return VKTEncodedDOMLocationMake(identifierOf(node->parentElement()), VKTNoTextNode,
                                     node->index() + (after ? 1 : 0));
}

VKTEncodedDOMLocation locationInText(const Node *text, bool atEnd)
{
    return VKTEncodedDOMLocationMake(identifierOf(text->parentElement()), text->index(),
                                     atEnd ? text->asText()->dataLength() : 0);
}

// The same kind for the sibling rules: a line break beside a line break, a rule beside a rule.
bool isSameBreakKind(const Element *sibling, const Element *element)
{
    return (isHTMLNamed(sibling, u"br") && isHTMLNamed(element, u"br"))
        || (isHTMLNamed(sibling, u"hr") && isHTMLNamed(element, u"hr"));
}

} // namespace

VKTEncodedDOMRange encodedDOMRangeByContentAligningRange(VKTEncodedDOMRange range,
                                                         Platform::DOM::Document *document)
{
    if (range.startElementID < 0 || range.endElementID < 0) {
        qCWarning(lcPositions).noquote()
            << QStringLiteral("Can not content-align invalid encoded DOM range %1, returning "
                              "unchanged.")
                   .arg(VKTStringFromEncodedDOMRange(range));
        return range;
    }
    const VKTEncodedDOMLocation start = encodedDOMLocationByContentAligningLocation(
        VKTEncodedDOMLocationFromEncodedDOMRangeStart(range), VKTElementLocationAtStart, document);
    const VKTEncodedDOMLocation end = encodedDOMLocationByContentAligningLocation(
        VKTEncodedDOMLocationFromEncodedDOMRangeEnd(range), VKTElementLocationAtEnd, document);
    return VKTEncodedDOMRangeMakeWithEncodedDOMLocations(start, end);
}

VKTEncodedDOMLocation encodedDOMLocationByContentAligningLocation(VKTEncodedDOMLocation location,
                                                                  qint64 elementLocation,
                                                                  Platform::DOM::Document *document)
{
    if (VKTEncodedDOMLocationIsText(location))
        return location;
    Element *parent = nullptr;
    if (document && location.elementID >= 0 && location.elementID < qint64(VKTElementID_NotFound))
        parent
            = VKTIdentifier::vkt_getElementByIdentifier(document, VKTElementID(location.elementID));
    const qint64 count = parent ? parent->childCount() : 0;
    const qint64 k = location.offset;
    if (!parent || count == 0 || k < 0 || k > count) {
        qCInfo(lcPositions).noquote()
            << QStringLiteral("Location %1 names no child of an element in the page, left as it is")
                   .arg(VKTStringFromEncodedDOMLocation(location));
        return location;
    }
    bool atStart;
    Node *candidate;
    if (elementLocation == VKTElementLocationAtStart) {
        atStart = k < count;
        candidate = parent->childAt(atStart ? k : k - 1);
    } else {
        atStart = k == 0;
        candidate = parent->childAt(atStart ? 0 : k - 1);
    }
    if (candidate->isText()) {
        // Its element neighbour: before it for its start, after it for its end.
        Node *neighbour = atStart ? candidate->previousSibling() : candidate->nextSibling();
        if (!neighbour || !neighbour->asElement()) {
            // None to align to: the text node's own edge.
            return locationInText(candidate, !atStart);
        }
        candidate = neighbour;
        atStart = !atStart;
    }
    Element *element = candidate->asElement();
    if (!element || holdsNoContent(element)) {
        qCInfo(lcPositions).noquote()
            << QStringLiteral("Location %1 lies beside a node without content, left as it is")
                   .arg(VKTStringFromEncodedDOMLocation(location));
        return location;
    }
    return atStart ? encodedDOMLocationByContentAligningLocationAtStartOfElement(location, element,
                                                                                 elementLocation)
                   : encodedDOMLocationByContentAligningLocationAtEndOfElement(location, element,
                                                                               elementLocation);
}

VKTEncodedDOMLocation encodedDOMLocationByContentAligningLocationAtStartOfElement(
    VKTEncodedDOMLocation location, Platform::DOM::Element *element, qint64 originalElementLocation)
{
    if (holdsNoContent(element))
        return location;
    if (isHTMLNamed(element, u"hr"))
        return encodedDOMLocationForDeepestLastChildBeforeEmptyElement(element);
    const VKTEncodedDOMLocation content
        = VKTDeepestContentLocation::vkt_deepestFirstContentLocation(element);
    if (!VKTEncodedDOMLocationEqualsNone(content))
        return content;
    return originalElementLocation == VKTElementLocationAtEnd
        ? encodedDOMLocationForDeepestLastChildBeforeEmptyElement(element)
        : encodedDOMLocationForDeepestFirstChildAfterEmptyElement(element);
}

VKTEncodedDOMLocation encodedDOMLocationByContentAligningLocationAtEndOfElement(
    VKTEncodedDOMLocation location, Platform::DOM::Element *element, qint64 originalElementLocation)
{
    if (holdsNoContent(element))
        return location;
    const VKTEncodedDOMLocation content
        = VKTDeepestContentLocation::vkt_deepestLastContentLocation(element);
    if (!VKTEncodedDOMLocationEqualsNone(content))
        return content;
    const Element *deepest = VKTDeepestElementChild::vkt_deepestLastElementChild(element);
    if (isHTMLNamed(deepest ? deepest : element, u"a"))
        return location;
    return originalElementLocation == VKTElementLocationAtStart
        ? encodedDOMLocationForDeepestFirstChildAfterEmptyElement(element)
        : encodedDOMLocationForDeepestLastChildBeforeEmptyElement(element);
}

namespace {

VKTEncodedDOMLocation locationOfContentNode(Node *node, bool forward)
{
    if (node->isText())
        return locationInText(node, !forward);
    if (Element *element = node->asElement()) {
        return forward ? encodedDOMLocationForDeepestFirstElementChild(element, true)
                       : encodedDOMLocationForDeepestLastElementChild(element, true);
    }
    // Another kind of node as an element's only content: the place beside it.
    return locationBeside(node, !forward);
}

// The child of an ancestor that holds a node.
const Node *childHolding(const Element *ancestor, const Node *node)
{
    const Node *child = node;
    while (child && child->parentNode() != ancestor)
        child = child->parentNode();
    return child;
}

VKTEncodedDOMLocation contentBesideEmptyElement(Element *element, bool forward)
{
    const Node *from = element;
    Element *neighbour = forward ? VKTElementNeighbour::vkt_nextElementNeighbour(element)
                                 : VKTElementNeighbour::vkt_previousElementNeighbour(element);
    while (neighbour) {
        if (const Node *child = childHolding(neighbour, from)) {
            // The previous neighbour of a first element child is its parent, whose content lies
            // after the element as well: only the parent's text before that child counts here.
            for (const Node *sibling = child->previousSibling(); sibling;
                 sibling = sibling->previousSibling()) {
                if (sibling->isText()
                    && VKTColgroupAndFormattingWhitespaceRejectNodeFilter::shared()->acceptNode(
                           *sibling)
                        == Platform::DOM::NodeFilter::Accept)
                    return locationInText(sibling, true);
            }
        } else if (!holdsNoContent(neighbour)) {
            Node *content = forward ? VKTDeepestChild::vkt_deepestFirstNonEmptyChild(neighbour)
                                    : VKTDeepestChild::vkt_deepestLastNonEmptyChild(neighbour);
            if (content)
                return locationOfContentNode(content, forward);
        }
        from = neighbour;
        neighbour = forward ? VKTElementNeighbour::vkt_nextElementNeighbour(neighbour)
                            : VKTElementNeighbour::vkt_previousElementNeighbour(neighbour);
    }
    return VKTEncodedDOMLocationMakeNone();
}

} // namespace

VKTEncodedDOMLocation
encodedDOMLocationForDeepestFirstChildAfterEmptyElement(Platform::DOM::Element *element)
{
    return contentBesideEmptyElement(element, true);
}

VKTEncodedDOMLocation
encodedDOMLocationForDeepestLastChildBeforeEmptyElement(Platform::DOM::Element *element)
{
    return contentBesideEmptyElement(element, false);
}

VKTEncodedDOMLocation encodedDOMLocationForDeepestFirstElementChild(Platform::DOM::Element *element,
                                                                    bool examineSibling)
{
    if (Node *first = element->firstChild(); first && first->isText())
        return VKTEncodedDOMLocationMake(identifierOf(element), 0, 0);
    if (examineSibling) {
        Element *sibling = nullptr;
        if (isHTMLNamed(element, u"br"))
            sibling = VKTSameLine::vkt_previousElementSiblingOnSameLine(element);
        else if (isHTMLNamed(element, u"hr"))
            sibling = element->previousElementSibling();
        if (sibling)
            return encodedDOMLocationForDeepestLastElementChildOfPreviousElementSibling(sibling,
                                                                                        element);
    }
    return locationBeside(element, false);
}

VKTEncodedDOMLocation encodedDOMLocationForDeepestLastElementChild(Platform::DOM::Element *element,
                                                                   bool examineSibling)
{
    if (Node *last = element->lastChild(); last && last->isText())
        return locationInText(last, true);
    if (examineSibling) {
        Element *sibling = nullptr;
        if (isHTMLNamed(element, u"br"))
            sibling = VKTSameLine::vkt_nextElementSiblingOnSameLine(element);
        else if (isHTMLNamed(element, u"hr"))
            sibling = element->nextElementSibling();
        if (sibling)
            return encodedDOMLocationForDeepestFirstElementChildOfNextElementSibling(sibling,
                                                                                     element);
    }
    const bool loneBreak = isHTMLNamed(element, u"br") && !element->previousElementSibling()
        && !element->nextElementSibling();
    return locationBeside(element, !loneBreak);
}

VKTEncodedDOMLocation encodedDOMLocationForDeepestLastElementChildOfPreviousElementSibling(
    Platform::DOM::Element *sibling, Platform::DOM::Element *element)
{
    if (isSameBreakKind(sibling, element))
        return locationBeside(element, false);
    Element *deepest = holdsNoContent(sibling)
        ? nullptr
        : VKTDeepestElementChild::vkt_deepestLastElementChild(sibling);
    return encodedDOMLocationForDeepestLastElementChild(deepest ? deepest : sibling, false);
}

VKTEncodedDOMLocation
encodedDOMLocationForDeepestFirstElementChildOfNextElementSibling(Platform::DOM::Element *sibling,
                                                                  Platform::DOM::Element *element)
{
    if (isSameBreakKind(sibling, element))
        return locationBeside(element, true);
    Element *deepest = holdsNoContent(sibling)
        ? nullptr
        : VKTDeepestElementChild::vkt_deepestFirstElementChild(sibling);
    return encodedDOMLocationForDeepestFirstElementChild(deepest ? deepest : sibling, false);
}

} // namespace VKTEDRContentAlignment
