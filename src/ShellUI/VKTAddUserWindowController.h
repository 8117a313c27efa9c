#pragma once

#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"
#include "Platform/Foundation/WeakRef.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

/*!
    \brief Adds a user to a project, with a name and an optional password.

    OK ("done:", always enabled) refuses an empty name ("User name is required.") and the name of
    an existing user ("A user with this name already exists.", compared exactly, so a name that
    differs only in letter case is taken) with an alert sheet and a beep, the dialog staying up.
    Otherwise it creates the user through the action pipeline from the dialog; a completed result
    ends the sheet with 1 and the handler gets the user, a failed one leaves the dialog up (the
    pipeline presented the error). An empty password makes a user without password; only a
    verifier of any other is stored. Cancel hands null to the handler.

    \note Main thread. The user manager keeps one and reuses it; it sets the project controller
    (the next responder) before the first showing, so the pipeline finds the project.
*/
class VKTAddUserWindowController : public Platform::WindowController
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(VKTUser *user)>;
    // Creates the user in the project and answers it, or null when the creation did not complete.
    using UserCreator
        = std::function<VKTUser *(VKTAddUserWindowController &dialog, VKTProject *project,
                                  const QString &userName, const QString &password)>;

    explicit VKTAddUserWindowController(QObject *parent = nullptr);
    ~VKTAddUserWindowController() override;

    // Hard assertions: a project and a window. The handler may be empty.
    void showSheetWithProject(VKTProject *project, Platform::Window *window,
                              CompletionHandler completionHandler);

    VKTProject *project() const { return m_project.get(); }
    QString userName() const;
    void setUserName(const QString &userName);
    QString password() const;
    void setPassword(const QString &password);
    VKTUser *user() const { return m_user.get(); }

    void done(QObject *sender);
    void cancelOperation(QObject *sender);

    // The creation step; by default the create-user action performed from this dialog through
    // the action pipeline. Tests replace it.
    void setUserCreator(UserCreator creator);
    static VKTUser *createUserThroughPipeline(VKTAddUserWindowController &dialog,
                                              VKTProject *project, const QString &userName,
                                              const QString &password);

    QLineEdit *nameTextField() const { return m_nameTextField; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }

protected:
    void loadWindow() override;

private:
    void refuse(const QString &message, const QString &informativeText);

    Platform::WeakRef<VKTProject> m_project;
    Platform::WeakRef<VKTUser> m_user;
    UserCreator m_userCreator;
    QPointer<QLineEdit> m_nameTextField;
    QPointer<QLineEdit> m_passwordTextField;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
};
