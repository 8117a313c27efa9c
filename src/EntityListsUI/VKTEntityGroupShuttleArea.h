#pragma once

#include "Areas/VKTArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/Foundation/WeakRef.h"

#include <QLabel>
#include <QPointer>

class VKTProject;

/*!
    \brief The lower pane of a group manager: the members of one group on the left ("In
    Group:"), every other entity of the group's item type on the right ("Not In Group:"), and
    "< <" and "> >" between them, which move the selection of one side to the other.

    Every move is a group-membership action of the item type (documents, memos, codes or
    networks): "< <", space in the right list and a double click on the right add to the group;
    "> >", space in the left list and a double click on the left remove from it. After a button
    or the space key, the moved entities are selected in the list they went to once it has
    reloaded, and that list has the focus. The context menus add "Add to Group" or "Remove from
    Group" before the project's items. Delete (Backspace, Delete) deletes the selection of the
    focused list from the project, not only from the group.

    Without a group, or with a smart group, the lists are hidden ("No group selected", "Smart
    Group") and every move is refused with a beep: there is no membership to edit.

    \note Main thread.
*/
class VKTEntityGroupShuttleArea : public VKTArea, public VKTEntitiesAreaDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntityGroupShuttleArea, VKTArea)

public:
    explicit VKTEntityGroupShuttleArea(QObject *parent = nullptr);
    ~VKTEntityGroupShuttleArea() override;

    VKTEntityType itemEntityType() const { return m_itemEntityType; }
    void setItemEntityType(VKTEntityType type) { m_itemEntityType = type; }
    VKTProject *project() const { return m_project.get(); }
    void setProject(VKTProject *project) { m_project = project; }
    VKTProjectController *projectController() const { return m_projectController; }
    void setProjectController(VKTProjectController *controller)
    {
        m_projectController = controller;
    }
    VKTEntityGroup *group() const { return m_group.get(); }
    void setGroup(VKTEntityGroup *group);

    VKTEntitiesArea *inEntitiesArea() const { return m_inEntitiesArea; }
    VKTEntitiesArea *outEntitiesArea() const { return m_outEntitiesArea; }
    QLabel *inLabel() const { return m_inLabel; }
    QLabel *outLabel() const { return m_outLabel; }
    WZValidatedButton *moveInButton() const { return m_moveInButton; }
    WZValidatedButton *moveOutButton() const { return m_moveOutButton; }
    VKTPlaceholderView *placeholderView() const { return m_placeholderView; }

    void updateView();
    void updatePredicates();
    void moveIn();
    void moveOut();
    void addToGroup();
    void removeFromGroup();
    void deleteSelection();
    bool keyDown(QKeyEvent *event);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    void entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *area) override;
    void didDoubleClickEntity(VKTEntitiesArea *area, VKTEntity *entity) override;
    void didChangeSelectedEntities(VKTEntitiesArea *area,
                                   const QList<VKTEntity *> &selectedEntities) override;

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    // A plain group to edit; a beep and null otherwise.
    VKTEntityGroup *editableGroup() const;
    // Adds (\a in) or removes \a entities through the action of the item type; after it, with
    // \a select, selects them in \a destination.
    void move(const QList<VKTEntity *> &entities, bool in, VKTEntitiesArea *destination);
    VKTEntitiesArea *focusedList() const;
    void rebuildMenu(Platform::Menu *menu, VKTEntitiesArea *list, bool in);
    void validateButtons();

    VKTEntityType m_itemEntityType = 0;
    Platform::WeakRef<VKTProject> m_project;
    VKTProjectController *m_projectController = nullptr;
    Platform::WeakRef<VKTEntityGroup> m_group;

    QPointer<QLabel> m_inLabel;
    QPointer<QLabel> m_outLabel;
    QPointer<WZValidatedButton> m_moveInButton;
    QPointer<WZValidatedButton> m_moveOutButton;
    QPointer<VKTPlaceholderView> m_placeholderView;
    QPointer<QWidget> m_content;
    QPointer<VKTEntitiesArea> m_inEntitiesArea;
    QPointer<VKTEntitiesArea> m_outEntitiesArea;
    QPointer<Platform::Menu> m_inMenu;
    QPointer<Platform::Menu> m_outMenu;
};
