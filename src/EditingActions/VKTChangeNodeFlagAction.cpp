/*
 * Stores the object IDs of the given nodes at construction and, when run, looks each one up again
 * in the context's project store before touching it. Subclasses steer the loop through two hooks:
 * flagKey names the attribute that is compared and written, and servesNode can leave a node out.
 * The result starts as Unchanged and turns to Success at the first write.
 */
#include "EditingActions/VKTChangeNodeFlagAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTChangeNodeFlagAction::VKTChangeNodeFlagAction(const QList<VKTNode *> &nodes, bool flag)
    : m_flag(flag)
{
    // A null node becomes a default ObjectID instead of being dropped, so m_nodes has one entry
    // per node given.
    for (VKTNode *node : nodes)
        m_nodes.append(node ? node->objectID() : Platform::ObjectID());
}

VKTChangeNodeFlagAction::~VKTChangeNodeFlagAction() = default;

bool VKTChangeNodeFlagAction::servesNode(const VKTNode &) const
{
    return true;
}

bool VKTChangeNodeFlagAction::representsDocumentQuotationOrMemo(const VKTNode &node)
{
    // The cast also yields null when the node represents nothing, so such a node counts as none of
    // the three types.
    const auto *entity = dynamic_cast<const VKTEntity *>(node.representedEntity());
    if (!entity)
        return false;
    const quint64 type = entity->entityType();
    return type == VKTEntityTypeDocument || type == VKTEntityTypeQuotation
        || type == VKTEntityTypeMemo;
}

VKTActionResultPtr VKTChangeNodeFlagAction::performWithContext(VKTActionContext &context)
{
    if (m_nodes.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_nodes.size()),
                               Support::localized("Change node(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const QString key = flagKey();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    VKTNetwork *network = nullptr;
    for (const Platform::ObjectID &id : std::as_const(m_nodes)) {
        // A node deleted since the editor built the action (another window removed it): the
        // lookup's error, never an abort.
        Platform::Error error;
        auto *node = Support::existing<VKTNode>(id, projectContext, &error);
        if (!node)
            return VKTActionResult::failureWithError(error);
        // Read before the servesNode test, so a run that skips a node still knows its network for
        // the dirty mark below.
        network = node->toOneAs<VKTNetwork>(u"network"_s);
        if (!servesNode(*node))
            continue;
        // With the flag true and nodes holding true, false, true, only the second is written and
        // the result is Success.
        if (node->value(key).toBool() != m_flag) {
            node->setValue(key, m_flag);
            result = VKTActionResult::success();
        }
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    if (network && network->adHocValue())
        network->setDirtyValue(true);
    context.setUndoActionName(Support::localized("Change Node(s)"));
    return result;
}
