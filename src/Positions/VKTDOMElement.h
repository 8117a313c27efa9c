#pragma once

#include "Positions/VKTHTMLElement.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct VKTDOMElement;
using VKTDOMElementRef = VKTDOMElement *;

/*!
    \brief The children of a `VKTDOMElement` record, in order. Records without children share one
    empty list (`VKTDOMElementGetChildren`), so callers always get a list.

    The list refers to its records; the records belong to the document that made them, which
    releases them all together (see `VKTDOMDocument`), so releasing a deep tree never recurses.
*/
class VKTDOMElementChildren
{
public:
    // Lists grow by this many references when full.
    static constexpr quint32 growthIncrement = 10;

    quint32 count() const { return quint32(m_children.size()); }
    // A hard assertion past the count ("Index %u out of bounds.").
    VKTDOMElementRef childAtIndex(quint32 index) const;
    // Appends; answers the new count.
    quint32 addChild(VKTDOMElementRef child);
    VKTDOMElementRef firstChild() const
    {
        return m_children.empty() ? nullptr : m_children.front();
    }
    VKTDOMElementRef lastChild() const { return m_children.empty() ? nullptr : m_children.back(); }

private:
    std::vector<VKTDOMElementRef> m_children;
};

/*!
    \brief One element of the compact tree built from the page data: IDs, tag number, where the
    element starts in the canonical text and how many code units it produces itself, its flags,
    and its links in the tree.
*/
struct VKTDOMElement
{
    quint32 ID = 0;
    VKTHTMLElementTag type = 0;
    quint32 codeUnitIndex = 0;
    quint32 codeUnitLength = 0;
    VKTHTMLElementFlags flags = 0;
    VKTDOMElementRef parent = nullptr;
    VKTDOMElementRef nextSibling = nullptr;
    VKTDOMElementRef previousSibling = nullptr;
    // Absent until the first child is added.
    std::unique_ptr<VKTDOMElementChildren> children;
};

// Links the child after the parent's last child and appends it to the parent's list.
void VKTDOMElementAddChild(VKTDOMElementRef parent, VKTDOMElementRef child);

// The record's list, or the shared empty list.
const VKTDOMElementChildren &VKTDOMElementGetChildren(const VKTDOMElement *element);
VKTDOMElementRef VKTDOMElementGetFirstChild(const VKTDOMElement *element);
VKTDOMElementRef VKTDOMElementGetLastChild(const VKTDOMElement *element);

// Flag 2 or 4.
bool VKTDOMElementGeneratesText(const VKTDOMElement *element);
// Flag 8 or 16.
bool VKTDOMElementSeparatedFromPreviousSibling(const VKTDOMElement *element);
// Flag 2.
bool VKTDOMElementIsTextNode(const VKTDOMElement *element);

// The code-unit index after the element: through last children down to a record without
// children, its index plus its length.
quint32 VKTDOMElementGetNextCodeUnitIndex(const VKTDOMElement *element);
// The nearest TABLE ancestor, or none.
VKTDOMElementRef VKTDOMElementGetContainingTable(const VKTDOMElement *element);
bool VKTDOMElementIsTBODY_THEAD_TFOOT(const VKTDOMElement *element);

// The row before a TR: its previous sibling, or the last row of the nearest earlier non-empty
// table section; none when there is none. Null with a reason when the tree breaks the table rules
// (a sibling or section child that is not a TR, a row outside a section); the element must be a
// TR (a hard assertion).
VKTDOMElementRef VKTDOMElementGetPreviousTableRow(const VKTDOMElement *element, QString *error);
// The element before an LI: its previous sibling, else its list's previous sibling; null with a
// reason when the tree breaks the list rules. The element must be an LI (a hard assertion).
VKTDOMElementRef
VKTDOMElementGetPreviousListItemOrPreviousSiblingOfParent(const VKTDOMElement *element,
                                                          QString *error);

// Calls the visitor with the record and then each descendant, depth first in pre-order (without
// recursion, so a deep tree cannot exhaust the stack).
void VKTDOMElementAcceptVisitor(VKTDOMElementRef element,
                                const std::function<void(VKTDOMElementRef)> &visitor);

// "<tag name ID>".
QString VKTStringFromDOMElement(const VKTDOMElement *element);
