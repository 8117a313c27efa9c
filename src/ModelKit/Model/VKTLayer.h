#pragma once

#include "ModelKit/Model/Generated/_VKTLayer.h"

/*!
    \brief The container of a document's quotations: a document has layers, each layer holds
    quotations, and every quotation belongs to one layer.

    \note Thread: the context's queue.
*/
class VKTLayer : public _VKTLayer
{
    TAVREL_OBJECT(VKTLayer, _VKTLayer)
public:
    using _VKTLayer::_VKTLayer;

    QList<VKTLayerNode *> allRepresentingNodes() const { return nodes(); }
};
