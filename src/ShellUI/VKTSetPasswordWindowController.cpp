/*
 * Runs a password dialog whose widgets are built in code and whose outcome reaches the caller
 * through one callback. Both show methods pass through prepare(), which stores the UUID and the
 * previous hash, loads the window and resets the fields. Edits to the two new-password fields
 * re-evaluate OK; done() repeats those checks, adds the old-password ones, stores m_password and
 * ends the dialog. The end callback reads m_password first and calls finish() afterwards, an order
 * the result depends on.
 */
#include "ShellUI/VKTSetPasswordWindowController.h"

#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "ShellUI/VKTDialogButtonItem.h"
#include "ShellUI/VKTPasswordText.h"
#include "ShellUI/VKTPasswordWindowForms.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Looks the text up in the translation context named after the class; translate() returns the
// source text when no translation is found.
QString setPasswordText(const char *text)
{
    return QCoreApplication::translate("VKTSetPasswordWindowController", text);
}

QLineEdit *newSetPasswordField(const char *name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    return field;
}

} // namespace

VKTSetPasswordWindowController::VKTSetPasswordWindowController(QObject *parent)
    : Platform::WindowController(u"VKTSetPasswordWindowController"_s, parent)
{
    // Return is routed through doCommandBySelector() and not straight to done(), so that
    // unacceptable entries give a beep without an error message.
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
    addActionHandler(u"insertNewline:"_s,
                     [this](QObject *sender) { doCommandBySelector(sender, u"insertNewline:"_s); });
}

VKTSetPasswordWindowController::~VKTSetPasswordWindowController()
{
    finish();
}

void VKTSetPasswordWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    window->setWindowTitle(setPasswordText("Set Password"));

    m_oldPassWordLabel = new QLabel(setPasswordText("Old password:"), window);
    m_oldPasswordTextField = newSetPasswordField("oldPasswordTextField", window);
    m_passwordTextField = newSetPasswordField("passwordTextField", window);
    m_confirmPasswordTextField = newSetPasswordField("confirmPasswordTextField", window);
    m_errorTextField = new QLabel(window);
    m_errorTextField->setObjectName(u"errorTextField"_s);
    m_errorTextField->setStyleSheet(u"color: #c0392b"_s);
    m_errorTextField->hide();
    auto *note = new QLabel(setPasswordText("The password is asked for when the project is "
                                            "opened. It does not encrypt the project's files."),
                            window);
    note->setWordWrap(true);
    m_okButton = new QPushButton(setPasswordText("OK"), window);
    m_cancelButton = new QPushButton(setPasswordText("Cancel"), window);
    connect(m_okButton, &QPushButton::clicked, this, [this] { done(m_okButton); });
    connect(m_cancelButton, &QPushButton::clicked, this,
            [this] { cancelOperation(m_cancelButton); });
    // The old-password field is left out because OK does not depend on it: an empty or wrong old
    // password is found in done().
    for (QLineEdit *field : { m_passwordTextField.data(), m_confirmPasswordTextField.data() })
        connect(field, &QLineEdit::textChanged, this, [this] { validateButtons(); });

    auto *form = new QFormLayout;
    form->addRow(m_oldPassWordLabel, m_oldPasswordTextField);
    form->addRow(setPasswordText("New password:"), m_passwordTextField);
    form->addRow(setPasswordText("Confirm password:"), m_confirmPasswordTextField);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(form);
    layout->addWidget(m_errorTextField);
    layout->addWidget(note);
    layout->addLayout(buttons);
    window->setMinimumWidth(400);
    setWindow(window);
}

void VKTSetPasswordWindowController::windowDidLoad()
{
    updateOldPasswordRow();
}

// The hash is judged together with the UUID, so both members must be set before this runs. The
// flag also decides the initial focus in prepare() and the two old-password checks in done().
void VKTSetPasswordWindowController::updateOldPasswordRow()
{
    // The design swaps two layout constraints; the form layout closes the hidden row's gap.
    m_hasOldPassword = !VKTProjectProxy::isEmptyPassword(m_previousPasswordHash, m_projectUUID);
    m_oldPassWordLabel->setVisible(m_hasOldPassword);
    m_oldPasswordTextField->setVisible(m_hasOldPassword);
}

void VKTSetPasswordWindowController::prepare(const QUuid &projectUUID,
                                             const QByteArray &previousPasswordHash)
{
    TAVREL_PARAMETER_ASSERT(!projectUUID.isNull());
    TAVREL_PARAMETER_ASSERT(!previousPasswordHash.isNull());
    // Both are stored before window() because loading the window can run windowDidLoad(), which
    // reads them through updateOldPasswordRow().
    m_projectUUID = projectUUID;
    m_previousPasswordHash = previousPasswordHash;
    VKTPasswordText::wipe(m_password);
    window();
    // Repeated for a window that was loaded earlier: the row must match the hash just stored, not
    // the one present at loading.
    updateOldPasswordRow();
    for (QLineEdit *field : { m_oldPasswordTextField.data(), m_passwordTextField.data(),
                              m_confirmPasswordTextField.data() })
        VKTPasswordText::wipe(field);
    m_errorTextField->hide();
    // Comes after the wiping so that OK reflects the reset fields.
    validateButtons();
    (m_hasOldPassword ? m_oldPasswordTextField : m_passwordTextField)->setFocus();
}

void VKTSetPasswordWindowController::showWindowWithProjectUUID(
    const QUuid &projectUUID, const QByteArray &previousPasswordHash,
    CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(completionHandler);
    prepare(projectUUID, previousPasswordHash);
    VKTPasswordWindowForms::runWindow(*this, [this, completionHandler](Platform::ModalResponse r) {
        const bool accepted = r == Platform::ModalResponseOK;
        // The handler runs before finish(); in the reverse order an accepted result would hand
        // over the already wiped m_password.
        completionHandler(accepted, accepted ? m_password : QString());
        finish();
    });
}

void VKTSetPasswordWindowController::showSheetWithProjectUUID(
    const QUuid &projectUUID, const QByteArray &previousPasswordHash, Platform::Window *window,
    CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(completionHandler);
    TAVREL_PARAMETER_ASSERT(window);
    prepare(projectUUID, previousPasswordHash);
    // The callback may run after this controller is destroyed, so it holds a QPointer instead of a
    // bare this. With the controller gone the handler still runs, but gets (false, empty) even
    // when the response is OK, because the password went with the controller.
    QPointer<VKTSetPasswordWindowController> self(this);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *this, window, [self, completionHandler](Platform::ModalResponse r) {
            const bool accepted = r == Platform::ModalResponseOK && self;
            completionHandler(accepted, accepted ? self->m_password : QString());
            // Tested again because the handler itself may have destroyed the controller.
            if (self)
                self->finish();
        });
}

// Runs after the handler and again from the destructor, so it must bear repetition. If the window
// was never loaded, the field pointers are null and wipe() receives null.
void VKTSetPasswordWindowController::finish()
{
    VKTPasswordText::wipe(m_password);
    for (QLineEdit *field : { m_oldPasswordTextField.data(), m_passwordTextField.data(),
                              m_confirmPasswordTextField.data() })
        VKTPasswordText::wipe(field);
}

void VKTSetPasswordWindowController::showError(const QString &message)
{
    m_errorTextField->setText(message);
    m_errorTextField->show();
    Platform::Application::shared().beep();
}

void VKTSetPasswordWindowController::done(QObject *)
{
    // The fields exist only once loadWindow() has run, and the lines below dereference them.
    if (!isWindowLoaded())
        return;
    QString oldPassword = m_oldPasswordTextField->text();
    QString newPassword = m_passwordTextField->text();
    QString confirmation = m_confirmPasswordTextField->text();
    QString failure;
    // Only the first failure is reported. When the project has a password, an empty old entry with
    // "abc" and "abd" gives the message about the old password; once that is filled in, the
    // mismatch is reported. The old password is compared with the hash only when the new pair
    // agrees.
    if (m_hasOldPassword && oldPassword.isEmpty())
        failure = setPasswordText("Please enter old password");
    else if (newPassword.isEmpty())
        failure = setPasswordText("Please enter new password");
    else if (confirmation.isEmpty())
        failure = setPasswordText("Please confirm password");
    else if (newPassword != confirmation)
        failure = setPasswordText("Confirmation password doesn't match");
    else if (m_hasOldPassword
             && !VKTProjectProxy::isValidProjectPasswordHash(m_previousPasswordHash, m_projectUUID,
                                                             oldPassword))
        failure = setPasswordText("Old password is incorrect");
    // Neither string is needed past the checks, so both are wiped on the failing and the accepting
    // path; newPassword is still needed on the latter.
    VKTPasswordText::wipe(oldPassword);
    VKTPasswordText::wipe(confirmation);
    if (!failure.isEmpty()) {
        VKTPasswordText::wipe(newPassword);
        showError(failure);
        return;
    }
    VKTPasswordText::wipe(m_password);
    m_password = newPassword;
    VKTPasswordText::wipe(newPassword);
    m_errorTextField->hide();
    // m_password must be set by now, since the end callback reads it.
    VKTPasswordWindowForms::end(*this, Platform::ModalResponseOK);
}

void VKTSetPasswordWindowController::cancelOperation(QObject *)
{
    if (!isWindowLoaded())
        return;
    VKTPasswordText::wipe(m_password);
    m_errorTextField->hide();
    VKTPasswordWindowForms::end(*this, Platform::ModalResponseCancel);
}

// Null field pointers, as before loadWindow(), count as not acceptable. "abc" twice passes, "abc"
// with "abd" fails, and two empty fields fail although they are equal.
bool VKTSetPasswordWindowController::entriesAreAcceptable() const
{
    return m_passwordTextField && m_confirmPasswordTextField
        && !m_passwordTextField->text().isEmpty()
        && m_passwordTextField->text() == m_confirmPasswordTextField->text();
}

// True means the command was consumed. insertNewline: is consumed even when it only beeps; any
// other selector yields false and changes nothing.
bool VKTSetPasswordWindowController::doCommandBySelector(QObject *control, const QString &selector)
{
    if (selector != u"insertNewline:"_s)
        return false;
    if (entriesAreAcceptable())
        done(control);
    else
        Platform::Application::shared().beep();
    return true;
}

bool VKTSetPasswordWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() == u"done:"_s)
        return entriesAreAcceptable();
    return true;
}

// Wraps the button as an item with the action done:, so that the button follows the same rule as
// other items validated for that action.
void VKTSetPasswordWindowController::validateButtons()
{
    VKTDialogButtonItem ok(m_okButton, u"done:"_s);
    ok.setEnabled(validateUserInterfaceItem(ok));
}
