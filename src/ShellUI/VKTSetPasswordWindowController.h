#pragma once

#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"

#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QUuid>

#include <functional>

/*!
    \brief Sets or changes the password of a project: the old password when the project has one,
    then the new password twice; the new password goes to the caller, which stores its verifier.

    The old-password row shows only when the previous verifier is not one of the empty password.
    OK ("done:") checks, in this order, and stops at the first failure with its message, a beep
    and the dialog left open: an empty old password, an empty new password, an empty
    confirmation, a confirmation that differs, a wrong old password. OK is enabled (and Return
    calls "done:") only while the new password and its confirmation are equal and not empty.
    Cancel hands (false, empty) to the handler.

    The accepted password is held only until the handler has run; then it and every field are
    wiped. Nothing here stores the password or promises encryption: the verifier gates the
    interface.

    \note Main thread. Callers make a new controller for each request.
*/
class VKTSetPasswordWindowController : public Platform::WindowController
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(bool accepted, const QString &password)>;

    explicit VKTSetPasswordWindowController(QObject *parent = nullptr);
    ~VKTSetPasswordWindowController() override;

    // The window form. Hard assertions: a UUID, a previous verifier (not null) and a handler.
    void showWindowWithProjectUUID(const QUuid &projectUUID, const QByteArray &previousPasswordHash,
                                   CompletionHandler completionHandler);
    // The sheet form on \a window.
    void showSheetWithProjectUUID(const QUuid &projectUUID, const QByteArray &previousPasswordHash,
                                  Platform::Window *window, CompletionHandler completionHandler);

    QUuid projectUUID() const { return m_projectUUID; }
    QByteArray previousPasswordHash() const { return m_previousPasswordHash; }
    // The accepted new password; empty after Cancel and once the handler has run.
    QString password() const { return m_password; }
    // Whether the old-password row is shown (the project has a password).
    bool hasOldPassword() const { return m_hasOldPassword; }

    void done(QObject *sender);
    void cancelOperation(QObject *sender);
    bool doCommandBySelector(QObject *control, const QString &selector);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // Outlets.
    QLabel *oldPassWordLabel() const { return m_oldPassWordLabel; }
    QLineEdit *oldPasswordTextField() const { return m_oldPasswordTextField; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }
    QLineEdit *confirmPasswordTextField() const { return m_confirmPasswordTextField; }
    QLabel *errorTextField() const { return m_errorTextField; }
    QPushButton *okButton() const { return m_okButton; }

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void prepare(const QUuid &projectUUID, const QByteArray &previousPasswordHash);
    void updateOldPasswordRow();
    bool entriesAreAcceptable() const;
    void showError(const QString &message);
    void validateButtons();
    void finish();

    QUuid m_projectUUID;
    QByteArray m_previousPasswordHash;
    QString m_password;
    bool m_hasOldPassword = false;
    QPointer<QLabel> m_oldPassWordLabel;
    QPointer<QLineEdit> m_oldPasswordTextField;
    QPointer<QLineEdit> m_passwordTextField;
    QPointer<QLineEdit> m_confirmPasswordTextField;
    QPointer<QLabel> m_errorTextField;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
};
