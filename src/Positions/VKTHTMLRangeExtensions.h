#pragma once

#include "Positions/VKTEncodedDOMRange.h"
#include "Positions/VKTHTMLRange.h"

#include <memory>

namespace Platform::DOM {
class Document;
class Node;
class Range;
} // namespace Platform::DOM

/*!
    \brief Conversions between HTML ranges and live ranges of a QHTML2 document's DOM
    (`Platform::DOM`), looking elements up by their numeric identifier. Main thread only.

    A text offset counts the text of the element's text nodes one after the other, as the
    lookup tables do (the parser cuts a long text into several nodes, and a comment cuts it too;
    whitespace that only lays out the markup of an element with text counts for nothing), so each
    text location is one place of the DOM and each DOM point one text location.

    Elements that cannot be found, elements without a text node for a text location, offsets the
    nodes do not have and nodes of other kinds give none. HTML locations may come from stored
    data, so an element location other than the start or the end gives none with a log line
    instead of failing the accessors' assertion.
*/

// A live range of the document. The range must not be none and the document must exist (hard
// assertions: "HTML range must not be none.", "DOM document must not be nil.").
std::unique_ptr<Platform::DOM::Range> VKTDOMRangeFromHTMLRange(VKTHTMLRange range,
                                                               Platform::DOM::Document *document);
// The live range above, encoded; the none range when there is none.
VKTEncodedDOMRange VKTEncodedDOMRangeFromHTMLRange(VKTHTMLRange range,
                                                   Platform::DOM::Document *document);
// The HTML range of a live range, or the none range.
VKTHTMLRange VKTHTMLRangeFromDOMRange(const Platform::DOM::Range *domRange,
                                      const Platform::DOM::Document *document);
// An encoded range decoded to a live range and converted as above.
VKTHTMLRange VKTHTMLRangeFromEncodedDOMRange(Platform::DOM::Document *document,
                                             VKTEncodedDOMRange range);
// The HTML location of a range boundary, or none. A negative offset is a hard assertion ("Offset
// must be positive.").
VKTHTMLLocation VKTHTMLLocationFromDOMRangeBoundary(const Platform::DOM::Node *node, qint32 offset);
// The range with its locations in document order: unchanged when collapsed or in order, else the
// range of the swapped locations as the DOM gives it back, or the none range.
VKTHTMLRange VKTHTMLRangeByNormalizingLocations(VKTHTMLRange range,
                                                Platform::DOM::Document *document);
