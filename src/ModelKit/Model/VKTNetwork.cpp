#include "ModelKit/Model/VKTNetwork.h"

#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityGroupNode.h"
#include "ModelKit/Model/VKTLayerNode.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTNetworkNode.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTTagNode.h"

using namespace Qt::StringLiterals;

namespace {

template<class Node> void appendNetworkNodes(QList<VKTNode *> &nodes, const QList<Node *> &set)
{
    for (Node *node : set)
        nodes.append(node);
}

} // namespace

const Platform::ObjectClass &VKTNetwork::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTNetwork>(u"VKTNetwork"_s).build();
    return info;
}

QList<VKTNetworkNode *> VKTNetwork::allRepresentingNodes() const
{
    return nodes();
}

QList<VKTNode *> VKTNetwork::allNodes() const
{
    QList<VKTNode *> all;
    all.reserve(numberOfAllNodes());
    appendNetworkNodes(all, documentNodes());
    appendNetworkNodes(all, entityGroupNodes());
    appendNetworkNodes(all, layerNodes());
    appendNetworkNodes(all, memoNodes());
    appendNetworkNodes(all, networkNodes());
    appendNetworkNodes(all, quotationNodes());
    appendNetworkNodes(all, tagNodes());
    return all;
}

qsizetype VKTNetwork::numberOfAllNodes() const
{
    return documentNodes().size() + entityGroupNodes().size() + layerNodes().size()
        + memoNodes().size() + networkNodes().size() + quotationNodes().size() + tagNodes().size();
}
