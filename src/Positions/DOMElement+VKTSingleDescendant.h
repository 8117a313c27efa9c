#pragma once

#include <QStringList>

namespace Platform::DOM {
class Element;
}

namespace VKTSingleDescendant {

// YES when, walking up from the receiver through parent elements, an element whose node name is
// in the list is reached while every element below it on the way is its parent's only child
// node (text counts).
bool vkt_isSingleDescendantOfBlockElementInList(const Platform::DOM::Element *element,
                                                const QStringList &names);
// YES when the receiver is the element, or every node from the receiver up to the element has no
// sibling nodes and the element is reached through parent elements.
bool vkt_isSingleDescendantOfElement(const Platform::DOM::Element *element,
                                     const Platform::DOM::Element *ancestor);

} // namespace VKTSingleDescendant
