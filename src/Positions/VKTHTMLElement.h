#pragma once

#include "Positions/VKTHTMLLocation.h"

#include <QString>
#include <QtGlobal>

/*!
    \brief The tag numbers and flag bits of QHTML2 elements, and the compact record of one element
    that the HTML lookup table keeps by element ID: its ID, its parent's ID, its tag number and its
    flag bits.
*/

// Tag numbers: 1 the body, 100s blocks, 200s inline elements, 300 list items, 400s table parts;
// 0 for a name not in the table.
using VKTHTMLElementTag = quint32;
enum : VKTHTMLElementTag {
    VKTHTMLElementTagUnknown = 0,
    VKTHTMLElementTagBODY = 1,
    VKTHTMLElementTagDIV = 100,
    VKTHTMLElementTagH1 = 101,
    VKTHTMLElementTagH2 = 102,
    VKTHTMLElementTagH3 = 103,
    VKTHTMLElementTagH4 = 104,
    VKTHTMLElementTagH5 = 105,
    VKTHTMLElementTagH6 = 106,
    VKTHTMLElementTagP = 107,
    VKTHTMLElementTagOL = 108,
    VKTHTMLElementTagUL = 109,
    VKTHTMLElementTagBLOCKQUOTE = 110,
    VKTHTMLElementTagHR = 111,
    VKTHTMLElementTagPRE = 112,
    VKTHTMLElementTagTABLE = 113,
    VKTHTMLElementTagA = 200,
    VKTHTMLElementTagB = 201,
    VKTHTMLElementTagCODE = 202,
    VKTHTMLElementTagEM = 203,
    VKTHTMLElementTagI = 204,
    VKTHTMLElementTagQ = 205,
    VKTHTMLElementTagSPAN = 206,
    VKTHTMLElementTagSTRONG = 207,
    VKTHTMLElementTagSUB = 208,
    VKTHTMLElementTagSUP = 209,
    VKTHTMLElementTagBR = 210,
    VKTHTMLElementTagIMG = 211,
    VKTHTMLElementTagU = 212,
    VKTHTMLElementTagS = 213,
    VKTHTMLElementTagSTRIKE = 214,
    VKTHTMLElementTagFONT = 215,
    VKTHTMLElementTagLI = 300,
    VKTHTMLElementTagTHEAD = 400,
    VKTHTMLElementTagTBODY = 401,
    VKTHTMLElementTagTFOOT = 402,
    VKTHTMLElementTagTR = 403,
    VKTHTMLElementTagTH = 404,
    VKTHTMLElementTagTD = 405,
    VKTHTMLElementTagCOLGROUP = 406,
    VKTHTMLElementTagCOL = 407,
};

using VKTHTMLElementFlags = quint8;
enum : VKTHTMLElementFlags {
    VKTHTMLElementFlagHasElementChildren = 1,
    // The element's content is one text node; it has no element children.
    VKTHTMLElementFlagHasTextNodeChild = 2,
    // The element produces characters of its own (a line break, an image, a rule).
    VKTHTMLElementFlagHasImplicitText = 4,
    // A separator lies between the element before it and this one.
    VKTHTMLElementFlagStartsOnNewLine = 8,
    VKTHTMLElementFlagSeparatedByTab = 16,
};

// The tag of a name, compared in upper case; 0 for a name not in the table.
VKTHTMLElementTag VKTHTMLElementTagFromTagName(const QString &tagName);
// The upper-case name of a tag, or a null string for an unknown number.
QString VKTStringFromHTMLElementTag(VKTHTMLElementTag tag);
// The names of the set bits in bit order, joined by " | " (bits without a name are left out).
QString VKTStringFromHTMLElementFlags(VKTHTMLElementFlags flags);

struct VKTHTMLElement
{
    quint32 ID = 0;
    // VKTElementID_NotFound (0xFFFFFFFF) for an element without parent.
    quint32 parentID = 0;
    quint32 tag = 0;
    quint8 flags = 0;

    friend bool operator==(const VKTHTMLElement &, const VKTHTMLElement &) = default;
};

[[nodiscard]] constexpr VKTHTMLElement VKTHTMLElementMake(VKTElementID elementID,
                                                          VKTElementID parentID,
                                                          VKTHTMLElementTag tag,
                                                          VKTHTMLElementFlags flags)
{
    return { elementID, parentID, tag, flags };
}
// ID and parent ID 0xFFFFFFFF, tag 0, no flags.
[[nodiscard]] constexpr VKTHTMLElement VKTHTMLElementMakeNone()
{
    return { 0xFFFFFFFF, 0xFFFFFFFF, 0, 0 };
}
constexpr bool VKTEqualHTMLElements(VKTHTMLElement a, VKTHTMLElement b)
{
    return a == b;
}
constexpr bool VKTHTMLElementEqualsNone(VKTHTMLElement element)
{
    return element == VKTHTMLElementMakeNone();
}
constexpr VKTElementID VKTHTMLElementGetElementID(VKTHTMLElement element)
{
    return element.ID;
}
constexpr VKTElementID VKTHTMLElementGetParentID(VKTHTMLElement element)
{
    return element.parentID;
}
constexpr VKTHTMLElementTag VKTHTMLElementGetTag(VKTHTMLElement element)
{
    return element.tag;
}
constexpr bool VKTHTMLElementHasElementChildren(VKTHTMLElement element)
{
    return element.flags & VKTHTMLElementFlagHasElementChildren;
}
constexpr bool VKTHTMLElementHasTextNodeChild(VKTHTMLElement element)
{
    return element.flags & VKTHTMLElementFlagHasTextNodeChild;
}
constexpr bool VKTHTMLElementStartsOnNewLine(VKTHTMLElement element)
{
    return element.flags & VKTHTMLElementFlagStartsOnNewLine;
}
// "<tag name> <ID> (root|parent <ID>), <flag names>".
QString VKTStringFromHTMLElement(VKTHTMLElement element);
