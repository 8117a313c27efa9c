#pragma once

#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"
#include "Platform/Foundation/RunLoop.h"

#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>

#include <functional>

/*!
    \brief Asks for the password of a protected project and tells the caller whether the entry
    matched the project's stored verifier.

    Two forms: an application-modal free window that returns only after the handler has run, and
    an application-modal sheet on a parent window whose handler runs after the sheet has gone. OK
    ("done:") checks the entry: an empty one shows "Please enter password", a wrong one "Password
    is incorrect", each with a beep and the dialog left open (no limit on the attempts); the
    matching one ends the dialog with 1. Cancel ("cancelOperation:", Escape) ends it with 0. OK
    is enabled only while the field holds text; Return in the field calls "done:" then, else
    beeps.

    The check is VKTProjectProxy's verifier check (current and older forms, constant time). The
    entry is wiped from the field once the dialog ends; it is never logged. The password gates
    the interface only: nothing here encrypts the project.

    \note Main thread. Callers make a new controller for each request.
*/
class VKTEnterPasswordWindowController : public Platform::WindowController
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(bool accepted)>;

    explicit VKTEnterPasswordWindowController(QObject *parent = nullptr);
    ~VKTEnterPasswordWindowController() override;

    // The window form. Hard assertions: "passwordHash.length > 0", a UUID and a handler.
    void showWindowWithPasswordHash(const QByteArray &passwordHash, const QUuid &projectUUID,
                                    CompletionHandler completionHandler);
    // The sheet form on \a window (required), with the same assertions.
    void showSheetWithPasswordHash(const QByteArray &passwordHash, const QUuid &projectUUID,
                                   Platform::Window *window, CompletionHandler completionHandler);

    QByteArray passwordHash() const { return m_passwordHash; }
    QUuid projectUUID() const { return m_projectUUID; }

    void done(QObject *sender);
    void cancelOperation(QObject *sender);
    // A key command of the password field: "insertNewline:" commits the field's editing and
    // calls done() when the field holds text, else beeps; answers whether it was handled.
    bool doCommandBySelector(QObject *control, const QString &selector);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // Outlets.
    QLineEdit *passwordTextField() const { return m_passwordTextField; }
    QLabel *errorTextField() const { return m_errorTextField; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

protected:
    void loadWindow() override;

private:
    void prepare(const QByteArray &passwordHash, const QUuid &projectUUID);
    void showError(const QString &message);
    void endWithCode(Platform::ModalResponse code);
    void validateButtons();
    void finish();

    QByteArray m_passwordHash;
    QUuid m_projectUUID;
    QPointer<QLineEdit> m_passwordTextField;
    QPointer<QLabel> m_errorTextField;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
};
