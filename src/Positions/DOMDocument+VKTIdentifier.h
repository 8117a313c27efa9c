#pragma once

#include "Positions/DOMElement+VKTIdentifier.h"

namespace Platform::DOM {
class Document;
}

namespace VKTIdentifier {

// The element whose "id" is the number written in decimal, or none.
Platform::DOM::Element *vkt_getElementByIdentifier(const Platform::DOM::Document *document,
                                                   VKTElementID identifier);

} // namespace VKTIdentifier
