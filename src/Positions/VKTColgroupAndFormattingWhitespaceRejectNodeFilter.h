#pragma once

#include "Platform/DOM/NodeFilter.h"

/*!
    \brief Rejects COLGROUP nodes and text nodes that are formatting white space; accepts all
    others.

    Formatting white space is a text node whose parent may not hold text in QHTML2 (the parent's
    lower-case name is not one of the inline elements a, b, code, em, i, q, u, span, strong, sub,
    sup or pre) and whose text is empty after trimming the kit's breaking white space and newline
    set.
*/
class VKTColgroupAndFormattingWhitespaceRejectNodeFilter : public Platform::DOM::NodeFilter
{
public:
    Result acceptNode(const Platform::DOM::Node &node) const override;

    static bool nodeIsFormattingWhitespace(const Platform::DOM::Node &node);
    static std::shared_ptr<const VKTColgroupAndFormattingWhitespaceRejectNodeFilter> shared();
};
