#pragma once

#include "Positions/VKTEncodedDOMRange.h"

namespace Platform::DOM {
class Element;
}

namespace VKTDeepestContentLocation {

// Where the receiver's content begins: in its deepest first non-empty child's text, or just
// before a childless element that normally has no children; the none location otherwise. The
// receiver must not be a COLGROUP or COL.
VKTEncodedDOMLocation vkt_deepestFirstContentLocation(Platform::DOM::Element *element);
// Where it ends: the mirror image (at the end of the text, or just after the element).
VKTEncodedDOMLocation vkt_deepestLastContentLocation(Platform::DOM::Element *element);
// The end of the body: in its last child node when that is text (at the end of its text),
// otherwise after its last child node.
VKTEncodedDOMLocation encodedDOMLocationAtEnd(const Platform::DOM::Element *body);

} // namespace VKTDeepestContentLocation
