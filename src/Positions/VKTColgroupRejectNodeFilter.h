#pragma once

#include "Platform/DOM/NodeFilter.h"

/*!
    \brief Rejects COLGROUP nodes and accepts all others.

    In a node iterator rejection acts as skip, so the COL elements inside a COLGROUP are still
    visited; the navigation code passes over them itself.
*/
class VKTColgroupRejectNodeFilter : public Platform::DOM::NodeFilter
{
public:
    Result acceptNode(const Platform::DOM::Node &node) const override;

    static std::shared_ptr<const VKTColgroupRejectNodeFilter> shared();
};
