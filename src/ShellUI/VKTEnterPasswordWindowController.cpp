/*
 * Asks for a project's password and checks the entry with the project's password hash and UUID,
 * from a free window or a sheet. Both ways run prepare(), which stores hash and UUID, loads the
 * window and wipes the field. done() ends the dialog only for a matching entry; otherwise it shows
 * an error and leaves the dialog up. Ending leads to the closure given when the dialog was shown,
 * which wipes the field and then calls the handler with true for OK and false for any other
 * response.
 */
#include "ShellUI/VKTEnterPasswordWindowController.h"

#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "ShellUI/VKTDialogButtonItem.h"
#include "ShellUI/VKTPasswordText.h"
#include "ShellUI/VKTPasswordWindowForms.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QString enterPasswordText(const char *text)
{
    return QCoreApplication::translate("VKTEnterPasswordWindowController", text);
}

} // namespace

VKTEnterPasswordWindowController::VKTEnterPasswordWindowController(QObject *parent)
    : Platform::WindowController(u"VKTEnterPasswordWindowController"_s, parent)
{
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
    addActionHandler(u"insertNewline:"_s,
                     [this](QObject *sender) { doCommandBySelector(sender, u"insertNewline:"_s); });
}

VKTEnterPasswordWindowController::~VKTEnterPasswordWindowController()
{
    VKTPasswordText::wipe(m_passwordTextField);
}

void VKTEnterPasswordWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    // The flags ask for a title bar without a close button, so the dialog is left through its
    // buttons or "cancelOperation:" and the handler gets a definite answer.
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    window->setWindowTitle(enterPasswordText("Enter Password"));

    auto *label = new QLabel(enterPasswordText("This project is protected by a password."), window);
    label->setWordWrap(true);
    m_passwordTextField = new QLineEdit(window);
    m_passwordTextField->setObjectName(u"passwordTextField"_s);
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    m_passwordTextField->setPlaceholderText(enterPasswordText("Password"));
    m_errorTextField = new QLabel(window);
    m_errorTextField->setObjectName(u"errorTextField"_s);
    m_errorTextField->setStyleSheet(u"color: #c0392b"_s);
    m_errorTextField->hide();
    m_okButton = new QPushButton(enterPasswordText("OK"), window);
    m_cancelButton = new QPushButton(enterPasswordText("Cancel"), window);
    connect(m_okButton, &QPushButton::clicked, this, [this] { done(m_okButton); });
    connect(m_cancelButton, &QPushButton::clicked, this,
            [this] { cancelOperation(m_cancelButton); });
    // textChanged, unlike textEdited, also reports changes made by code, so the OK button follows
    // those as well as typing.
    connect(m_passwordTextField, &QLineEdit::textChanged, this, [this] { validateButtons(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    auto *layout = new QGridLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_passwordTextField, 1, 0);
    layout->addWidget(m_errorTextField, 2, 0);
    layout->addLayout(buttons, 3, 0);
    window->setMinimumWidth(360);
    setWindow(window);
}

void VKTEnterPasswordWindowController::prepare(const QByteArray &passwordHash,
                                               const QUuid &projectUUID)
{
    // A project without a password must not come here: an empty hash or a null UUID fails an
    // assertion before anything is stored.
    TAVREL_ASSERT(passwordHash.size() > 0, u"passwordHash.length > 0"_s);
    TAVREL_PARAMETER_ASSERT(!projectUUID.isNull());
    m_passwordHash = passwordHash;
    m_projectUUID = projectUUID;
    // Loads the window; the field, label and button used below do not exist before that.
    window();
    VKTPasswordText::wipe(m_passwordTextField);
    m_errorTextField->hide();
    // Needed although textChanged is connected: a field that was already empty, as on the first
    // showing, sends no change, and OK would stay enabled.
    validateButtons();
    // Drops the focus left from an earlier showing before the password field takes it.
    window()->makeFirstResponder(nullptr);
    m_passwordTextField->setFocus();
}

void VKTEnterPasswordWindowController::showWindowWithPasswordHash(
    const QByteArray &passwordHash, const QUuid &projectUUID, CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(completionHandler);
    prepare(passwordHash, projectUUID);
    VKTPasswordWindowForms::runWindow(*this, [this, completionHandler](Platform::ModalResponse r) {
        // The field is wiped before the handler runs, whatever the handler does next.
        finish();
        completionHandler(r == Platform::ModalResponseOK);
    });
}

void VKTEnterPasswordWindowController::showSheetWithPasswordHash(
    const QByteArray &passwordHash, const QUuid &projectUUID, Platform::Window *window,
    CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(window);
    TAVREL_PARAMETER_ASSERT(completionHandler);
    prepare(passwordHash, projectUUID);
    QPointer<VKTEnterPasswordWindowController> self(this);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *this, window, [self, completionHandler](Platform::ModalResponse r) {
            // With the controller gone there is no field left to wipe, but the caller still gets
            // its answer.
            if (self)
                self->finish();
            completionHandler(r == Platform::ModalResponseOK);
        });
}

void VKTEnterPasswordWindowController::finish()
{
    // Only the entry goes; hash and UUID stay until the next prepare() replaces them.
    VKTPasswordText::wipe(m_passwordTextField);
}

// Needs a loaded window, since the label is used unchecked; done() makes sure of that before it
// calls this.
void VKTEnterPasswordWindowController::showError(const QString &message)
{
    m_errorTextField->setText(message);
    m_errorTextField->show();
    Platform::Application::shared().beep();
}

void VKTEnterPasswordWindowController::done(QObject *)
{
    // Asks whether the window is loaded instead of calling window(), which would load one merely
    // to find an empty field.
    if (!isWindowLoaded())
        return;
    QString entry = m_passwordTextField->text();
    // An empty entry gets its own message and never reaches the hash check.
    if (entry.isEmpty()) {
        showError(enterPasswordText("Please enter password"));
        return;
    }
    // The result is taken first so that the local copy can be wiped before either outcome is
    // handled.
    const bool matches
        = VKTProjectProxy::isValidProjectPasswordHash(m_passwordHash, m_projectUUID, entry);
    VKTPasswordText::wipe(entry);
    if (!matches) {
        showError(enterPasswordText("Password is incorrect"));
        return;
    }
    m_errorTextField->hide();
    endWithCode(Platform::ModalResponseOK);
}

void VKTEnterPasswordWindowController::cancelOperation(QObject *)
{
    if (!isWindowLoaded())
        return;
    m_errorTextField->hide();
    endWithCode(Platform::ModalResponseCancel);
}

bool VKTEnterPasswordWindowController::doCommandBySelector(QObject *control,
                                                           const QString &selector)
{
    Q_UNUSED(control);
    if (selector != u"insertNewline:"_s)
        return false;
    // The field's text is its value at once: there is no separate editor to commit.
    if (!m_passwordTextField || m_passwordTextField->text().isEmpty())
        Platform::Application::shared().beep();
    else
        done(m_passwordTextField);
    // Return counts as handled after the beep too.
    return true;
}

bool VKTEnterPasswordWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    // Tests only that something was entered; whether it is right is decided in done(), so the
    // button's state gives no hint about the password.
    if (item.action() == u"done:"_s)
        return m_passwordTextField && !m_passwordTextField->text().isEmpty();
    return true;
}

void VKTEnterPasswordWindowController::validateButtons()
{
    // A short-lived item wraps the button, so that it is validated by the same rule as other
    // senders of "done:".
    VKTDialogButtonItem ok(m_okButton, u"done:"_s);
    ok.setEnabled(validateUserInterfaceItem(ok));
}

void VKTEnterPasswordWindowController::endWithCode(Platform::ModalResponse code)
{
    // The common way out for OK and Cancel, for the free window and the sheet alike; the code
    // passed here becomes the handler's true or false.
    VKTPasswordWindowForms::end(*this, code);
}
