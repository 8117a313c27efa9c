/*
 * Turns the flat entry list of the page data into a linked element tree and derives four lookup
 * tables from it. Decoding comes first and either fills the records and the ID map or discards the
 * document. The tables are built on demand: a pre-order walk from the body fixes the element
 * order, a reverse pass finds where each subtree ends, and a forward pass emits text, separator
 * and element entries while tracking where the previous element ended.
 */
#include "Positions/VKTDOMDocument.h"

#include "Platform/Foundation/Log.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTCodeUnitHTMLLocationMapping.h"

#include <QJsonArray>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The largest index an element may reach: the element-to-code-unit mapping keeps its next index
// in 31 bits (the sign tells the kind).
constexpr quint64 domDocumentMaxCodeUnitIndex = quint64(std::numeric_limits<qint32>::max());

// A page-data number truncated toward zero, its low 32 bits; none when it is not a finite number.
std::optional<quint32> domDocumentLow32Bits(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    // fmod keeps the sign of its first argument, so a negative result gets 2^32 added:
    // 4294967298.7 gives 2 and -1 gives 4294967295. Reducing comes before the cast because
    // converting a double the integer type cannot hold is undefined.
    const double reduced = std::fmod(std::trunc(number), 4294967296.0);
    return quint32(qint64(reduced < 0 ? reduced + 4294967296.0 : reduced));
}

bool refuseDOMDocument(const QString &reason)
{
    TAVREL_LOG(lcPositions, Warning).noquote() << reason;
    return false;
}

} // namespace

std::unique_ptr<VKTDOMDocument>
VKTDOMDocument::documentWithEncodedElementRanges(const QJsonValue &ranges)
{
    std::unique_ptr<VKTDOMDocument> document(new VKTDOMDocument);
    if (!document->populateElementsFromEncodedElementRanges(ranges))
        return nullptr;
    return document;
}

VKTDOMElementRef VKTDOMDocument::makeElement()
{
    // Each record is its own allocation, so its address survives growth of the vector; the ID map
    // and the parent and sibling links hold raw pointers to it.
    m_records.push_back(std::make_unique<VKTDOMElement>());
    return m_records.back().get();
}

VKTDOMElementRef VKTDOMDocument::body()
{
    return elementWithID(VKTElementID_BODY);
}

VKTDOMElementRef VKTDOMDocument::elementWithID(VKTElementID elementID)
{
    if (VKTDOMElementRef element = m_elements.value(elementID))
        return element;
    // Only the body is made on demand; another unknown ID, such as a parent not decoded yet, gives
    // null.
    if (elementID != VKTElementID_BODY)
        return nullptr;
    VKTDOMElementRef body = makeElement();
    body->ID = VKTElementID_BODY;
    body->type = VKTHTMLElementTagBODY;
    body->flags = VKTHTMLElementFlagHasElementChildren;
    m_elements.insert(VKTElementID_BODY, body);
    return body;
}

bool VKTDOMDocument::populateElementsFromEncodedElementRanges(const QJsonValue &ranges)
{
    if (!ranges.isArray())
        return refuseDOMDocument(QStringLiteral("Failed to get encodedElementRangesJSObject"));
    const QJsonArray entries = ranges.toArray();
    for (qsizetype n = 0; n < entries.size(); ++n) {
        const QJsonValue entry = entries.at(n);
        const QJsonArray fields = entry.toArray();
        if (!entry.isArray() || fields.size() < 6)
            return refuseDOMDocument(
                QStringLiteral("Encoded element range %1 is not an array of six values").arg(n));
        // The tag name at position 4 is left out, so numbers[4] holds the flags from position 5.
        std::optional<quint32> numbers[5];
        const int numberIndexes[5] = { 0, 1, 2, 3, 5 };
        for (int k = 0; k < 5; ++k) {
            numbers[k] = domDocumentLow32Bits(fields.at(numberIndexes[k]));
            if (!numbers[k])
                return refuseDOMDocument(
                    QStringLiteral("Encoded element range %1: value %2 is not a finite "
                                   "number")
                        .arg(n)
                        .arg(numberIndexes[k]));
        }
        if (!fields.at(4).isString())
            return refuseDOMDocument(
                QStringLiteral("Encoded element range %1: the tag name is not a string").arg(n));
        const VKTElementID elementID = *numbers[0];
        const VKTElementID parentID = *numbers[1];
        const quint32 codeUnitIndex = *numbers[2];
        const quint32 codeUnitLength = *numbers[3];
        // Added in 64 bits because the 32-bit sum can wrap: 4294967295 + 2 would look like 1. The
        // bound also lets generateCollections() add index and length in 32 bits and cast them to
        // qint32.
        if (quint64(codeUnitIndex) + codeUnitLength > domDocumentMaxCodeUnitIndex)
            return refuseDOMDocument(
                QStringLiteral("Encoded element range %1 reaches past code unit %2")
                    .arg(n)
                    .arg(domDocumentMaxCodeUnitIndex));
        // The code-unit mappings keep element IDs as signed 32-bit numbers, where a negative
        // end element marks a stretch that is not a separator.
        if (elementID > quint32(std::numeric_limits<qint32>::max()))
            return refuseDOMDocument(
                QStringLiteral("Encoded element range %1: element ID %2 is too large")
                    .arg(n)
                    .arg(elementID));
        if (m_elements.contains(elementID))
            return refuseDOMDocument(
                QStringLiteral("Encoded element range %1 repeats element ID %2")
                    .arg(n)
                    .arg(elementID));
        // The parent is looked up before the element exists, so an element is never its own
        // parent and the tree has no cycles.
        VKTDOMElementRef parent = elementWithID(parentID);
        // With ID 0 and parent 0 the first test passes if no body exists yet, and this one then
        // finds the body the parent lookup made. With another parent, ID 0 is accepted and its
        // record serves as the body.
        if (m_elements.contains(elementID)) // the body, made just now for parent ID 0
            return refuseDOMDocument(
                QStringLiteral("Encoded element range %1 repeats element ID %2")
                    .arg(n)
                    .arg(elementID));
        VKTDOMElementRef element = makeElement();
        element->ID = elementID;
        element->type = VKTHTMLElementTagFromTagName(fields.at(4).toString());
        element->codeUnitIndex = codeUnitIndex;
        element->codeUnitLength = codeUnitLength;
        element->flags = VKTHTMLElementFlags(*numbers[4] & 0xFF);
        // An element without a known parent is still entered in the map and can take children, but
        // unless it is the body, the walk from the body does not reach it and it gets no table
        // entries. A parent arriving later does not adopt it.
        if (parent)
            VKTDOMElementAddChild(parent, element);
        m_elements.insert(elementID, element);
    }
    return true;
}

bool VKTDOMDocument::generateCollections()
{
    // The first outcome is kept, failure included: later calls neither rebuild nor log again, so
    // the tree has to be complete before the first call.
    if (m_generated)
        return m_collectionsValid;
    m_generated = true;

    std::vector<VKTDOMElementRef> order;
    VKTDOMElementAcceptVisitor(body(), [&](VKTDOMElementRef e) { order.push_back(e); });
    // The index after each element, from the deepest last descendants up (reverse pre-order sees
    // every last child before its parent), so that deep trees cost linear time.
    QHash<const VKTDOMElement *, quint32> nextIndexes;
    nextIndexes.reserve(qsizetype(order.size()));
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const VKTDOMElement *e = *it;
        const VKTDOMElement *last = VKTDOMElementGetLastChild(e);
        // Example: the body's last child is a P whose last child is a leaf at 6 with length 4. The
        // leaf gives 10, P takes 10 from the leaf, and the body takes it from P.
        nextIndexes.insert(e,
                           last ? nextIndexes.value(last) : e->codeUnitIndex + e->codeUnitLength);
    }

    auto codeUnitMappings = std::make_shared<VKTIntegerToCUIndexToHTMLLocationMappingMapTable>();
    auto elementMappings = std::make_shared<VKTIntegerToHTMLElementToCUIndexMappingMapTable>();
    auto elementsByID = std::make_shared<VKTIntegerToHTMLElementMapTable>();
    auto elementIDs = std::make_shared<VKTIntegerPointerArray>();
    // The end (index plus length) of the element visited just before; a separator fills the gap
    // from here to the start of the next element.
    quint32 position = 0;
    for (const VKTDOMElement *e : order) {
        const VKTElementID i = e->ID;
        const quint32 c = e->codeUnitIndex;
        const quint32 l = e->codeUnitLength;
        if (VKTDOMElementSeparatedFromPreviousSibling(e)) {
            QString error;
            // A separator needs an element on its left. A first TR looks into earlier sections of
            // its table, and a first LI takes what stands before its list; other elements have
            // just their previous sibling.
            const VKTDOMElement *before = e->previousSibling;
            if (!before && e->type == VKTHTMLElementTagTR)
                before = VKTDOMElementGetPreviousTableRow(e, &error);
            if (!before && error.isEmpty() && e->type == VKTHTMLElementTagLI)
                before = VKTDOMElementGetPreviousListItemOrPreviousSiblingOfParent(e, &error);
            if (!error.isEmpty())
                return refuseDOMDocument(error);
            if (!before)
                return refuseDOMDocument(
                    QStringLiteral("If there is a separator between this element and "
                                   "the prev. sibling, we expect there to be a prev. "
                                   "sibling."));
            // A separator starting before the end of the text before it would have a negative
            // length and overlap that text.
            if (c == 0 || c <= position)
                return refuseDOMDocument(
                    QStringLiteral("If there is a separator between elements, we expect "
                                   "the canonical string to contain text for it."));
            // Example: element 3 ends at 5 and its sibling 4 starts on a new line at 6. The entry
            // is keyed by 5, names 3 and 4 and has length 1.
            VKTMapInsertCUIndexToHTMLLocationMapping(
                codeUnitMappings.get(), position,
                VKTCUIndexToHTMLLocationMappingMakeWithStartAndEndElementIDs(
                    position, qint32(before->ID), qint32(i), qint32(c - position)));
        }
        if (VKTDOMElementGeneratesText(e)) {
            if (VKTDOMElementIsTextNode(e)) {
                VKTMapInsertCUIndexToHTMLLocationMapping(
                    codeUnitMappings.get(), c,
                    VKTCUIndexToHTMLLocationMappingMakeWithElementID(c, qint32(i), qint32(l)));
            } else {
                // Implicit text is stored with its length negated to tell it from a text node, and
                // zero has no negative, so a length of 0 could not carry the mark.
                if (l == 0)
                    return refuseDOMDocument(
                        QStringLiteral("Elements with implicit text should generate "
                                       "text longer than zero."));
                VKTMapInsertCUIndexToHTMLLocationMapping(
                    codeUnitMappings.get(), c,
                    VKTCUIndexToHTMLLocationMappingMakeWithElementID(c, qint32(i), -qint32(l)));
            }
        }
        // Runs for elements without text too: a container of length 0 moves the position to its
        // own start before its children are visited.
        position = c + l;
        if (VKTDOMElementIsTextNode(e)) {
            VKTMapInsertHTMLElementToCUIndexMapping(
                elementMappings.get(), i, VKTHTMLElementToCUIndexMappingMakeTextNode(i, c, l));
        } else {
            // The end of the whole subtree, whereas a text node uses its own length. If the last
            // descendant ends at 3 and the element starts at 6, the tree is refused.
            const quint32 next = nextIndexes.value(e);
            if (next < c)
                return refuseDOMDocument(
                    QStringLiteral("nextCodeUnitIndex %1 must be equal to or greater "
                                   "than codeUnitIndex %2")
                        .arg(next)
                        .arg(c));
            VKTMapInsertHTMLElementToCUIndexMapping(
                elementMappings.get(), i,
                VKTHTMLElementToCUIndexMappingMakeElementNode(i, c, next));
        }
        VKTMapInsertHTMLElement(
            elementsByID.get(), i,
            VKTHTMLElementMake(i, e->parent ? e->parent->ID : VKTElementID_NotFound, e->type,
                               e->flags));
        elementIDs->add(qint64(i));
    }
    // Reached only once each visited element has passed; an earlier return drops the local tables
    // and leaves the four members null.
    m_codeUnitIndexToHTMLLocationMappings = std::move(codeUnitMappings);
    m_HTMLElementToCodeUnitIndexMappings = std::move(elementMappings);
    m_HTMLElementsByID = std::move(elementsByID);
    m_HTMLElementIDs = std::move(elementIDs);
    m_collectionsValid = true;
    return true;
}

std::shared_ptr<VKTIntegerToCUIndexToHTMLLocationMappingMapTable>
VKTDOMDocument::codeUnitIndexToHTMLLocationMappings()
{
    // The result is not tested here or in the other three getters: after a refusal the member is
    // still null, and the caller receives that.
    generateCollections();
    return m_codeUnitIndexToHTMLLocationMappings;
}

std::shared_ptr<VKTIntegerToHTMLElementToCUIndexMappingMapTable>
VKTDOMDocument::HTMLElementToCodeUnitIndexMappings()
{
    generateCollections();
    return m_HTMLElementToCodeUnitIndexMappings;
}

std::shared_ptr<VKTIntegerToHTMLElementMapTable> VKTDOMDocument::HTMLElementsByID()
{
    generateCollections();
    return m_HTMLElementsByID;
}

std::shared_ptr<VKTIntegerPointerArray> VKTDOMDocument::HTMLElementIDs()
{
    generateCollections();
    return m_HTMLElementIDs;
}
