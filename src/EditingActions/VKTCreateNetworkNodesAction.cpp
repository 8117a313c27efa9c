/*
 * Turns a list of entities into nodes of one network, in two phases. Construction settles the
 * layout: records are handed in or computed from the network's present nodes, then kept beside the
 * entities' object IDs in parallel lists. performWithContext looks the IDs up in the run's
 * context, and entity i takes record i when a node has to be inserted for it. The nodes are
 * gathered as weak references and stored only at the end of a completed run, after which
 * finishSuccessfully passes them on.
 */
#include "EditingActions/VKTCreateNetworkNodesAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/EditingActionsLogging.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "Networks/VKTNKNodeViewMeasures.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTNodeView.h"
#include "Presentation/VKTNode+VKTView.h"
#include "Presentation/VKTNodeLayoutAttributes.h"
#include "Presentation/VKTPresentationModelHooks.h"

#include <QHash>
#include <QImage>
#include <QTransform>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr double nodeWidth = 155.0;
constexpr double defaultIconWidth = 16.0;
constexpr qint64 previewHeight = 110;
constexpr double commentSpacing = 2.0;

// Halves away from zero, as the frame fields take them.
qint64 roundedAwayFromZero(double value)
{
    return qint64(std::round(value));
}

// The icon's width in points: 16 for an entity whose kind answers no icon, 0 for a null one.
double iconWidthOfEntity(const VKTEntity &entity)
{
    if (!VKTPresentationKeys::answersKey(entity, u"iconImage"_s))
        return defaultIconWidth;
    const QImage image = VKTEntityNodeView::nodeIconImage(&entity);
    return image.isNull() ? 0 : image.deviceIndependentSize().width();
}

// The flags a new node of \a entityType takes: shown when some node of the type shows it and
// none does not.
struct SharedFlags
{
    bool showsPreview = false;
    bool showsComment = false;
};
// A type with no node in the list gets false for both flags. With three nodes of the type, two of
// them showing a preview, anyPreview and anyWithoutPreview are both true, so the preview stays
// off.
SharedFlags sharedFlagsForType(const QList<VKTNode *> &nodes, quint64 entityType)
{
    bool anyPreview = false, anyWithoutPreview = false;
    bool anyComment = false, anyWithoutComment = false;
    for (VKTNode *node : nodes) {
        const auto *represented = dynamic_cast<const VKTEntity *>(node->representedEntity());
        if (!represented || represented->entityType() != entityType)
            continue;
        const VKTNodeLayoutAttributes attributes = VKTNodeView::layoutAttributes(*node);
        (attributes.showsPreview ? anyPreview : anyWithoutPreview) = true;
        (attributes.showsComment ? anyComment : anyWithoutComment) = true;
    }
    return { anyPreview && !anyWithoutPreview, anyComment && !anyWithoutComment };
}

quint64 highestZIndex(const QList<VKTNode *> &nodes)
{
    quint64 highest = 0;
    for (VKTNode *node : nodes)
        highest = std::max(highest, VKTNodeView::layoutAttributes(*node).zIndex);
    return highest;
}

// Builds one boxed record per entity, in the same order, as the delegated constructor requires. An
// entity the network shows already takes a slot and a z-index too; performWithContext keeps its
// old node, so that slot stays vacant.
QList<QVariant> computedLayoutAttributes(VKTNetwork *network, const QList<VKTEntity *> &entities,
                                         quint64 layout, const QPointF &point)
{
    TAVREL_ASSERT(layout == VKTCreateNetworkNodesAction::CircularLayout
                      || layout == VKTCreateNetworkNodesAction::CascadeLayout,
                  u"invalid network layout constant"_s);
    // This runs while constructor arguments are evaluated, before the delegated constructor can
    // assert the network, so a null one has to be survived here.
    const QList<VKTNode *> existing = network ? network->allNodes() : QList<VKTNode *>();
    const quint64 count = quint64(entities.size());
    quint64 zIndex = highestZIndex(existing);
    // The network's nodes are read once per entity type, not once per new node.
    QHash<quint64, SharedFlags> flagsByType;
    QList<QVariant> records;
    records.reserve(entities.size());
    for (quint64 i = 0; i < count; ++i) {
        VKTEntity *entity = entities.at(qsizetype(i));
        VKTNodeLayoutAttributes attributes;
        // Incremented before use: with a highest existing index of 7, three entities get 8, 9 and
        // 10; in an empty network the first gets 1.
        attributes.zIndex = ++zIndex;
        attributes.positionedManually = true;
        attributes.resizedManually = true;
        attributes.width = qint64(nodeWidth);
        // A null entity keeps the record's default flags and height but still yields a record, so
        // both lists have equal length.
        if (entity) {
            const quint64 type = entity->entityType();
            auto flags = flagsByType.constFind(type);
            if (flags == flagsByType.constEnd())
                flags = flagsByType.insert(type, sharedFlagsForType(existing, type));
            attributes.showsPreview = flags->showsPreview;
            attributes.showsComment = flags->showsComment;
            const double title = std::ceil(VKTNKNodeViewMeasures::titleHeightForPrefix(
                VKTEntityNodeView::nodeTitlePrefix(entity), VKTEntityNodeView::nodeTitle(entity),
                nodeWidth, iconWidthOfEntity(*entity)));
            // The cast drops any fraction of the insets, while the title has been rounded up.
            // Supposing an inset of 5, a title of 17.3 and a comment of 30.2, the height is 10 +
            // 18 = 28, then 138 with the preview, then 138 + 31 + 2 = 171 with the comment.
            qint64 height = qint64(2 * VKTNKNodeViewMeasures::contentInsetY() + title);
            if (attributes.showsPreview)
                height += previewHeight;
            if (attributes.showsComment && entity->hasCommentsRelationship()) {
                // Without a comment the text is empty but is still measured, so the node gets the
                // height of an empty comment plus the spacing.
                const auto *comment = dynamic_cast<const VKTComment *>(entity->currentComment());
                const QString text = comment ? comment->plainText().trimmed() : QString();
                height = qint64(double(height)
                                + std::ceil(VKTNKNodeViewMeasures::commentHeightForComment(
                                    text, nodeWidth, attributes.showsPreview))
                                + commentSpacing);
            }
            attributes.height = height;
        }
        // The circle gives centres, so half the size is taken off to get the stored corner, and
        // the height must be final by now. A centre at x = 400 gives 400 - 77.5 = 322.5, stored as
        // 323; one at -245 gives -322.5, stored as -323.
        if (layout == VKTCreateNetworkNodesAction::CircularLayout) {
            const QPointF centre
                = VKTCreateNetworkNodesAction::circularLayoutNodeCenterForEntityAtIndex(i, point,
                                                                                        count);
            attributes.x = roundedAwayFromZero(centre.x() - double(attributes.width) * 0.5);
            attributes.y = roundedAwayFromZero(centre.y() - double(attributes.height) * 0.5);
        } else {
            // The cascade's point serves as the corner itself, without half the size taken off, so
            // nodes of different heights keep their top-left corners on one diagonal.
            const QPointF corner
                = VKTCreateNetworkNodesAction::cascadingLayoutNodeCenterForEntityAtIndex(i, point,
                                                                                         count);
            attributes.x = roundedAwayFromZero(corner.x());
            attributes.y = roundedAwayFromZero(corner.y());
        }
        records.append(VKTNodeLayoutAttributesBoxing::valueWithNodeLayoutAttributes(attributes));
    }
    return records;
}

} // namespace

// Keeps object IDs instead of the pointers, because the run looks the objects up in its own
// context. A null entity still adds an empty ID, which keeps index i of m_entities matched with
// record i. The network is asserted before its first use.
VKTCreateNetworkNodesAction::VKTCreateNetworkNodesAction(VKTNetwork *network,
                                                         const QList<VKTEntity *> &entities,
                                                         const QList<QVariant> &layoutAttributes)
    : m_layoutAttributes(layoutAttributes)
{
    TAVREL_ASSERT(network, Platform::invalidParameterMessage("network"));
    TAVREL_ASSERT(!entities.isEmpty(), Platform::invalidParameterMessage("entities.count > 0"));
    TAVREL_ASSERT(entities.size() == layoutAttributes.size(),
                  Platform::invalidParameterMessage("entities.count == layoutAttributes.count"));
    m_network = network->objectID();
    m_entities.reserve(entities.size());
    for (VKTEntity *entity : entities)
        m_entities.append(entity ? entity->objectID() : Platform::ObjectID());
}

VKTCreateNetworkNodesAction::VKTCreateNetworkNodesAction(VKTNetwork *network,
                                                         const QList<VKTEntity *> &entities,
                                                         const QPointF &point)
    : VKTCreateNetworkNodesAction(network, entities, CircularLayout, point)
{ }

// The layout is computed at construction, so nodes added to the network between then and the run
// affect neither positions nor z-indices.
VKTCreateNetworkNodesAction::VKTCreateNetworkNodesAction(VKTNetwork *network,
                                                         const QList<VKTEntity *> &entities,
                                                         quint64 layout, const QPointF &point)
    : VKTCreateNetworkNodesAction(network, entities,
                                  computedLayoutAttributes(network, entities, layout, point))
{ }

VKTCreateNetworkNodesAction::~VKTCreateNetworkNodesAction() = default;

QString VKTCreateNetworkNodesAction::className() const
{
    return u"VKTCreateNetworkNodesAction"_s;
}

// The start vector (0, -150√n) is rotated by the entity's share of the full turn, then flattened
// to 0.4 of its height. For n = 4 the radius is 300: index 0 gives the offset (0, -120), index 1
// (300, 0), index 2 (0, 120) and index 3 (-300, 0). The root makes the ellipse grow with the
// number of nodes.
QPointF VKTCreateNetworkNodesAction::circularLayoutNodeCenterForEntityAtIndex(
    quint64 index, const QPointF &centerPoint, quint64 numberOfEntities)
{
    if (numberOfEntities < 2)
        return centerPoint;
    const double n = double(numberOfEntities);
    const double angle = double(index) * 2 * std::numbers::pi / n;
    const double radius = -150.0 * std::sqrt(n);
    // Scale (1, 0.4), the rotation applied first; only the linear part moves the vector.
    QTransform transform = QTransform::fromScale(1, 0.4);
    transform.rotateRadians(angle);
    const QPointF offset = transform.map(QPointF(0, radius)) - transform.map(QPointF(0, 0));
    return centerPoint + offset;
}

QPointF VKTCreateNetworkNodesAction::cascadingLayoutNodeCenterForEntityAtIndex(
    quint64 index, const QPointF &firstNodeCenterPoint, quint64)
{
    // Index 0 stays on the given point; index 3 from (100, 40) lands on (241, 181).
    const double step = 47.0 * double(index);
    return firstNodeCenterPoint + QPointF(step, step);
}

QList<VKTNode *> VKTCreateNetworkNodesAction::nodes() const
{
    return Support::liveOutputs(m_nodes);
}

VKTActionResultPtr VKTCreateNetworkNodesAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_entities.size()),
                               Support::localized("Creating node(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // Drops the nodes of an earlier run before anything can fail. The new ones gather in a local
    // list that is stored after the loop, so nodes() is empty after a failed or cancelled run.
    m_nodes.clear();
    Platform::Error error;
    auto *network = Support::existing<VKTNetwork>(m_network, projectContext, &error);
    if (!network)
        return VKTActionResult::failureWithError(error);

    // Stays unchanged when no entity needs a new node; the first insertion turns it into success.
    VKTActionResultPtr result = VKTActionResult::unchanged();
    QList<Platform::WeakRef<VKTNode>> nodes;
    for (qsizetype i = 0; i < m_entities.size(); ++i) {
        auto *entity = Support::existing<VKTEntity>(m_entities.at(i), projectContext, &error);
        if (!entity)
            return VKTActionResult::failureWithError(error);
        // The record at i goes unused here, so a node already in place keeps its position, size
        // and z-index.
        if (auto *shown = dynamic_cast<VKTNode *>(entity->nodeInNetwork(network))) {
            nodes.append(shown);
        } else if (const QString nodeEntity = VKTNode::nodeEntityNameForEntity(entity);
                   nodeEntity.isEmpty()) {
            // Nothing is added to the list for this entity, so nodes() can be shorter than the
            // entity list and its indexes need not match.
            TAVREL_LOG(lcEditingActions, Info).noquote()
                << u"Error: there is no corresponding node class for the entity %1"_s.arg(
                       entity->description());
        } else {
            // A network shown inside another one is kept, whatever its editor does on closing.
            if (auto *shownNetwork = dynamic_cast<VKTNetwork *>(entity)) {
                shownNetwork->setAdHocValue(false);
                shownNetwork->setDirtyValue(false);
            }
            auto *node = dynamic_cast<VKTNode *>(projectContext.insertNewObject(nodeEntity));
            if (!node)
                return VKTActionResult::failureWithError(Support::missingObjectError());
            VKTNodeView::setLayoutAttributes(
                *node,
                VKTNodeLayoutAttributesBoxing::nodeLayoutAttributesValue(
                    m_layoutAttributes.value(i)));
            node->setToOne(u"representedEntity"_s, entity);
            node->setToOne(u"network"_s, network);
            nodes.append(node);
            result = VKTActionResult::success();
        }
        // Checked after the entity's work, so a cancellation during the last entity still ends the
        // run as cancelled.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    if (network->adHocValue())
        network->setDirtyValue(true);
    m_nodes = nodes;
    context.setUndoActionName(Support::localized("Create Node(s)"));
    return result;
}

// The stored nodes were made in the run's context, so they go through finishOutputs with the
// finishing context; nodes() reads the same m_nodes afterwards.
VKTActionResultPtr VKTCreateNetworkNodesAction::finishSuccessfully(bool successfully,
                                                                   VKTActionContext &context)
{
    return Support::finishOutputs(m_nodes, successfully, *context.projectContext());
}
