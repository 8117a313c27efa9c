#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace Platform {
class ManagedObjectContext;
}
class VKTProjectProxy;

/*!
    \brief Makes a new, empty project: its library record and its store, built in a hidden folder
    beside the project's persistent-copy folder and renamed into place once the record is saved.
    A library action named "Create Project".

    Validation lets the project name rule check and clean projectName (none: Success, a unique
    "Project" name is chosen when performing); a refused name fails with the rule's error (515
    empty, 514 taken). Performing inserts the record, creates the folder and store with a
    coordinator of its own and fills it in a private context: the project, its first user (the
    check-or-create-user step), the super user, the preset colours and relations and, with
    defaultWordLists, the bundle's word lists that exist ("English", "French", "German",
    "Spanish"). The store is saved by the action itself into the building folder
    (buildingURL(), ".<folder name>.creating" in "Projects"). The successful finish saves the
    caller's library context, so that the record is on disk, and only then renames the building
    folder to projectURL(): a process killed at any moment leaves either a building folder
    without a record or a record with its building folder, never a store without a record in a
    project's folder, and the next clean-up removes the first and finishes the second
    (VKTGarbageCollectionAction). An unsuccessful finish removes the building folder.

    projectProxy() is the record of the action's library context after perform, of the caller's
    library context after a successful finish, none otherwise; it is held weakly.
*/
class VKTCreateProjectAction : public VKTLibraryAction
{
public:
    explicit VKTCreateProjectAction(const QString &projectName, bool defaultWordLists = false);
    ~VKTCreateProjectAction() override;

    QString projectName() const { return m_projectName; }
    bool defaultWordLists() const { return m_defaultWordLists; }
    VKTProjectProxy *projectProxy() const { return m_projectProxy.get(); }
    QString userName() const { return m_userName; }
    QUrl projectURL() const { return m_projectURL; }
    // Where the store is built until the successful finish renames it to projectURL(); empty
    // before perform.
    QUrl buildingURL() const { return m_buildingURL; }

    // The building folder of the persistent-copy folder \a folder.
    static QString buildingPathForFolder(const QString &folder);
    // The project whose building folder is named \a name; null for any other name.
    static QUuid projectUUIDOfBuildingFolderName(const QString &name);
    // An exclusive lock (flock) on the building folder at \a path for a build that may take long:
    // the descriptor to close when the build is over (its folder renamed or removed), -1 when the
    // folder cannot be locked. The lock ends with the process, however it ends.
    static int holdBuildingFolder(const QString &path);
    // Whether a build of a running process holds the building folder at \a path.
    static bool isBuildingFolderHeld(const QString &path);

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

    // The folder and store of \a proxy, filled in a private context; a result that has not
    // completed ends the perform.
    VKTActionResultPtr createProjectWithProxy(VKTProjectProxy *proxy, VKTActionContext &context);
    // The bundle's word list \a language into \a context's project context; Unchanged when the
    // bundle has none.
    VKTActionResultPtr importWordList(const QString &language, VKTActionContext &context);

private:
    VKTActionResultPtr populate(VKTProjectProxy *proxy, VKTActionContext &context,
                                const std::shared_ptr<Platform::ManagedObjectContext> &project);

    QString m_projectName;
    bool m_defaultWordLists = false;
    Platform::WeakRef<VKTProjectProxy> m_projectProxy;
    QString m_userName;
    QUrl m_projectURL;
    QUrl m_buildingURL;
};
