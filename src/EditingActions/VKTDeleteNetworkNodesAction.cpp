/*
 * Deletes network nodes directly in the object context, apart from the run that entities share.
 * Nodes are held by object ID and looked up again when the action performs, and the first one that
 * cannot be found ends the run with a failure. Once all are deleted, an ad hoc network is marked
 * dirty and the undo name is set.
 */
#include "EditingActions/VKTDeleteNetworkNodesAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTDeleteNetworkNodesAction::VKTDeleteNetworkNodesAction(const QList<VKTNode *> &nodes)
    : m_nodeIDs(Support::objectIDs(nodes))
    , m_givenCount(nodes.size())
{ }

VKTDeleteNetworkNodesAction::~VKTDeleteNetworkNodesAction() = default;

QString VKTDeleteNetworkNodesAction::className() const
{
    return u"VKTDeleteNetworkNodesAction"_s;
}

QVariantMap VKTDeleteNetworkNodesAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenCount) } };
}

VKTActionResultPtr VKTDeleteNetworkNodesAction::validateWithContext(VKTActionContext &)
{
    return m_nodeIDs.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();
}

VKTActionResultPtr VKTDeleteNetworkNodesAction::performWithContext(VKTActionContext &context)
{
    if (m_nodeIDs.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_nodeIDs.size()),
                               Support::localized("Deleting node(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    VKTNetwork *network = nullptr;
    for (const Platform::ObjectID &id : std::as_const(m_nodeIDs)) {
        // Fresh for each node, so the failure below carries the error of this lookup and not of an
        // earlier one.
        Platform::Error error;
        auto *node = Support::existing<VKTNode>(id, projectContext, &error);
        // Gone since the editor asked (another window's undo): a failure, never an abort.
        if (!node || node->isDeleted())
            return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
        // Read before the deletion, while the node still refers to its network. Each pass
        // overwrites it, so the check after the loop sees the last node's network.
        network = Platform::objectCast<VKTNetwork>(node->valueForKey(u"network"_s));
        projectContext.deleteObject(node);
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    // The pointer stays null when the value read is no network; a network that is not ad hoc is
    // left as it is.
    if (network && network->adHocValue())
        network->setDirtyValue(true);
    // Reached only when every node was deleted; the failure and cancel returns above leave the
    // undo name unset.
    context.setUndoActionName(Support::localized("Delete Node(s)"));
    return VKTActionResult::success();
}
