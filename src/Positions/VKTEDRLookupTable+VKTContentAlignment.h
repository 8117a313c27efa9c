#pragma once

#include "Positions/VKTEncodedDOMRange.h"

namespace Platform::DOM {
class Document;
class Element;
} // namespace Platform::DOM

/*!
    \brief Content alignment of encoded DOM ranges: the ends of a range that lie between an
    element's children move to the deepest content position that shows the same caret place.

    Works on the live tree alone (the EDR table keeps no element records), on the main thread.
    Sides are element locations: -1 (VKTElementLocationAtStart) for a range's start, -2
    (VKTElementLocationAtEnd) for its end.

    Locations come from the page scripts and stored data, so nothing here fails on them: a
    location whose element is not in the page, whose child index is outside the element's
    children or whose element has no children comes back unchanged with a log line, and so does
    one whose candidate child is a COLGROUP or COL or neither an element nor text. A position
    before a text node that is its parent's first child (start side) or after one that is its
    parent's last child (end side) has no element neighbour to align to: it answers the start or
    the end of that text node. The neighbour walks pass over COLGROUP and COL elements, which hold
    no content.
*/
namespace VKTEDRContentAlignment {

VKTEncodedDOMRange encodedDOMRangeByContentAligningRange(VKTEncodedDOMRange range,
                                                         Platform::DOM::Document *document);

VKTEncodedDOMLocation
encodedDOMLocationByContentAligningLocation(VKTEncodedDOMLocation location, qint64 elementLocation,
                                            Platform::DOM::Document *document);

VKTEncodedDOMLocation
encodedDOMLocationByContentAligningLocationAtStartOfElement(VKTEncodedDOMLocation location,
                                                            Platform::DOM::Element *element,
                                                            qint64 originalElementLocation);
VKTEncodedDOMLocation
encodedDOMLocationByContentAligningLocationAtEndOfElement(VKTEncodedDOMLocation location,
                                                          Platform::DOM::Element *element,
                                                          qint64 originalElementLocation);

// The first content after (the last content before) an element without content, found over its
// element neighbours; the none location when there is none.
VKTEncodedDOMLocation
encodedDOMLocationForDeepestFirstChildAfterEmptyElement(Platform::DOM::Element *element);
VKTEncodedDOMLocation
encodedDOMLocationForDeepestLastChildBeforeEmptyElement(Platform::DOM::Element *element);

VKTEncodedDOMLocation encodedDOMLocationForDeepestFirstElementChild(Platform::DOM::Element *element,
                                                                    bool examineSibling);
VKTEncodedDOMLocation encodedDOMLocationForDeepestLastElementChild(Platform::DOM::Element *element,
                                                                   bool examineSibling);

VKTEncodedDOMLocation encodedDOMLocationForDeepestLastElementChildOfPreviousElementSibling(
    Platform::DOM::Element *sibling, Platform::DOM::Element *element);
VKTEncodedDOMLocation
encodedDOMLocationForDeepestFirstElementChildOfNextElementSibling(Platform::DOM::Element *sibling,
                                                                  Platform::DOM::Element *element);

} // namespace VKTEDRContentAlignment
