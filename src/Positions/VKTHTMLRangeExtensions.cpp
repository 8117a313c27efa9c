#include "Positions/VKTHTMLRangeExtensions.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Range.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Positions/DOMDocument+VKTIdentifier.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTColgroupAndFormattingWhitespaceRejectNodeFilter.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"

#include <limits>

using Platform::DOM::DOMException;
using Platform::DOM::Node;

namespace {

enum class HTMLRangeBoundary { Start, End };

// A boundary of a DOM range: its container and the offset in it.
struct HTMLRangeBoundaryPoint
{
    Node *container = nullptr;
    qint64 offset = 0;
};

// Whether all of \a element's text nodes make up its text. An element with text other than
// whitespace leaves out, as the page data do, whitespace that only lays out its markup (outside
// the inline elements and PRE); in any other element every text node counts, so that offsets
// keep the order of the DOM.
bool countsEveryTextNode(const Node *element)
{
    for (const Node *child = element->firstChild(); child; child = child->nextSibling())
        if (child->isText()
            && !VKTColgroupAndFormattingWhitespaceRejectNodeFilter::nodeIsFormattingWhitespace(
                *child))
            return false;
    return true;
}

// Whether \a child is one of the text nodes whose data make up its element's text.
bool countsAsText(const Node *child, bool everyTextNode)
{
    return child->isText()
        && (everyTextNode
            || !VKTColgroupAndFormattingWhitespaceRejectNodeFilter::nodeIsFormattingWhitespace(
                *child));
}

// The code units of the text nodes among \a element's children before child \a childIndex:
// an element's text is the data of its text nodes one after the other (the parser cuts long
// text into several nodes, and a comment cuts it too), which is how the lookup tables count it.
qint64 textLengthBeforeChild(const Node *element, qsizetype childIndex)
{
    const bool everyTextNode = countsEveryTextNode(element);
    qint64 length = 0;
    qsizetype index = 0;
    for (const Node *child = element->firstChild(); child && index < childIndex;
         child = child->nextSibling(), ++index)
        if (countsAsText(child, everyTextNode))
            length += child->asText()->dataLength();
    return length;
}

// Whether \a element holds text: text nodes and no element children.
bool holdsText(const Node *element)
{
    bool text = false;
    for (const Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            return false;
        text = text || child->isText();
    }
    return text;
}

// The DOM point of a location: for a text location, the text node of the element that holds
// the offset, with the offset inside that node (an offset at the boundary between two nodes is
// the end of the first; one past the element's text stays past the end of its last text node,
// which the DOM refuses); for an element location, the element itself. No container when the
// element, or for a text location its text node, is missing.
HTMLRangeBoundaryPoint htmlRangeBoundaryPointForLocation(Platform::DOM::Element *element,
                                                         VKTHTMLLocation location)
{
    if (!element)
        return {};
    if (!VKTHTMLLocationIsText(location))
        return { element, 0 };
    const bool everyTextNode = countsEveryTextNode(element);
    qint64 offset = location._offsetValue;
    Node *last = nullptr;
    for (Node *child = element->firstChild(); child; child = child->nextSibling()) {
        if (!countsAsText(child, everyTextNode))
            continue;
        const qint64 length = child->asText()->dataLength();
        if (offset <= length)
            return { child, offset };
        offset -= length;
        last = child;
    }
    if (!last)
        return {};
    return { last, offset + last->asText()->dataLength() };
}

// Sets one boundary of the range at the location; false when the DOM refuses it or the location
// is not a valid element location.
bool setHTMLRangeBoundary(Platform::DOM::Range *range, HTMLRangeBoundary boundary,
                          HTMLRangeBoundaryPoint point, VKTHTMLLocation location,
                          const char *function)
{
    const bool start = boundary == HTMLRangeBoundary::Start;
    Node *container = point.container;
    const qint32 value = location._offsetValue;
    try {
        if (value >= 0) {
            if (start)
                range->setStart(container, point.offset);
            else
                range->setEnd(container, point.offset);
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

// The text location in \a element after \a textLength code units of its text; none when the
// element has no number or the offset does not fit a location.
VKTHTMLLocation htmlTextLocation(const Platform::DOM::Element *element, qint64 textLength)
{
    // An element without a number gives no location, not one in element 0xFFFFFFFF.
    const VKTElementID identifier = VKTIdentifier::vkt_identifier(element);
    if (identifier == VKTElementID_NotFound || textLength > std::numeric_limits<qint32>::max())
        return VKTHTMLLocationMakeNone();
    return VKTHTMLLocationMakeWithTextOffset(identifier, quint32(textLength));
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
    const HTMLRangeBoundaryPoint startPoint
        = htmlRangeBoundaryPointForLocation(startElement, start);
    if (!startPoint.container)
        return nullptr;
    Platform::DOM::Element *endElement = startElement;
    if (VKTHTMLLocationGetElementID(end) != VKTHTMLLocationGetElementID(start))
        endElement
            = VKTIdentifier::vkt_getElementByIdentifier(document, VKTHTMLLocationGetElementID(end));
    const HTMLRangeBoundaryPoint endPoint = htmlRangeBoundaryPointForLocation(endElement, end);
    if (!endPoint.container)
        return nullptr;
    auto domRange = document->createRange();
    if (!setHTMLRangeBoundary(domRange.get(), HTMLRangeBoundary::Start, startPoint, start,
                              Q_FUNC_INFO)
        || !setHTMLRangeBoundary(domRange.get(), HTMLRangeBoundary::End, endPoint, end,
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
        // Next to a text node, or to a comment among the text nodes of an element that holds
        // text: the element's text before the boundary, all its text nodes counted.
        if (child->isText() || holdsText(node))
            return htmlTextLocation(node->asElement(), textLengthBeforeChild(node, offset));
        TAVREL_LOG(lcPositions, Info).noquote() << QStringLiteral("%1  Unknown node type %2.")
                                                       .arg(QLatin1String(Q_FUNC_INFO))
                                                       .arg(int(child->nodeType()));
        return VKTHTMLLocationMakeNone();
    }
    if (node->isText()) {
        const Platform::DOM::Element *parent = node->parentElement();
        if (!parent)
            return VKTHTMLLocationMakeNone();
        // A point in whitespace that is no text of the page lies where the text before it ends.
        const qint64 inNode = countsAsText(node, countsEveryTextNode(parent)) ? offset : 0;
        return htmlTextLocation(parent, textLengthBeforeChild(parent, node->index()) + inNode);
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
