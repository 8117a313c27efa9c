#pragma once

#include "Positions/VKTEncodedDOMRange.h"
#include "Positions/VKTHTMLElement.h"
#include "Positions/VKTHTMLRange.h"
#include "Positions/VKTNaturalRange.h"

#include "Platform/Foundation/Range.h"

namespace Platform::DOM {
class Document;
}

class VKTHTMLLookupTable;

/*!
    \brief Content alignment of HTML locations with an HTML lookup table and the page's DOM
    (`Platform::DOM`), and the conversions between natural or code-unit ranges and encoded DOM
    ranges of that DOM. Main thread only (hard assertion).

    An element boundary moves to the deepest content position that shows the same caret place: a
    text offset where there is text, an element position at an element without text of its own,
    the end of the content before a line break on its line (at the break's start) and the start
    of the content after it (at its end). The table answers what its records know; the DOM is
    asked only for deepest children, siblings and whether a line break is alone in its block.

    The table may be a stored one and the DOM edited since, so a record the table lacks for an
    element of the page, an element of the table the page lacks, and a COLGROUP or COL given to
    the deepest-child search answer none (the none record or the none location) with a warning
    instead of failing. A boundary that cannot be aligned is the none location.
*/
namespace VKTContentAlignment {

VKTHTMLRange HTMLRangeByContentAligningHTMLRange(const VKTHTMLLookupTable &table,
                                                 VKTHTMLRange range,
                                                 const Platform::DOM::Document *document);
VKTHTMLLocation HTMLLocationByContentAligningHTMLLocation(const VKTHTMLLookupTable &table,
                                                          VKTHTMLLocation location,
                                                          const Platform::DOM::Document *document);
VKTHTMLLocation HTMLLocationForDeepestFirstChild(const VKTHTMLLookupTable &table,
                                                 VKTHTMLElement element,
                                                 const Platform::DOM::Document *document,
                                                 bool examineSibling);
VKTHTMLLocation HTMLLocationForDeepestLastChild(const VKTHTMLLookupTable &table,
                                                VKTHTMLElement element,
                                                const Platform::DOM::Document *document,
                                                bool examineSibling);

VKTHTMLElement deepestFirstElementChildOfHTMLElement(const VKTHTMLLookupTable &table,
                                                     VKTHTMLElement element,
                                                     const Platform::DOM::Document *document);
VKTHTMLElement deepestLastElementChildOfHTMLElement(const VKTHTMLLookupTable &table,
                                                    VKTHTMLElement element,
                                                    const Platform::DOM::Document *document);

// The page's previous (next) element sibling of the element, or the none record when there is
// none or it starts on a new line.
VKTHTMLElement
previousElementSiblingOnSameLineAsHTMLElement(const VKTHTMLLookupTable &table,
                                              VKTHTMLElement element,
                                              const Platform::DOM::Document *document);
VKTHTMLElement nextElementSiblingOnSameLineAsHTMLElement(const VKTHTMLLookupTable &table,
                                                         VKTHTMLElement element,
                                                         const Platform::DOM::Document *document);
// The record of the ID, or the none record when it is absent or starts on a new line.
VKTHTMLElement HTMLElementForElementSiblingCandidateID(const VKTHTMLLookupTable &table,
                                                       VKTElementID elementID);

} // namespace VKTContentAlignment

namespace VKTHTMLLookupTableEncodedDOMRange {

// The aligned HTML range as an encoded range of the DOM; the none range when it has none.
VKTEncodedDOMRange encodedDOMRangeForHTMLRange(const VKTHTMLLookupTable &table, VKTHTMLRange range,
                                               Platform::DOM::Document *document);
VKTEncodedDOMRange encodedDOMRangeForNaturalRange(const VKTHTMLLookupTable &table,
                                                  VKTNaturalRange range,
                                                  Platform::DOM::Document *document);
// Without alignment; the none natural range or (NotFound, 0) when the range names nothing.
VKTNaturalRange naturalRangeForEncodedDOMRange(const VKTHTMLLookupTable &table,
                                               VKTEncodedDOMRange range,
                                               Platform::DOM::Document *document);
Platform::Range codeUnitRangeForEncodedDOMRange(const VKTHTMLLookupTable &table,
                                                VKTEncodedDOMRange range,
                                                Platform::DOM::Document *document);

} // namespace VKTHTMLLookupTableEncodedDOMRange
