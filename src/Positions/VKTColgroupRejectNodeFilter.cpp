/*
 * Makes a traversal pass over column group nodes, matched by their upper-case name, through one
 * shared filter without state of its own.
 */
#include "Positions/VKTColgroupRejectNodeFilter.h"

#include "Platform/DOM/Node.h"

Platform::DOM::NodeFilter::Result
VKTColgroupRejectNodeFilter::acceptNode(const Platform::DOM::Node &node) const
{
    return node.nodeName() == u"COLGROUP" ? Reject : Accept;
}

std::shared_ptr<const VKTColgroupRejectNodeFilter> VKTColgroupRejectNodeFilter::shared()
{
    static const auto filter = std::make_shared<const VKTColgroupRejectNodeFilter>();
    return filter;
}
