/*
 * Builds a group from selected nodes by running two other actions in the same context: one creates
 * the group from the collected entities, the next places a node for it in the network. Nodes are
 * first resolved from their ids and reduced to entities of one kind. The second action needs the
 * group made by the first, so each result is checked before going on, and the results are combined
 * into the one returned.
 */
#include "EditingActions/VKTGroupNodesAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTCreateGroupAndAddEntitiesAction.h"
#include "EditingActions/VKTCreateNetworkNodesAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"

#include <QPointF>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// What a node offers to a group: its document, memo, code or network; a quotation's document.
VKTEntity *groupableEntity(const VKTNode &node)
{
    // The cast gives null both for a node that represents nothing and for an object that is not an
    // entity; the caller skips such nodes instead of failing.
    auto *entity = dynamic_cast<VKTEntity *>(node.representedEntity());
    if (!entity)
        return nullptr;
    switch (entity->entityType()) {
    case VKTEntityTypeDocument:
    case VKTEntityTypeMemo:
    case VKTEntityTypeTag:
    case VKTEntityTypeNetwork:
        return entity;
    case VKTEntityTypeQuotation: {
        const auto *quotation = static_cast<VKTQuotation *>(entity);
        VKTLayer *layer = quotation->layer();
        // A quotation reaches its document through its layer, so one without a layer offers
        // nothing.
        return layer ? layer->document() : nullptr;
    }
    default:
        return nullptr;
    }
}

} // namespace

VKTGroupNodesAction::VKTGroupNodesAction(const QList<VKTNode *> &nodes)
{
    for (VKTNode *node : nodes)
        m_nodes.append(node ? node->objectID() : Platform::ObjectID());
}

VKTGroupNodesAction::~VKTGroupNodesAction() = default;

QString VKTGroupNodesAction::className() const
{
    return u"VKTGroupNodesAction"_s;
}

VKTNode *VKTGroupNodesAction::groupNode() const
{
    return m_groupNode.get();
}

VKTActionResultPtr VKTGroupNodesAction::performWithContext(VKTActionContext &context)
{
    // Cleared first, so that an early return does not leave the node of a previous run behind.
    m_groupNode = nullptr;
    if (m_nodes.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_nodes.size()),
                               Support::localized("Grouping node(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    VKTNetwork *network = nullptr;
    QList<VKTEntity *> entries;
    quint64 kind = 0;
    for (const Platform::ObjectID &id : std::as_const(m_nodes)) {
        Platform::Error error;
        auto *node = Support::existing<VKTNode>(id, projectContext, &error);
        if (!node)
            return VKTActionResult::failureWithError(error);
        // Overwritten for each node, including those that offer no entity, so the last node in the
        // list decides which network receives the group's node.
        network = node->toOneAs<VKTNetwork>(u"network"_s);
        VKTEntity *entity = groupableEntity(*node);
        if (!entity)
            continue;
        // The first entity fixes the kind: memo, code, memo gives a memo group with two entries,
        // and the code is dropped without an error.
        if (entries.isEmpty())
            kind = entity->entityType();
        // A document reached from several of its quotations is offered each time.
        if (entity->entityType() == kind)
            entries.append(entity);
    }
    // Counts entries, not distinct entities: two quotation nodes of one document give two entries
    // and pass.
    if (entries.size() < 2 || !network)
        return VKTActionResult::unchanged();
    Platform::Error error;
    VKTProject *project
        = Support::projectOrProjectInContext(network->project(), projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);

    VKTActionResultPtr result = VKTActionResult::unchanged();
    const auto group = std::make_shared<VKTCreateGroupAndAddEntitiesAction>(entries, project);
    result = result->resultByCombiningWithResult(*context.performAction(group));
    if (result->hasNotCompleted())
        return result;
    // Without a group there is nothing to show, so the first action's result is returned and
    // groupNode stays null.
    VKTEntityGroup *made = group->entityGroup();
    if (!made)
        return result;
    const auto node = std::make_shared<VKTCreateNetworkNodesAction>(
        network, QList<VKTEntity *> { made }, QPointF(0, 0));
    result = result->resultByCombiningWithResult(*context.performAction(node));
    if (result->hasNotCompleted())
        return result;
    const QList<VKTNode *> nodes = node->nodes();
    m_groupNode = nodes.isEmpty() ? nullptr : nodes.first();
    return result;
}

VKTActionResultPtr VKTGroupNodesAction::finishSuccessfully(bool successfully,
                                                           VKTActionContext &context)
{
    return Support::finishOutput(m_groupNode, successfully, *context.projectContext());
}
