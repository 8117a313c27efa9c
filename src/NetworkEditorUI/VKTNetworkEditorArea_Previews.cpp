// Previews and comments inside nodes: switched for the one selected node from the context menu,
// for every node of one entity type from the toolbar's "View" pull-down. A node grows to the
// least height it needs for what it now shows, or shrinks to it when something goes; each
// switch is one change of the stored nodes and one undo step.

#include "NetworkEditorUI/VKTNetworkEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTChangeNetworkNodesAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "Networks/VKTNKNodeViewModel.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Presentation/VKTEntity+VKTNodeView.h"
#include "Presentation/VKTNode+VKTView.h"

#include "Platform/Foundation/WeakRef.h"

#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Lets one set of helpers serve both switches. The public methods pass a bool instead, where true
// stands for the preview.
enum class Shown { Preview, Comment };

bool flagOf(const VKTNodeLayoutAttributes &record, Shown what)
{
    return what == Shown::Preview ? record.showsPreview : record.showsComment;
}

// Changes only the record passed in. The node itself changes when the action carrying that record
// is performed.
void setFlag(VKTNodeLayoutAttributes &record, Shown what, bool on)
{
    (what == Shown::Preview ? record.showsPreview : record.showsComment) = on;
}

// Null for a missing node, for a node that represents something other than an entity, and for a
// deleted entity. Callers have to cope with null.
VKTEntity *entityShownByNode(const VKTNode *node)
{
    auto *entity = node ? dynamic_cast<VKTEntity *>(node->representedEntity()) : nullptr;
    return entity && !entity->isDeleted() ? entity : nullptr;
}

} // namespace

// Adds up the title with an inset above and below, then a part for each flag set in the record.
// With a title of 17.2 and an inset of 5 the base is 18 + 10 = 28. A preview makes it 138, and a
// comment measured at 30.5 adds 31 + 2 for a total of 171.
double VKTNetworkEditorArea::minHeightForNodeLayoutAttributes(const VKTNodeLayoutAttributes &record,
                                                              VKTEntity *entity)
{
    const double width = double(record.width);
    const QImage icon = VKTEntityNodeView::nodeIconImage(entity);
    // The width in layout units, not in pixels: an icon 32 pixels wide with a device pixel ratio
    // of 2 counts as 16. A missing icon takes no room from the title.
    const double iconWidth = icon.isNull() ? 0 : icon.deviceIndependentSize().width();
    double height = std::ceil(VKTNKNodeView::titleHeightForPrefix(
                        VKTEntityNodeView::nodeTitlePrefix(entity),
                        VKTEntityNodeView::nodeTitle(entity), width, iconWidth))
        + 2 * VKTNKNodeView::contentInsetY();
    // The preview's share is fixed and does not depend on what the preview contains.
    if (record.showsPreview)
        height += 110;
    if (record.showsComment) {
        // Stays empty when the entity is null, cannot have comments or has none. The height is
        // still measured then, because the flag alone decides that the comment part is there.
        QString text;
        if (entity && entity->hasCommentsRelationship())
            if (const auto *comment = dynamic_cast<const VKTComment *>(entity->currentComment()))
                text = comment->plainText().trimmed();
        height
            += std::ceil(VKTNKNodeView::commentHeightForComment(text, width, record.showsPreview))
            + 2;
    }
    return height;
}

namespace {

// The record with the flag set to \a on and the height made to fit: grown to the least height
// when something is shown now, shrunk to it when something went.
VKTNodeLayoutAttributes switchedRecord(VKTNode *node, Shown what, bool on)
{
    VKTNodeLayoutAttributes record = VKTNodeView::layoutAttributes(*node);
    // The flag must be set before measuring, since the least height is worked out from the
    // record's own flags.
    setFlag(record, what, on);
    const double least
        = VKTNetworkEditorArea::minHeightForNodeLayoutAttributes(record, entityShownByNode(node));
    // With a least height of 138, switching on turns 60 into 138 and leaves 200 alone. With a
    // least height of 28, switching off turns 200 into 28 and leaves 20 alone. So switching on
    // never shrinks a node and switching off never enlarges it.
    const double height
        = on ? std::max(double(record.height), least) : std::min(double(record.height), least);
    record.height = qint64(std::trunc(height));
    return record;
}

} // namespace

// Does nothing unless exactly one node is selected. The new state is the opposite of the one
// stored in the node, read at the moment of the call.
void VKTNetworkEditorArea::toggleShownInSelectedNode(bool preview)
{
    const auto models = selectedNodeViewModels();
    if (models.size() != 1)
        return;
    auto *node = dynamic_cast<VKTNode *>(models.front()->representedObject());
    if (!node || node->isDeleted())
        return;
    const Shown what = preview ? Shown::Preview : Shown::Comment;
    const bool current = flagOf(VKTNodeView::layoutAttributes(*node), what);
    const VKTNodeLayoutAttributes record = switchedRecord(node, what, !current);
    VKTPerformOptions options;
    options.withProgressWindow = false;
    options.showHUD = false;
    options.sender = this;
    // The action takes nodes and boxed records as two lists matched by position, here with one
    // element each.
    VKTActions::performAction(
        this,
        std::make_shared<VKTChangeNetworkNodesAction>(
            QList<VKTNode *> { node },
            QList<QVariant> {
                VKTNodeLayoutAttributesBoxing::valueWithNodeLayoutAttributes(record) }),
        options);
}

void VKTNetworkEditorArea::toggleShowPreviewForSelectedNode(QObject *)
{
    toggleShownInSelectedNode(true);
}

void VKTNetworkEditorArea::toggleShowCommentForSelectedNode(QObject *)
{
    toggleShownInSelectedNode(false);
}

// The preview titles for codes and groups are the general one, as menuNeedsUpdate builds preview
// items only for documents, quotations and memos.
QString VKTNetworkEditorArea::showMenuItemTitle(quint64 entityType, bool preview)
{
    switch (entityType) {
    case VKTEntityTypeDocument:
        return preview ? tr("Show Document Previews") : tr("Show Document Comments");
    case VKTEntityTypeQuotation:
        return preview ? tr("Show Quotation Previews") : tr("Show Quotation Comments");
    case VKTEntityTypeMemo:
        return preview ? tr("Show Memo Previews") : tr("Show Memo Comments");
    case VKTEntityTypeTag:
        return preview ? tr("Show Previews") : tr("Show Code Comments");
    case VKTEntityTypeGroup:
        return preview ? tr("Show Previews") : tr("Show Group Comments");
    default:
        return preview ? tr("Show Previews") : tr("Show Comments");
    }
}

// Takes a snapshot when the menu is built: the nodes, the tick and the state to switch to are
// fixed then. Nodes are held weakly because they may be gone by the time the item is chosen.
Platform::MenuItem *VKTNetworkEditorArea::showMenuItemForEntityType(quint64 entityType,
                                                                    bool preview)
{
    const Shown what = preview ? Shown::Preview : Shown::Comment;
    // The nodes and the state as they are when the menu is built.
    QList<Platform::WeakRef<VKTNode>> collected;
    bool anyOn = false;
    bool anyOff = false;
    if (m_network)
        for (VKTNode *node : m_network->allNodes()) {
            const VKTEntity *entity = entityShownByNode(node);
            if (!entity || node->isDeleted() || quint64(entity->entityType()) != entityType)
                continue;
            collected.append(node);
            (flagOf(VKTNodeView::layoutAttributes(*node), what) ? anyOn : anyOff) = true;
        }
    // Of three documents, two with previews give Mixed, three give On and none gives Off. With no
    // node of this type both flags stay false, so the state is Off as well.
    const Platform::ControlState state = anyOn && !anyOff ? Platform::ControlState::On
        : anyOn                                           ? Platform::ControlState::Mixed
                                                          : Platform::ControlState::Off;
    // The menu item can outlive the editor, so its callback checks this pointer before doing
    // anything.
    const QPointer<VKTNetworkEditorArea> self(this);
    // A mixed state turns every node on.
    const bool target = state != Platform::ControlState::On;
    auto *item = new Platform::MenuItem(
        showMenuItemTitle(entityType, preview), QString(),
        [self, collected, what, target](Platform::MenuItem &) {
            if (!self)
                return;
            QList<VKTNode *> nodes;
            QList<QVariant> records;
            for (const Platform::WeakRef<VKTNode> &weak : collected) {
                VKTNode *node = weak.get();
                // Tested again because nodes may have been deleted or switched since the menu was
                // built. Skipping those already in the target state keeps them out of the undo
                // step and leaves their height alone: with two of five nodes on, only the other
                // three are changed.
                if (!node || node->isDeleted()
                    || flagOf(VKTNodeView::layoutAttributes(*node), what) == target)
                    continue;
                nodes.append(node);
                records.append(VKTNodeLayoutAttributesBoxing::valueWithNodeLayoutAttributes(
                    switchedRecord(node, what, target)));
            }
            // If no node is left to change, no action is performed and no undo step arises.
            if (nodes.isEmpty())
                return;
            VKTPerformOptions options;
            options.withProgressWindow = false;
            options.showHUD = false;
            // The usage event names the editor: a menu item is no sender of actions.
            options.sender = self.data();
            VKTActions::performAction(self.data(),
                                      std::make_shared<VKTChangeNetworkNodesAction>(nodes, records),
                                      options);
        },
        [count = collected.size()](Platform::MenuItem &) { return count > 0; });
    item->setState(state);
    return item;
}

Platform::MenuItem *VKTNetworkEditorArea::toggleShowPreviewMenuItemForEntityType(quint64 entityType)
{
    return showMenuItemForEntityType(entityType, true);
}

Platform::MenuItem *VKTNetworkEditorArea::toggleShowCommentMenuItemForEntityType(quint64 entityType)
{
    return showMenuItemForEntityType(entityType, false);
}

// Only the "View" pull-down is rebuilt; other menus are left untouched. Building it anew on each
// update is what keeps the ticks and the collected nodes current.
void VKTNetworkEditorArea::menuNeedsUpdate(Platform::Menu *menu)
{
    if (!menu || menu != m_viewModeMenu)
        return;
    menu->clear();
    // The pull-down's own title item.
    menu->addItem(new Platform::MenuItem(tr("View"), QString()))->setVisible(false);
    for (const quint64 type : { VKTEntityTypeDocument, VKTEntityTypeQuotation, VKTEntityTypeMemo })
        menu->addItem(toggleShowPreviewMenuItemForEntityType(type));
    menu->addSeparatorItem();
    // Comments are offered for five types, previews above for three: codes and groups get a
    // comment item only.
    for (const quint64 type : { VKTEntityTypeDocument, VKTEntityTypeQuotation, VKTEntityTypeTag,
                                VKTEntityTypeMemo, VKTEntityTypeGroup })
        menu->addItem(toggleShowCommentMenuItemForEntityType(type));
}
