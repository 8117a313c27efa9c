#pragma once

#include "Conversion/VKTQHTML2ConverterContext.h"

namespace Platform::DOM {
class Element;
}

/*!
    \brief Lists of QHTML2 hold list items only, and list items stand only in lists.

    Working from the innermost elements outward: a list item outside a list gets a UL of its own
    in its place (two side by side get two lists); in a list, anything that is neither an item
    nor a list moves to the end of the sibling before it (an item, or a nested list), or, as the
    list's first child, before the list (an element keeping its computed style and alignment);
    a nested list moves into the item before it, or, as the list's first child, into the item
    after it, or, alone, into a new item; a nested list after another one, or first and followed
    by something other than an item, stays. A list that holds neither items nor lists becomes a
    DIV (with the list's computed style) of paragraphs: text in new spans and inline elements
    in a new P (aligned as the list was), every other node on its own.

    Always succeeds; sets no flag of the context.
*/
class VKTQHTML2ConverterHandleInvalidListItemsPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;

    void handleElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
    // Replaces a list without items by a DIV of paragraphs.
    void dissolveElement(Platform::DOM::Element *list, VKTQHTML2ConverterContext &context);
};
