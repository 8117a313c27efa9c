/*
 * Links element records into a tree and answers questions about it: neighbours, enclosing table,
 * end of text, and a pre-order walk. The links are raw pointers and nothing here frees a record,
 * so the owner of the records must keep them alive while the tree is used. Child access goes
 * through VKTDOMElementGetChildren, which supplies an empty list where none exists. The row and
 * list item searches report a broken structure through an error string, apart from a plain null
 * answer.
 */
#include "Positions/VKTDOMElement.h"

#include "Platform/Foundation/Assertions.h"

VKTDOMElementRef VKTDOMElementChildren::childAtIndex(quint32 index) const
{
    TAVREL_ASSERT(index < m_children.size(), QStringLiteral("Index %1 out of bounds.").arg(index));
    return m_children[index];
}

quint32 VKTDOMElementChildren::addChild(VKTDOMElementRef child)
{
    if (m_children.size() == m_children.capacity())
        m_children.reserve(m_children.capacity() + growthIncrement);
    m_children.push_back(child);
    return count();
}

void VKTDOMElementAddChild(VKTDOMElementRef parent, VKTDOMElementRef child)
{
    if (!parent->children)
        parent->children = std::make_unique<VKTDOMElementChildren>();
    // Read before the append, or the child would become its own previous sibling. The child must
    // not have a parent yet, since nothing here unlinks it from an earlier list.
    VKTDOMElementRef last = parent->children->lastChild();
    child->parent = parent;
    child->previousSibling = last;
    child->nextSibling = nullptr;
    if (last)
        last->nextSibling = child;
    parent->children->addChild(child);
}

const VKTDOMElementChildren &VKTDOMElementGetChildren(const VKTDOMElement *element)
{
    // One shared empty list serves both a null element and one that never had a child, so callers
    // can iterate without testing for either.
    static const VKTDOMElementChildren empty;
    return element && element->children ? *element->children : empty;
}

VKTDOMElementRef VKTDOMElementGetFirstChild(const VKTDOMElement *element)
{
    return VKTDOMElementGetChildren(element).firstChild();
}

VKTDOMElementRef VKTDOMElementGetLastChild(const VKTDOMElement *element)
{
    return VKTDOMElementGetChildren(element).lastChild();
}

bool VKTDOMElementGeneratesText(const VKTDOMElement *element)
{
    return element->flags
        & (VKTHTMLElementFlagHasTextNodeChild | VKTHTMLElementFlagHasImplicitText);
}

bool VKTDOMElementSeparatedFromPreviousSibling(const VKTDOMElement *element)
{
    return element->flags & (VKTHTMLElementFlagStartsOnNewLine | VKTHTMLElementFlagSeparatedByTab);
}

bool VKTDOMElementIsTextNode(const VKTDOMElement *element)
{
    return element->flags & VKTHTMLElementFlagHasTextNodeChild;
}

quint32 VKTDOMElementGetNextCodeUnitIndex(const VKTDOMElement *element)
{
    // Follows last children down, so an element with children answers with the end of its deepest
    // last descendant and its own length is not used.
    while (const VKTDOMElement *last = VKTDOMElementGetLastChild(element))
        element = last;
    return element->codeUnitIndex + element->codeUnitLength;
}

VKTDOMElementRef VKTDOMElementGetContainingTable(const VKTDOMElement *element)
{
    // Starts at the parent, so a nested table answers with the outer one.
    for (VKTDOMElementRef ancestor = element->parent; ancestor; ancestor = ancestor->parent) {
        if (ancestor->type == VKTHTMLElementTagTABLE)
            return ancestor;
    }
    return nullptr;
}

bool VKTDOMElementIsTBODY_THEAD_TFOOT(const VKTDOMElement *element)
{
    // The range test relies on the three section tags being adjacent in the enumeration. Null
    // gives false, which ends the section loop of the row search.
    return element && element->type >= VKTHTMLElementTagTHEAD
        && element->type <= VKTHTMLElementTagTFOOT;
}

// Null has two meanings: with the error set the structure is broken, with it untouched there is no
// earlier row. The caller must therefore pass a string that is empty beforehand.
VKTDOMElementRef VKTDOMElementGetPreviousTableRow(const VKTDOMElement *element, QString *error)
{
    TAVREL_ASSERT(element->type == VKTHTMLElementTagTR,
                  QStringLiteral("The current element must be a table row. This function is "
                                 "invalid for other elements."));
    if (VKTDOMElementRef sibling = element->previousSibling) {
        if (sibling->type != VKTHTMLElementTagTR) {
            *error = QStringLiteral("The current DOM document structure is inconsistent. THEAD, "
                                    "TBODY and TFOOT may only contain TR elements.");
            return nullptr;
        }
        return sibling;
    }
    const VKTDOMElement *section = element->parent;
    if (!VKTDOMElementIsTBODY_THEAD_TFOOT(section)) {
        *error = QStringLiteral("According to the QHTML2 spec, a TR element must be directly "
                                "nested inside a THEAD, TFOOT or TBODY element.");
        return nullptr;
    }
    // Sections without rows are skipped: after a THEAD ending in row 3 and an empty TBODY, the
    // first row of the next TBODY gets row 3. A sibling that is not a section ends the search.
    for (section = section->previousSibling; VKTDOMElementIsTBODY_THEAD_TFOOT(section);
         section = section->previousSibling) {
        if (VKTDOMElementRef row = VKTDOMElementGetLastChild(section)) {
            if (row->type != VKTHTMLElementTagTR) {
                *error = QStringLiteral("According to QHTML2, THEAD, TFOOT and TBODY may only "
                                        "contain TR elements.");
                return nullptr;
            }
            return row;
        }
    }
    return nullptr;
}

VKTDOMElementRef
VKTDOMElementGetPreviousListItemOrPreviousSiblingOfParent(const VKTDOMElement *element,
                                                          QString *error)
{
    TAVREL_ASSERT(element->type == VKTHTMLElementTagLI,
                  QStringLiteral("The current element must be a list item. This function is "
                                 "invalid for other elements."));
    if (VKTDOMElementRef sibling = element->previousSibling) {
        if (sibling->type != VKTHTMLElementTagLI) {
            *error = QStringLiteral("The current DOM document structure is inconsistent. OL and "
                                    "UL may only contain LI elements.");
            return nullptr;
        }
        return sibling;
    }
    const VKTDOMElement *list = element->parent;
    if (!list || (list->type != VKTHTMLElementTagOL && list->type != VKTHTMLElementTagUL)) {
        *error = QStringLiteral("According to the QHTML2 spec, an LI element must be directly "
                                "nested inside an OL or UL element.");
        return nullptr;
    }
    // The first item follows whatever stands before its list, of any type. Null without an error
    // means the list is itself a first child.
    return list->previousSibling;
}

void VKTDOMElementAcceptVisitor(VKTDOMElementRef element,
                                const std::function<void(VKTDOMElementRef)> &visitor)
{
    if (!element)
        return;
    std::vector<VKTDOMElementRef> stack { element };
    while (!stack.empty()) {
        VKTDOMElementRef current = stack.back();
        stack.pop_back();
        visitor(current);
        const VKTDOMElementChildren &children = VKTDOMElementGetChildren(current);
        // Pushed last to first so that they pop in document order: of children 1 and 2, 1 ends on
        // top and its descendants are visited before 2. The explicit stack keeps deep trees from
        // exhausting the call stack.
        for (quint32 i = children.count(); i > 0; --i)
            stack.push_back(children.childAtIndex(i - 1));
    }
}

QString VKTStringFromDOMElement(const VKTDOMElement *element)
{
    return QStringLiteral("<%1 %2>")
        .arg(VKTStringFromHTMLElementTag(element->type))
        .arg(element->ID);
}
