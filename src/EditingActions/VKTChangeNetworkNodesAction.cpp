/*
 * Applies new layout attributes to network nodes, pairing the two lists by index. The constructor
 * stores object IDs; performing looks each node up in the run's project context, compares its
 * present layout with the wanted one and writes the fields that differ. One changed field in one
 * node is enough for Success.
 */
#include "EditingActions/VKTChangeNetworkNodesAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "Platform/Foundation/Assertions.h"
#include "Presentation/VKTNode+VKTView.h"
#include "Presentation/VKTNodeLayoutAttributes.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// Writes \a value to \a key when it differs from what the node holds; whether it did.
template<class T> bool setIfChanged(VKTNode &node, const QString &key, T current, T value)
{
    // Equal values cause no write, and the returned flag lets the caller tell Success from
    // Unchanged. Both values share the type T, so they must have the same type at the call.
    if (current == value)
        return false;
    node.setValue(key, QVariant::fromValue(value));
    return true;
}

} // namespace

VKTChangeNetworkNodesAction::VKTChangeNetworkNodesAction(const QList<VKTNode *> &nodes,
                                                         const QList<QVariant> &layoutAttributes)
    : m_layoutAttributes(layoutAttributes)
{
    TAVREL_ASSERT(!nodes.isEmpty(), Platform::invalidParameterMessage("nodes.count > 0"));
    // performWithContext() reads both lists with one index, so a shorter attribute list would be
    // read past its end.
    TAVREL_ASSERT(nodes.size() == layoutAttributes.size(),
                  Platform::invalidParameterMessage("nodes.count == layoutAttributes.count"));
    // A null node still takes a slot, with a default ID, so later indexes keep matching: in A,
    // null, C the attributes at index 2 still belong to C.
    for (VKTNode *node : nodes)
        m_nodes.append(node ? node->objectID() : Platform::ObjectID());
}

VKTChangeNetworkNodesAction::~VKTChangeNetworkNodesAction() = default;

QString VKTChangeNetworkNodesAction::className() const
{
    return u"VKTChangeNetworkNodesAction"_s;
}

VKTActionResultPtr VKTChangeNetworkNodesAction::performWithContext(VKTActionContext &context)
{
    // One unit per node, matched by the advance() that ends each round of the loop.
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_nodes.size()),
                               Support::localized("Change nodes…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    VKTNetwork *network = nullptr;
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        Platform::Error error;
        auto *node = Support::existing<VKTNode>(m_nodes.at(i), projectContext, &error);
        // A single node that cannot be found fails the run with the lookup's error, even if
        // earlier nodes were already written.
        if (!node)
            return VKTActionResult::failureWithError(error);
        // Replaced in each round, so the dirty mark after the loop goes to the last node's
        // network; this covers all nodes as long as they share one.
        network = node->toOneAs<VKTNetwork>(u"network"_s);
        const VKTNodeLayoutAttributes now = VKTNodeView::layoutAttributes(*node);
        const VKTNodeLayoutAttributes wanted
            = VKTNodeLayoutAttributesBoxing::nodeLayoutAttributesValue(m_layoutAttributes.at(i));
        bool changed = false;
        // With |= every call runs, so all nine fields are compared; a short-circuiting || would
        // stop writing after the first difference.
        changed |= setIfChanged(*node, u"frameX"_s, now.x, wanted.x);
        changed |= setIfChanged(*node, u"frameY"_s, now.y, wanted.y);
        changed |= setIfChanged(*node, u"frameWidth"_s, now.width, wanted.width);
        changed |= setIfChanged(*node, u"frameHeight"_s, now.height, wanted.height);
        changed |= setIfChanged(*node, u"zIndex"_s, now.zIndex, wanted.zIndex);
        changed |= setIfChanged(*node, u"positionedManually"_s, now.positionedManually,
                                wanted.positionedManually);
        changed |= setIfChanged(*node, u"resizedManually"_s, now.resizedManually,
                                wanted.resizedManually);
        changed |= setIfChanged(*node, u"showsComment"_s, now.showsComment, wanted.showsComment);
        changed |= setIfChanged(*node, u"showsPreview"_s, now.showsPreview, wanted.showsPreview);
        // Not set back by later rounds: if only the second of three nodes differs, the result is
        // still Success.
        if (changed)
            result = VKTActionResult::success();
        // Cancelling returns from inside the loop, as a failed lookup does, so the dirty mark and
        // the undo name are reached only after the last node.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    if (network && network->adHocValue())
        network->setDirtyValue(true);
    context.setUndoActionName(Support::localized("Change Node(s)"));
    return result;
}
