#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

class VKTProjectProxy;

/*!
    \brief Removes projects from the library for good: their records and both store folders. A
    library action named "Delete Project(s)".

    Validation is Unchanged for an empty list and refuses (267, "Project must be closed before it
    can be deleted.") a list naming a project that the library controller has open. Performing
    deletes each record found in the action's library context (one that is gone is skipped) and
    moves its persistent-copy and working-copy folders aside within the "Projects" folder
    ("<folder> - Deleted", "-<n>" while taken). A move that fails moves back what this run moved
    and fails the run, so records and folders stay together. The folders set aside are removed
    by the successful finish, after the pipeline saved the record deletions; an unsuccessful
    finish moves them back. Only items directly inside "Projects" are touched, and links are
    moved and removed as links.
*/
class VKTDeleteProjectsAction : public VKTLibraryAction
{
public:
    explicit VKTDeleteProjectsAction(const QList<VKTProjectProxy *> &projectProxies);
    ~VKTDeleteProjectsAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

private:
    struct SetAside
    {
        QString original;
        QString aside;
    };
    void moveBack();

    QList<Platform::ObjectID> m_projectProxies;
    QList<SetAside> m_setAside;
};
