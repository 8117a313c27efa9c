/*
 * Moves the ends of an HTML range from element edges into nearby text before the range is encoded
 * for the page, and converts encoded ranges back. An element location is looked up in the table,
 * followed down to the deepest first or last child on the live page, then turned into a text
 * offset or, at a BR, moved at most once to a neighbouring element. Tree steps use the document,
 * and each element reached is mapped back to its table record by ID. Failures travel as none
 * values. The range functions assert the main thread; the single-location ones leave that to their
 * caller.
 */
#include "Positions/VKTHTMLLookupTable+ContentAlignment.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Positions/DOMDocument+VKTIdentifier.h"
#include "Positions/DOMElement+VKTDeepestElementChild.h"
#include "Positions/DOMHTMLBRElement+VKTEmptyLine.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTHTMLRangeExtensions.h"

namespace {

using Platform::DOM::Element;

void alignmentAssertMainThread()
{
    TAVREL_ASSERT(Platform::isMainThread(),
                  QStringLiteral("All calls to web views or DOM objects must be made on the main "
                                 "thread. Use VKTWebViewSynchronousLoader (or a subclass of it) if "
                                 "you must interact with a web view or DOM object from a different "
                                 "thread."));
}

// Null when the page has no element with this ID; callers turn that into a none record, so the
// warning here is what tells the cause.
Element *alignmentPageElement(const Platform::DOM::Document *document, VKTElementID elementID)
{
    Element *element = VKTIdentifier::vkt_getElementByIdentifier(document, elementID);
    if (!element)
        TAVREL_LOG(lcPositions, Warning) << "The page has no element" << elementID;
    return element;
}

VKTHTMLElement alignmentRecord(const VKTHTMLLookupTable &table, VKTElementID elementID)
{
    if (const VKTHTMLElement *record = table.HTMLElementsByID()->find(elementID))
        return *record;
    TAVREL_LOG(lcPositions, Warning).noquote()
        << QStringLiteral("Failed to get HTML element for ID %1").arg(elementID);
    // The none record has ID 0xFFFFFFFF, so a failed lookup cannot be mistaken for the body, whose
    // ID is 0.
    return VKTHTMLElementMakeNone();
}

bool alignmentIsColumn(VKTHTMLElementTag tag)
{
    return tag == VKTHTMLElementTagCOLGROUP || tag == VKTHTMLElementTagCOL;
}

// Finds the innermost first or last element below a record. The descent runs on the page, and the
// result is the table's record of the element found there, or none if the table does not know it.
VKTHTMLElement alignmentDeepestChild(const VKTHTMLLookupTable &table, VKTHTMLElement element,
                                     const Platform::DOM::Document *document, bool first)
{
    // Passes an earlier failed lookup through without another warning.
    if (VKTHTMLElementEqualsNone(element))
        return element;
    if (alignmentIsColumn(VKTHTMLElementGetTag(element))) {
        TAVREL_LOG(lcPositions, Warning) << "HTML element must not be colgroup or col.";
        return VKTHTMLElementMakeNone();
    }
    // A leaf is its own deepest child. This answer needs no page lookup, so it holds even if the
    // page no longer has the element.
    if (!VKTHTMLElementHasElementChildren(element))
        return element;
    const Element *live = alignmentPageElement(document, VKTHTMLElementGetElementID(element));
    if (!live)
        return VKTHTMLElementMakeNone();
    // The page may have changed since the table was made: its element may be a column now.
    if (live->hasHTMLName(u"colgroup") || live->hasHTMLName(u"col")) {
        TAVREL_LOG(lcPositions, Warning) << "HTML element must not be colgroup or col.";
        return VKTHTMLElementMakeNone();
    }
    const Element *deepest = first ? VKTDeepestElementChild::vkt_deepestFirstElementChild(live)
                                   : VKTDeepestElementChild::vkt_deepestLastElementChild(live);
    // The table recorded children but the page walk found none: the element itself is used.
    if (!deepest)
        return element;
    const VKTElementID deepestID = VKTIdentifier::vkt_identifier(deepest);
    const VKTHTMLElement *record = table.HTMLElementsByID()->find(deepestID);
    return record ? *record : VKTHTMLElementMakeNone();
}

// Steps to the neighbouring element on the page; the candidate check then decides whether it may
// be used. No neighbour, a missing page element and a rejected candidate all give the same none
// record.
VKTHTMLElement alignmentSibling(const VKTHTMLLookupTable &table, VKTHTMLElement element,
                                const Platform::DOM::Document *document, bool previous)
{
    const Element *live = alignmentPageElement(document, VKTHTMLElementGetElementID(element));
    if (!live)
        return VKTHTMLElementMakeNone();
    const Element *sibling = previous ? live->previousElementSibling() : live->nextElementSibling();
    if (!sibling)
        return VKTHTMLElementMakeNone();
    return VKTContentAlignment::HTMLElementForElementSiblingCandidateID(
        table, VKTIdentifier::vkt_identifier(sibling));
}

VKTHTMLLocation alignmentStart(VKTHTMLElement element)
{
    return VKTHTMLLocationMakeWithElementLocation(VKTHTMLElementGetElementID(element),
                                                  VKTElementLocationAtStart);
}

VKTHTMLLocation alignmentEnd(VKTHTMLElement element)
{
    return VKTHTMLLocationMakeWithElementLocation(VKTHTMLElementGetElementID(element),
                                                  VKTElementLocationAtEnd);
}

} // namespace

// The two ends are aligned independently, so one can come back as none while the other is valid;
// callers must test both.
VKTHTMLRange VKTContentAlignment::HTMLRangeByContentAligningHTMLRange(
    const VKTHTMLLookupTable &table, VKTHTMLRange range, const Platform::DOM::Document *document)
{
    alignmentAssertMainThread();
    return VKTHTMLRangeMake(
        HTMLLocationByContentAligningHTMLLocation(table, range.startLocation, document),
        HTMLLocationByContentAligningHTMLLocation(table, range.endLocation, document));
}

// Aligns an element start towards the first text inside the element and an element end towards the
// last. For a DIV whose first child is a SPAN with ID 4 holding text, the DIV's start becomes 4 /
// 0.
VKTHTMLLocation VKTContentAlignment::HTMLLocationByContentAligningHTMLLocation(
    const VKTHTMLLookupTable &table, VKTHTMLLocation location,
    const Platform::DOM::Document *document)
{
    // Text locations are already aligned and are returned without checking that the table knows
    // the element.
    if (VKTHTMLLocationIsText(location))
        return location;
    const VKTHTMLElement element = alignmentRecord(table, VKTHTMLLocationGetElementID(location));
    if (VKTHTMLElementEqualsNone(element))
        return VKTHTMLLocationMakeNone();
    // Every element location other than the start is the end (as stored data is read).
    if (location._offsetValue == VKTElementLocationAtStart) {
        const VKTHTMLElement deepest
            = deepestFirstElementChildOfHTMLElement(table, element, document);
        if (VKTHTMLElementEqualsNone(deepest))
            return VKTHTMLLocationMakeNone();
        // True allows one move to a sibling if the deepest element is a BR.
        return HTMLLocationForDeepestFirstChild(table, deepest, document, true);
    }
    const VKTHTMLElement deepest = deepestLastElementChildOfHTMLElement(table, element, document);
    if (VKTHTMLElementEqualsNone(deepest))
        return VKTHTMLLocationMakeNone();
    return HTMLLocationForDeepestLastChild(table, deepest, document, true);
}

// Gives the place where the content of an already deepest element begins: offset 0 of its text, or
// the element's start if it has no text node. A BR may instead resolve to the end of the content
// before it.
VKTHTMLLocation VKTContentAlignment::HTMLLocationForDeepestFirstChild(
    const VKTHTMLLookupTable &table, VKTHTMLElement element,
    const Platform::DOM::Document *document, bool examineSibling)
{
    if (VKTHTMLElementHasTextNodeChild(element))
        return VKTHTMLLocationMakeWithTextOffset(VKTHTMLElementGetElementID(element), 0);
    // Example: SPAN 4 with a mapped length of 3 precedes BR 5, and the SPAN's record does not
    // start on a new line. The start of 5 then becomes 4 / 3, the end of the text before the
    // break.
    if (VKTHTMLElementGetTag(element) == VKTHTMLElementTagBR && examineSibling) {
        const VKTHTMLElement sibling
            = previousElementSiblingOnSameLineAsHTMLElement(table, element, document);
        // Without a usable neighbour, or between two line breaks, there is no text to move to and
        // the BR keeps its own start.
        if (VKTHTMLElementEqualsNone(sibling)
            || VKTHTMLElementGetTag(sibling) == VKTHTMLElementTagBR)
            return alignmentStart(element);
        const VKTHTMLElement last = deepestLastElementChildOfHTMLElement(table, sibling, document);
        if (VKTHTMLElementEqualsNone(last))
            return VKTHTMLLocationMakeNone();
        // False ends the search here: the two functions call each other, and a second move could
        // lead back towards the BR this one started from.
        return HTMLLocationForDeepestLastChild(table, last, document, false);
    }
    return alignmentStart(element);
}

// The counterpart for the end of an element: the end of its text, or the element's end if it has
// no text node. A BR may instead resolve to the beginning of the content after it.
VKTHTMLLocation VKTContentAlignment::HTMLLocationForDeepestLastChild(
    const VKTHTMLLookupTable &table, VKTHTMLElement element,
    const Platform::DOM::Document *document, bool examineSibling)
{
    if (VKTHTMLElementHasTextNodeChild(element)) {
        // The text length comes from the table's mapping, not from the page, so the offset is
        // counted as the table counts it.
        const VKTHTMLElementToCodeUnitIndexMapping mapping
            = table.HTMLElementToCodeUnitIndexMappings()->get(VKTHTMLElementGetElementID(element));
        return VKTHTMLLocationMakeWithTextOffset(
            VKTHTMLElementGetElementID(element),
            VKTHTMLElementToCUIndexMappingGetCodeUnitLength(mapping));
    }
    if (VKTHTMLElementGetTag(element) == VKTHTMLElementTagBR) {
        const Element *live = VKTIdentifier::vkt_getElementByIdentifier(
            document, VKTHTMLElementGetElementID(element));
        // A BR in an empty block has its end moved to its start. This test comes before the
        // sibling flag, so it applies on the second leg of a move too. If the page lacks the
        // element, the BR is treated as an ordinary one.
        if (live && live->hasHTMLName(u"br") && VKTEmptyLine::vkt_isInEmptyBlock(live))
            return alignmentStart(element);
        if (!examineSibling)
            return alignmentEnd(element);
        const VKTHTMLElement sibling
            = nextElementSiblingOnSameLineAsHTMLElement(table, element, document);
        // As at the start: no usable neighbour, or another BR, leaves the location on this BR.
        if (VKTHTMLElementEqualsNone(sibling)
            || VKTHTMLElementGetTag(sibling) == VKTHTMLElementTagBR)
            return alignmentEnd(element);
        const VKTHTMLElement first
            = deepestFirstElementChildOfHTMLElement(table, sibling, document);
        if (VKTHTMLElementEqualsNone(first))
            return VKTHTMLLocationMakeNone();
        // With SPAN 6 holding text after BR 5, and no new-line flag on 6, the end of 5 becomes 6 /
        // 0.
        return HTMLLocationForDeepestFirstChild(table, first, document, false);
    }
    return alignmentEnd(element);
}

VKTHTMLElement
VKTContentAlignment::deepestFirstElementChildOfHTMLElement(const VKTHTMLLookupTable &table,
                                                           VKTHTMLElement element,
                                                           const Platform::DOM::Document *document)
{
    return alignmentDeepestChild(table, element, document, true);
}

VKTHTMLElement
VKTContentAlignment::deepestLastElementChildOfHTMLElement(const VKTHTMLLookupTable &table,
                                                          VKTHTMLElement element,
                                                          const Platform::DOM::Document *document)
{
    return alignmentDeepestChild(table, element, document, false);
}

VKTHTMLElement VKTContentAlignment::previousElementSiblingOnSameLineAsHTMLElement(
    const VKTHTMLLookupTable &table, VKTHTMLElement element,
    const Platform::DOM::Document *document)
{
    return alignmentSibling(table, element, document, true);
}

VKTHTMLElement VKTContentAlignment::nextElementSiblingOnSameLineAsHTMLElement(
    const VKTHTMLLookupTable &table, VKTHTMLElement element,
    const Platform::DOM::Document *document)
{
    return alignmentSibling(table, element, document, false);
}

// Accepts a sibling only if the table has a record for it and that record lacks the
// starts-on-new-line flag. The flag tested is the candidate's own, whichever direction it was
// reached from.
VKTHTMLElement
VKTContentAlignment::HTMLElementForElementSiblingCandidateID(const VKTHTMLLookupTable &table,
                                                             VKTElementID elementID)
{
    const VKTHTMLElement record = alignmentRecord(table, elementID);
    if (VKTHTMLElementEqualsNone(record) || VKTHTMLElementStartsOnNewLine(record))
        return VKTHTMLElementMakeNone();
    return record;
}

// Aligns first, then encodes, so the page receives the adjusted ends. If either end fails, the
// whole range is none; half a range is never encoded.
VKTEncodedDOMRange VKTHTMLLookupTableEncodedDOMRange::encodedDOMRangeForHTMLRange(
    const VKTHTMLLookupTable &table, VKTHTMLRange range, Platform::DOM::Document *document)
{
    alignmentAssertMainThread();
    const VKTHTMLRange aligned
        = VKTContentAlignment::HTMLRangeByContentAligningHTMLRange(table, range, document);
    if (VKTHTMLLocationEqualsNone(aligned.startLocation)
        || VKTHTMLLocationEqualsNone(aligned.endLocation) || !document)
        return VKTEncodedDOMRangeMakeNone();
    return VKTEncodedDOMRangeFromHTMLRange(aligned, document);
}

// Goes through the HTML range, so the result is aligned like any other; a natural range the table
// cannot place stops here as none.
VKTEncodedDOMRange VKTHTMLLookupTableEncodedDOMRange::encodedDOMRangeForNaturalRange(
    const VKTHTMLLookupTable &table, VKTNaturalRange range, Platform::DOM::Document *document)
{
    alignmentAssertMainThread();
    const VKTHTMLRange htmlRange = table.HTMLRangeForNaturalRange(range);
    if (VKTHTMLRangeEqualsNone(htmlRange))
        return VKTEncodedDOMRangeMakeNone();
    return encodedDOMRangeForHTMLRange(table, htmlRange, document);
}

// The way back does no aligning: the decoded HTML range goes to the table as it is.
VKTNaturalRange VKTHTMLLookupTableEncodedDOMRange::naturalRangeForEncodedDOMRange(
    const VKTHTMLLookupTable &table, VKTEncodedDOMRange range, Platform::DOM::Document *document)
{
    alignmentAssertMainThread();
    const VKTHTMLRange htmlRange = VKTHTMLRangeFromEncodedDOMRange(document, range);
    if (VKTHTMLRangeEqualsNone(htmlRange))
        return VKTNaturalRangeMakeNone();
    return table.naturalRangeForHTMLRange(htmlRange);
}

Platform::Range VKTHTMLLookupTableEncodedDOMRange::codeUnitRangeForEncodedDOMRange(
    const VKTHTMLLookupTable &table, VKTEncodedDOMRange range, Platform::DOM::Document *document)
{
    alignmentAssertMainThread();
    const VKTHTMLRange htmlRange = VKTHTMLRangeFromEncodedDOMRange(document, range);
    // The failure value uses NotFound as its position because {0, 0} would be an ordinary empty
    // range at the start of the text.
    if (VKTHTMLRangeEqualsNone(htmlRange))
        return { Platform::NotFound, 0 };
    return table.codeUnitRangeForHTMLRange(htmlRange);
}
