#pragma once

#include "Positions/VKTHTMLLocation.h"

namespace Platform::DOM {
class Element;
}

// The ID of the body element.
constexpr VKTElementID VKTElementID_BODY = 0;
// No element ID: the "id" attribute is absent or not a non-negative number.
constexpr VKTElementID VKTElementID_NotFound = 0xFFFFFFFF;

namespace VKTIdentifier {

// The "id" attribute read as a decimal number (leading white space allowed, reading stops at the
// first character that is not part of the number; values past the 64-bit range saturate), its
// low 32 bits; `VKTElementID_NotFound` when it is absent, empty, not a number or negative.
VKTElementID vkt_identifier(const Platform::DOM::Element *element);
// Sets the "id" attribute to the number.
void setVkt_identifier(Platform::DOM::Element *element, VKTElementID identifier);

} // namespace VKTIdentifier
