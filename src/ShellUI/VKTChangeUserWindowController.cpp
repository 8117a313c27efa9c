/*
 * Adds a password field to the user-choice dialog of the base class and ends the dialog with OK
 * only after the chosen user's password check has passed. The base class supplies the window, the
 * chosen user and the project; the overridden hooks create the field and wipe it. The order in
 * done() matters: user, password, change of the project's current user, end of the sheet.
 */
#include "ShellUI/VKTChangeUserWindowController.h"

#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/Application.h"
#include "Presentation/VKTUser+VKTView.h"
#include "ShellUI/VKTPasswordText.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString changeUserText(const char *text)
{
    return QCoreApplication::translate("VKTChangeUserWindowController", text);
}

} // namespace

VKTChangeUserWindowController::VKTChangeUserWindowController(QObject *parent)
    : VKTUserChoiceWindowController(u"VKTChangeUserWindowController"_s,
                                    changeUserText("Change User"),
                                    changeUserText("Choose the user you work as, and enter that "
                                                   "user's password."),
                                    parent)
{ }

VKTChangeUserWindowController::~VKTChangeUserWindowController()
{
    // Covers a dialog that is destroyed while an entry is still in its field.
    VKTPasswordText::wipe(m_passwordTextField);
}

void VKTChangeUserWindowController::addFields(QWidget *window, QVBoxLayout *layout)
{
    layout->addWidget(new QLabel(changeUserText("Password:"), window));
    m_passwordTextField = new QLineEdit(window);
    m_passwordTextField->setObjectName(u"passwordTextField"_s);
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_passwordTextField);
}

QString VKTChangeUserWindowController::password() const
{
    return m_passwordTextField ? m_passwordTextField->text() : QString();
}

void VKTChangeUserWindowController::setPassword(const QString &password)
{
    // Called for its side effect: loading the window makes the field that the next line
    // dereferences.
    window();
    m_passwordTextField->setText(password);
}

void VKTChangeUserWindowController::prepareFields()
{
    VKTPasswordText::wipe(m_passwordTextField);
}

void VKTChangeUserWindowController::clearFields()
{
    VKTPasswordText::wipe(m_passwordTextField);
}

void VKTChangeUserWindowController::done(QObject *)
{
    VKTUser *chosen = user();
    if (!chosen) {
        Platform::Application::shared().beep();
        return;
    }
    QString entry = password();
    // The outcome is kept in a flag so that the local copy is wiped before either branch runs,
    // ahead of the alert sheet and the return.
    const bool matches = VKTUserView::checkPassword(*chosen, entry);
    VKTPasswordText::wipe(entry);
    if (!matches) {
        Blocks::showSheetModalForWindow(
            window(), changeUserText("Invalid password"),
            changeUserText("The entered password is incorrect. Please reenter the password."),
            Platform::AlertStyle::Warning, changeUserText("OK"), {}, {}, {});
        return;
    }
    VKTProject *target = project();
    // Without a project there is nothing to change, and the dialog still ends with OK.
    if (target && target->currentUser() != chosen)
        target->setCurrentUser(chosen);
    endSheetWithReturnCode(Platform::ModalResponseOK);
}
