#pragma once

#include <functional>
#include <memory>

namespace Platform::DOM {

class Node;

/*!
    \brief The DOM's node filter: which nodes a tree walker or node iterator stops at.

    A tree walker does not descend into a rejected node; a node iterator, which walks the tree
    as a flat list, treats reject like skip and still visits the node's descendants.
*/
class NodeFilter
{
public:
    enum Result : short { Accept = 1, Reject = 2, Skip = 3 };

    // The DOM's whatToShow bits (1 << (node type - 1)).
    static constexpr unsigned ShowAll = 0xFFFFFFFF;
    static constexpr unsigned ShowElement = 0x1;
    static constexpr unsigned ShowText = 0x4;
    static constexpr unsigned ShowComment = 0x80;
    static constexpr unsigned ShowDocument = 0x100;
    static constexpr unsigned ShowDocumentType = 0x200;

    virtual ~NodeFilter() = default;
    virtual Result acceptNode(const Node &node) const = 0;

    // A filter that calls a function.
    static std::shared_ptr<const NodeFilter>
    fromFunction(std::function<Result(const Node &)> function);
};

} // namespace Platform::DOM
