#pragma once

#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace Platform {
class ManagedObjectContext;
class SortDescriptor;
} // namespace Platform

/*!
    \brief The common part of the dialogs that choose one user of a project: the list of the
    project's users (sorted by name, ascending) with the chosen user as its selection, OK
    ("done:", enabled exactly while a user is chosen) and Cancel ("cancelOperation:", Escape).

    showSheetWithProject() prepares the dialog (project, its context, the project's current user
    as the choice), shows it as an application-modal sheet and, once the sheet has ended with
    any code, hands the chosen user (null after Cancel) to the handler; then the dialog lets go of
    project, context and user.

    \note Main thread.
*/
class VKTUserChoiceWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(VKTUser *user)>;

    ~VKTUserChoiceWindowController() override;

    // Hard assertions: a project and a window. The handler may be empty.
    void showSheetWithProject(VKTProject *project, Platform::Window *window,
                              CompletionHandler completionHandler);

    VKTProject *project() const { return m_project.get(); }
    Platform::ManagedObjectContext *managedObjectContext() const { return m_context; }
    static QList<Platform::SortDescriptor> userSortDescriptors();
    VKTUser *user() const { return m_user.get(); }
    // Chooses \a user (null: none) and shows it as the list's selection.
    void setUser(VKTUser *user);
    // The users the list shows, in its order.
    QList<VKTUser *> users() const;
    // Users the list leaves out from the next showing on (the users being deleted).
    void setExcludedUserIDs(const QList<Platform::ObjectID> &ids) { m_excludedUserIDs = ids; }

    virtual void done(QObject *sender) = 0;
    virtual void cancelOperation(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    // The sheet closed from the desktop while it is up counts as Cancel.
    void windowWillClose(Platform::Window *window) override;

    QListWidget *userList() const { return m_userList; }
    QPushButton *okButton() const { return m_okButton; }

protected:
    VKTUserChoiceWindowController(const QString &windowNibName, QString title, QString prompt,
                                  QObject *parent);

    void loadWindow() override;
    // Adds rows under the list (the password field of the change-user dialog).
    virtual void addFields(QWidget *window, QVBoxLayout *layout);
    // Resets the dialog's own fields at each showing, and clears them when it ends.
    virtual void prepareFields() { }
    virtual void clearFields() { }
    void validateButtons();
    // Ends the sheet with \a code, the chosen user fixed from now on.
    void endSheetWithReturnCode(Platform::ModalResponse code);

private:
    void reloadUsers();

    QString m_title;
    QString m_prompt;
    Platform::WeakRef<VKTProject> m_project;
    Platform::ManagedObjectContext *m_context = nullptr;
    Platform::WeakRef<VKTUser> m_user;
    QList<Platform::WeakRef<VKTUser>> m_users;
    QList<Platform::ObjectID> m_excludedUserIDs;
    QPointer<QListWidget> m_userList;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    bool m_updatingSelection = false;
    bool m_ending = false;
};
