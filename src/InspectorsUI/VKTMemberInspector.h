#pragma once

#include "InspectorsUI/VKTEntityTableInspector.h"

#include <memory>

class VKTEntityAssociation;
class VKTEntityGroup;

/*!
    \brief The two panes of group membership: the members of the inspected groups
    (VKTMemberInspector) and the groups of the inspected entities (VKTGroupMembershipInspector).

    Each row stands for one association per inspected object and row entity (source the object
    as given to the pane, target the row). Removing a row ("removeFromGroup:"; Backspace, Delete,
    forward Delete) takes the member of each selected pair out of its group, smart groups left
    alone (a beep when nothing is left); two or more removals form one step "Remove from group".
    The rows are sorted by name; no global filter applies. The pane's title is the text its
    layout gives the title label.

    \note Main thread only.
*/
class VKTAbstractMembershipInspector : public VKTEntityTableInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTAbstractMembershipInspector, VKTEntityTableInspector)

public:
    using Associations = QList<std::shared_ptr<VKTEntityAssociation>>;

    ~VKTAbstractMembershipInspector() override;

    const Associations &associations() const { return m_associations; }
    Associations selectedAssociations() const;
    Associations selectedAssociationsForContextMenu() const;
    QVariantList selectedItems() const override;

    void removeFromGroup(QObject *sender);

protected:
    VKTAbstractMembershipInspector(VKTProjectController *projectController,
                                   const QString &className, QObject *parent);

    // The row entities of one inspected entity.
    virtual QSet<VKTEntity *> rowsOfEntity(VKTEntity *entity) const = 0;
    // The group and the member of a pair.
    virtual VKTEntityGroup *groupOfAssociation(const VKTEntityAssociation &association) const = 0;
    virtual VKTEntity *memberOfAssociation(const VKTEntityAssociation &association) const = 0;

    QList<VKTEntity *> collectRows() override;
    bool changeConcernsPane(const VKTChangedObjects &changed) const override;
    QList<Platform::Object *> contextMenuObjects() const override;
    bool separatesMenuItems() const override { return true; }
    bool showsTitleInLabel() const override { return false; }
    QString removeSelector() const override;

    // The selected row entities that are groups, without the smart ones.
    static QList<Platform::ManagedObject *> withoutSmartGroups(const QList<VKTEntity *> &entities);
    // The windowed project controller (hard assertion "No project controller available" without
    // a project controller; null for a headless one).
    VKTWindowedProjectController *windowedProjectController() const;

private:
    Associations associationsOfEntities(const QList<VKTEntity *> &entities) const;

    Associations m_associations;
};

class VKTMemberInspector : public VKTAbstractMembershipInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTMemberInspector, VKTAbstractMembershipInspector)

public:
    explicit VKTMemberInspector(VKTProjectController *projectController, QObject *parent = nullptr);

    QString inspectorCategory() const override;
    QList<VKTEntity *> inspectedMembers() const { return rowEntities(); }

    void selectMember(QObject *sender);
    void openMembersInBrowser(QObject *sender);

protected:
    QSet<VKTEntity *> rowsOfEntity(VKTEntity *entity) const override;
    VKTEntityGroup *groupOfAssociation(const VKTEntityAssociation &association) const override;
    VKTEntity *memberOfAssociation(const VKTEntityAssociation &association) const override;
    QString doubleActionSelector() const override;
    QStringList rowActions() const override;
};

class VKTGroupMembershipInspector : public VKTAbstractMembershipInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTGroupMembershipInspector, VKTAbstractMembershipInspector)

public:
    explicit VKTGroupMembershipInspector(VKTProjectController *projectController,
                                         QObject *parent = nullptr);

    QString inspectorCategory() const override;
    QList<VKTEntity *> inspectedGroups() const { return rowEntities(); }

    void selectGroup(QObject *sender);
    void openGroupsInBrowser(QObject *sender);

protected:
    QSet<VKTEntity *> rowsOfEntity(VKTEntity *entity) const override;
    VKTEntityGroup *groupOfAssociation(const VKTEntityAssociation &association) const override;
    VKTEntity *memberOfAssociation(const VKTEntityAssociation &association) const override;
    QString doubleActionSelector() const override;
    QStringList rowActions() const override;
};
