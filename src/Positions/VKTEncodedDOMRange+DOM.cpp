/*
 * Translates range boundaries between live DOM nodes and number pairs, in both directions.
 * Encoding sends each boundary container through VKTEncodeContainer and copies the offsets
 * unchanged; decoding finds the containers again, checks the offsets and builds a new range. Both
 * directions rest on the same child numbering, so an encoded text node resolves to the same node
 * only while its earlier siblings stay as they were. Failures come back as an empty optional, a
 * none range or a null pointer, and most decoding failures are also logged.
 */
#include "Positions/VKTEncodedDOMRange+DOM.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Range.h"
#include "Platform/Foundation/Log.h"
#include "Positions/DOMDocument+VKTIdentifier.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/PositionsLogging.h"

#include <limits>

using Platform::DOM::Node;

std::optional<VKTEncodedDOMContainer> VKTEncodeContainer(const Node *node)
{
    if (!node)
        return std::nullopt;
    if (node->nodeType() == Node::TextNode)
        return VKTEncodeTextContainer(node);
    if (node->nodeType() == Node::ElementNode)
        return VKTEncodeElementContainer(node->asElement());
    // Other nodes, such as comments or the document itself, have no encoding, so a range with a
    // boundary in one becomes the none range.
    return std::nullopt;
}

std::optional<VKTEncodedDOMContainer> VKTEncodeTextContainer(const Node *node)
{
    if (!node)
        return std::nullopt;
    const Platform::DOM::Element *parent = node->parentElement();
    if (!parent)
        return std::nullopt;
    // Counts siblings of every type, not just text nodes, because decoding passes this number to
    // childAt. For a parent holding text, an element and text, the last text node gets 2, not 1.
    qint64 index = 0;
    for (const Node *child = parent->firstChild(); child && child != node;
         child = child->nextSibling())
        ++index;
    return VKTEncodedDOMContainer { qint64(VKTIdentifier::vkt_identifier(parent)), index };
}

std::optional<VKTEncodedDOMContainer>
VKTEncodeElementContainer(const Platform::DOM::Element *element)
{
    if (!element)
        return std::nullopt;
    return VKTEncodedDOMContainer { qint64(VKTIdentifier::vkt_identifier(element)), VKTNoTextNode };
}

VKTEncodedDOMRange VKTEncodedDOMRangeFromDOMRange(const Platform::DOM::Range *domRange)
{
    if (!domRange || !domRange->startContainer() || !domRange->endContainer())
        return VKTEncodedDOMRangeMakeNone();
    const auto start = VKTEncodeContainer(domRange->startContainer());
    if (!start)
        return VKTEncodedDOMRangeMakeNone();
    // When both boundaries share a container, its encoding is reused, which saves a second walk
    // over the siblings.
    auto end = start;
    if (domRange->endContainer() != domRange->startContainer()) {
        end = VKTEncodeContainer(domRange->endContainer());
        if (!end)
            return VKTEncodedDOMRangeMakeNone();
    }
    return VKTEncodedDOMRangeMake(start->elementID, start->textNodeIndex,
                                  qint64(domRange->startOffset()), end->elementID,
                                  end->textNodeIndex, qint64(domRange->endOffset()));
}

Node *VKTEncodedDOMRangeDecodeContainer(const Platform::DOM::Document *document, qint64 elementID,
                                        qint64 textNodeIndex)
{
    // Element IDs are 32-bit; a wider number must not wrap onto another element.
    Platform::DOM::Element *element = nullptr;
    // Without the upper bound, an ID of 2^32 + 5 would be cut to 5 in the cast. Negative IDs and
    // NotFound itself also skip the lookup and leave the element null.
    if (elementID >= 0 && elementID < qint64(VKTElementID_NotFound))
        element = VKTIdentifier::vkt_getElementByIdentifier(document, VKTElementID(elementID));
    // A missing element is returned as null here without a log entry;
    // VKTDOMRangeFromEncodedDOMRange logs it with the whole range.
    if (textNodeIndex == VKTNoTextNode)
        return element;
    if (!element) {
        TAVREL_LOG(lcPositions, Info).noquote()
            << QStringLiteral("%1  element == nil, elementID: %2, textNodeIndex: %3")
                   .arg(QLatin1String(Q_FUNC_INFO))
                   .arg(elementID)
                   .arg(textNodeIndex);
        return nullptr;
    }
    return element->childAt(textNodeIndex);
}

std::unique_ptr<Platform::DOM::Range>
VKTDOMRangeFromEncodedDOMRange(Platform::DOM::Document *document, VKTEncodedDOMRange range)
{
    // The none range ends here quietly, since having no position is not a decoding failure worth
    // logging.
    if (!document || range.startElementID == VKTNoElementID || range.endElementID == VKTNoElementID)
        return nullptr;
    Node *startContainer = VKTEncodedDOMRangeDecodeContainer(document, range.startElementID,
                                                             range.startTextNodeIndex);
    if (!startContainer) {
        TAVREL_LOG(lcPositions, Info).noquote()
            << QStringLiteral("%1  startContainer == nil, encodedDOMRange: %2")
                   .arg(QLatin1String(Q_FUNC_INFO), VKTStringFromEncodedDOMRange(range));
        return nullptr;
    }
    // Both element ID and text node index must match for the start container to be reused; two
    // text nodes of one parent differ only in the index.
    Node *endContainer = startContainer;
    if (range.endElementID != range.startElementID
        || range.endTextNodeIndex != range.startTextNodeIndex) {
        endContainer = VKTEncodedDOMRangeDecodeContainer(document, range.endElementID,
                                                         range.endTextNodeIndex);
        if (!endContainer) {
            TAVREL_LOG(lcPositions, Info).noquote()
                << QStringLiteral("%1  endContainer == nil, encodedDOMRange: %2")
                       .arg(QLatin1String(Q_FUNC_INFO), VKTStringFromEncodedDOMRange(range));
            return nullptr;
        }
    }
    // The encoded range comes from the page scripts or stored data: an offset the container does
    // not have gives no range rather than an exception, and an offset outside 32 bits is not cut
    // down to another offset that the container may have.
    const auto outside32Bits = [](qint64 offset) {
        // Tests width only: 2^32 + 3 is stopped here, while -1 passes and is left for setStart or
        // setEnd to judge.
        return offset < std::numeric_limits<qint32>::min()
            || offset > std::numeric_limits<qint32>::max();
    };
    if (outside32Bits(range.startOffset) || outside32Bits(range.endOffset)) {
        TAVREL_LOG(lcPositions, Info).noquote()
            << QStringLiteral("%1  Invalid offset in encodedDOMRange: %2")
                   .arg(QLatin1String(Q_FUNC_INFO), VKTStringFromEncodedDOMRange(range));
        return nullptr;
    }
    auto domRange = document->createRange();
    try {
        // The casts keep the value because of the width check above. If either call throws, the
        // catch returns null, so a range with only its start set never reaches the caller.
        domRange->setStart(startContainer, qint32(range.startOffset));
        domRange->setEnd(endContainer, qint32(range.endOffset));
    } catch (const Platform::DOM::DOMException &exception) {
        TAVREL_LOG(lcPositions, Info).noquote()
            << QStringLiteral("%1  Invalid offset in encodedDOMRange: %2: %3")
                   .arg(QLatin1String(Q_FUNC_INFO), VKTStringFromEncodedDOMRange(range),
                        QString::fromUtf8(exception.what()));
        return nullptr;
    }
    return domRange;
}
