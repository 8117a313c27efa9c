/*
 * Wraps a std::function in a private NodeFilter subclass, so a plain callable can serve where a
 * shared filter object is wanted; each acceptNode() call goes straight to the stored function.
 */
#include "Platform/DOM/NodeFilter.h"

namespace Platform::DOM {

namespace {

class FunctionNodeFilter final : public NodeFilter
{
public:
    explicit FunctionNodeFilter(std::function<Result(const Node &)> function)
        : m_function(std::move(function))
    { }
    Result acceptNode(const Node &node) const override { return m_function(node); }

private:
    std::function<Result(const Node &)> m_function;
};

} // namespace

std::shared_ptr<const NodeFilter>
NodeFilter::fromFunction(std::function<Result(const Node &)> function)
{
    return std::make_shared<FunctionNodeFilter>(std::move(function));
}

} // namespace Platform::DOM
