#include "Positions/VKTHTMLRangeExtensions.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Range.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Positions/DOMDocument+VKTIdentifier.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"

using Platform::DOM::DOMException;
using Platform::DOM::Node;

namespace {

enum class HTMLRangeBoundary { Start, End };

// The container of a location: the element's first child node for a text location, else the
// element itself; none when the element or its child is missing.
Node *htmlRangeContainerForLocation(Platform::DOM::Element *element, VKTHTMLLocation location)
{
    if (!element)
        return nullptr;
    return VKTHTMLLocationIsText(location) ? element->firstChild() : element;
}

// Sets one boundary of the range at the location; false when the DOM refuses it or the location
// is not a valid element location.
bool setHTMLRangeBoundary(Platform::DOM::Range *range, HTMLRangeBoundary boundary, Node *container,
                          VKTHTMLLocation location, const char *function)
{
    const bool start = boundary == HTMLRangeBoundary::Start;
    const qint32 value = location._offsetValue;
    try {
        if (value >= 0) {
            if (start)
                range->setStart(container, value);
            else
                range->setEnd(container, value);
        } else if (value == VKTElementLocationAtStart) {
            if (start)
                range->setStartBefore(container);
            else
                range->setEndBefore(container);
        } else if (value == VKTElementLocationAtEnd) {
            if (start)
                range->setStartAfter(container);
            else
                range->setEndAfter(container);
        } else {
            TAVREL_LOG(lcPositions, Warning).noquote()
                << QStringLiteral("%1  Invalid element location %2")
                       .arg(QLatin1String(function))
                       .arg(value);
            return false;
        }
    } catch (const DOMException &exception) {
        if (!start && value >= 0)
            TAVREL_LOG(lcPositions, Info).noquote()
                << QStringLiteral("%1  Invalid end location %2 for text container %3: %4")
                       .arg(QLatin1String(function), VKTStringFromHTMLLocation(location),
                            container->nodeName(), QString::fromUtf8(exception.what()));
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Platform::DOM::Range> VKTDOMRangeFromHTMLRange(VKTHTMLRange range,
                                                               Platform::DOM::Document *document)
{
    TAVREL_ASSERT(!VKTHTMLRangeEqualsNone(range), QStringLiteral("HTML range must not be none."));
    TAVREL_ASSERT(document, QStringLiteral("DOM document must not be nil."));
    const VKTHTMLLocation start = range.startLocation;
    const VKTHTMLLocation end = range.endLocation;
    Platform::DOM::Element *startElement
        = VKTIdentifier::vkt_getElementByIdentifier(document, VKTHTMLLocationGetElementID(start));
    Node *startContainer = htmlRangeContainerForLocation(startElement, start);
    if (!startContainer)
        return nullptr;
    Platform::DOM::Element *endElement = startElement;
    if (VKTHTMLLocationGetElementID(end) != VKTHTMLLocationGetElementID(start))
        endElement
            = VKTIdentifier::vkt_getElementByIdentifier(document, VKTHTMLLocationGetElementID(end));
    Node *endContainer = htmlRangeContainerForLocation(endElement, end);
    if (!endContainer)
        return nullptr;
    auto domRange = document->createRange();
    if (!setHTMLRangeBoundary(domRange.get(), HTMLRangeBoundary::Start, startContainer, start,
                              Q_FUNC_INFO)
        || !setHTMLRangeBoundary(domRange.get(), HTMLRangeBoundary::End, endContainer, end,
                                 Q_FUNC_INFO))
        return nullptr;
    return domRange;
}

VKTEncodedDOMRange VKTEncodedDOMRangeFromHTMLRange(VKTHTMLRange range,
                                                   Platform::DOM::Document *document)
{
    const auto domRange = VKTDOMRangeFromHTMLRange(range, document);
    return domRange ? VKTEncodedDOMRangeFromDOMRange(domRange.get()) : VKTEncodedDOMRangeMakeNone();
}

VKTHTMLLocation VKTHTMLLocationFromDOMRangeBoundary(const Node *node, qint32 offset)
{
    TAVREL_ASSERT(offset >= 0, QStringLiteral("Offset must be positive."));
    if (!node)
        return VKTHTMLLocationMakeNone();
    if (node->isElement()) {
        const qsizetype count = node->childCount();
        if (offset > count) {
            TAVREL_LOG(lcPositions, Info).noquote() << QStringLiteral("%1  Offset %2 out of range.")
                                                           .arg(QLatin1String(Q_FUNC_INFO))
                                                           .arg(offset);
            return VKTHTMLLocationMakeNone();
        }
        if (count == 0)
            return VKTHTMLLocationMakeNone();
        const bool childIsAfter = offset < count;
        const Node *child = node->childAt(childIsAfter ? offset : count - 1);
        if (child->isElement()) {
            const VKTElementID identifier = VKTIdentifier::vkt_identifier(child->asElement());
            if (identifier == VKTElementID_NotFound)
                return VKTHTMLLocationMakeNone();
            return VKTHTMLLocationMakeWithElementLocation(
                identifier, childIsAfter ? VKTElementLocationAtStart : VKTElementLocationAtEnd);
        }
        if (child->isText()) {
            // As for a text node container: an element without a number gives no location, not
            // one in element 0xFFFFFFFF.
            const VKTElementID identifier = VKTIdentifier::vkt_identifier(node->asElement());
            if (identifier == VKTElementID_NotFound)
                return VKTHTMLLocationMakeNone();
            return VKTHTMLLocationMakeWithTextOffset(identifier,
                                                     childIsAfter ? 0 : quint32(child->length()));
        }
        TAVREL_LOG(lcPositions, Info).noquote() << QStringLiteral("%1  Unknown node type %2.")
                                                       .arg(QLatin1String(Q_FUNC_INFO))
                                                       .arg(int(child->nodeType()));
        return VKTHTMLLocationMakeNone();
    }
    if (node->isText()) {
        const VKTElementID identifier = VKTIdentifier::vkt_identifier(node->parentElement());
        if (identifier == VKTElementID_NotFound)
            return VKTHTMLLocationMakeNone();
        return VKTHTMLLocationMakeWithTextOffset(identifier, quint32(offset));
    }
    TAVREL_LOG(lcPositions, Info).noquote() << QStringLiteral("%1  Unknown node type %2.")
                                                   .arg(QLatin1String(Q_FUNC_INFO))
                                                   .arg(int(node->nodeType()));
    return VKTHTMLLocationMakeNone();
}

VKTHTMLRange VKTHTMLRangeFromDOMRange(const Platform::DOM::Range *domRange,
                                      const Platform::DOM::Document *)
{
    if (!domRange)
        return VKTHTMLRangeMakeNone();
    const VKTHTMLLocation start = VKTHTMLLocationFromDOMRangeBoundary(
        domRange->startContainer(), qint32(domRange->startOffset()));
    if (VKTHTMLLocationEqualsNone(start))
        return VKTHTMLRangeMakeNone();
    if (domRange->collapsed())
        return VKTHTMLRangeMake(start, start);
    const VKTHTMLLocation end = VKTHTMLLocationFromDOMRangeBoundary(domRange->endContainer(),
                                                                    qint32(domRange->endOffset()));
    if (VKTHTMLLocationEqualsNone(end))
        return VKTHTMLRangeMakeNone();
    return VKTHTMLRangeMake(start, end);
}

VKTHTMLRange VKTHTMLRangeFromEncodedDOMRange(Platform::DOM::Document *document,
                                             VKTEncodedDOMRange range)
{
    const auto domRange = VKTDOMRangeFromEncodedDOMRange(document, range);
    return VKTHTMLRangeFromDOMRange(domRange.get(), document);
}

VKTHTMLRange VKTHTMLRangeByNormalizingLocations(VKTHTMLRange range,
                                                Platform::DOM::Document *document)
{
    if (VKTHTMLRangeIsCollapsed(range))
        return range;
    const auto inOrder = VKTDOMRangeFromHTMLRange(range, document);
    if (inOrder && !inOrder->collapsed())
        return range;
    const auto swapped = VKTDOMRangeFromHTMLRange(
        VKTHTMLRangeMake(range.endLocation, range.startLocation), document);
    return swapped ? VKTHTMLRangeFromDOMRange(swapped.get(), document) : VKTHTMLRangeMakeNone();
}
