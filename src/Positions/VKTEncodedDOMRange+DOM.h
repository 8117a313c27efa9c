#pragma once

#include "Positions/VKTEncodedDOMRange.h"

#include <memory>
#include <optional>

namespace Platform::DOM {
class Document;
class Element;
class Node;
class Range;
} // namespace Platform::DOM

/*!
    \brief The conversions between encoded DOM ranges and live ranges of a document's DOM
    (`Platform::DOM`), and the two-number encoding of a range boundary's container.

    A text node is encoded as (its parent element's numeric ID, its index among the parent's child
    nodes), an element as (its numeric ID, `VKTNoTextNode`). Main thread only, like the DOM.
*/

struct VKTEncodedDOMContainer
{
    qint64 elementID = VKTNoElementID;
    qint64 textNodeIndex = VKTNoTextNode;

    friend bool operator==(const VKTEncodedDOMContainer &, const VKTEncodedDOMContainer &)
        = default;
};

// The encoding of a text node or an element; none for any other node, for no node and for a text
// node without a parent element.
std::optional<VKTEncodedDOMContainer> VKTEncodeContainer(const Platform::DOM::Node *node);
std::optional<VKTEncodedDOMContainer> VKTEncodeTextContainer(const Platform::DOM::Node *node);
std::optional<VKTEncodedDOMContainer>
VKTEncodeElementContainer(const Platform::DOM::Element *element);

// The encoded form of a live range: the containers' encodings with the range's offsets. No range,
// or a container that has no encoding, gives the none range.
VKTEncodedDOMRange VKTEncodedDOMRangeFromDOMRange(const Platform::DOM::Range *domRange);

// The node a container encoding names: the element with that numeric ID, or with a text-node
// index its child node at that index; none when either is missing (an element ID outside the
// 32-bit ID space names no element).
Platform::DOM::Node *VKTEncodedDOMRangeDecodeContainer(const Platform::DOM::Document *document,
                                                       qint64 elementID, qint64 textNodeIndex);

// A new live range of the document, or none: for a range naming `VKTNoElementID`, a container
// that cannot be found, or offsets the containers do not have (the DOM refuses them; logged).
// Offsets are taken as 32-bit values; one outside them gives none.
std::unique_ptr<Platform::DOM::Range>
VKTDOMRangeFromEncodedDOMRange(Platform::DOM::Document *document, VKTEncodedDOMRange range);
