#pragma once

#include "ActionsUI/NSResponder+VKTActions.h"
#include "InspectorsUI/VKTInspector.h"
#include "Platform/Foundation/Rect.h"

#include <functional>
#include <memory>

class VKTEntity;
class VKTPopoverController;
class VKTProjectController;

namespace Platform {
class UserInterfaceItem;
} // namespace Platform

/*!
    \brief The base of the panes that show entities: maps each selected object to the entity it
    stands for (an entity itself, an association's target entity), knows the project controller
    (held weakly) and opens the comment popover of the entity chosen in the pane ("editComment:").

    Panes with rows answer selectedEntities(), selectedEntitiesForContextMenu() and
    selectedItems(); the base answers none. A pane may be made without a project controller and
    given one later (setProjectController(); the areas do so for every such pane, so that the
    comment popover always has one).

    The comment popover is made by the maker installed with setCommentPopoverMaker(), the
    popover of the comment editor; without one "editComment:" finds what to comment on and
    opens nothing.

    \note Main thread only.
*/
class VKTLinkedEntityInspector : public VKTInspector, public VKTProjectControllerProviding
{
    Q_OBJECT
    TAVREL_OBJECT(VKTLinkedEntityInspector, VKTInspector)

public:
    using CommentPopoverMaker = std::function<std::unique_ptr<VKTPopoverController>(
        VKTEntity *entity, VKTProjectController *projectController)>;

    // Hard assertion on a null controller ("Invalid parameter not satisfying: projectController").
    explicit VKTLinkedEntityInspector(VKTProjectController *projectController,
                                      QObject *parent = nullptr);
    // Without a project controller (the nib-name initialiser).
    explicit VKTLinkedEntityInspector(const QString &nibName = {}, QObject *parent = nullptr);
    ~VKTLinkedEntityInspector() override;

    VKTSelectedObject
    inspectedObjectForProposedInspectedObject(const VKTSelectedObject &object) const override;

    // Null once the project controller went away. The actions the pane performs find it here.
    std::shared_ptr<VKTProjectController> projectController() const override;
    void setProjectController(VKTProjectController *projectController);

    VKTPopoverController *popoverController() const { return m_popoverController.get(); }

    virtual QList<VKTEntity *> selectedEntities() const { return {}; }
    virtual QList<VKTEntity *> selectedEntitiesForContextMenu() const { return {}; }
    virtual QVariantList selectedItems() const { return {}; }

    // The view the comment popover points at: the pane's view here.
    virtual QWidget *anchorViewForPopoverForEntities(const QList<VKTEntity *> &entities);
    // Where in \a anchor (the answer of anchorViewForPopoverForEntities()) it points, in the
    // anchor's coordinates: its whole bounds here.
    virtual Platform::Rect anchorRectForPopoverForEntities(const QList<VKTEntity *> &entities,
                                                           QWidget *anchor);
    // "editComment:".
    void editComment(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    static void setCommentPopoverMaker(CommentPopoverMaker maker);

private:
    // The entities a command from \a sender acts on: those of a context menu when the sender is
    // a menu item outside the main menu.
    QList<VKTEntity *> entitiesForSender(QObject *sender) const;

    std::weak_ptr<VKTProjectController> m_projectController;
    std::unique_ptr<VKTPopoverController> m_popoverController;
};
