/*
 * Asks for a document's password on behalf of a background import and returns the answer to it.
 * promptForPassword() passes the alert to the progress window controller, which runs it on the
 * main thread while the calling thread waits.
 */
#include "ActionsUI/VKTConverterPasswordAlert.h"

#include "ActionsUI/VKTProgressWindowController.h"
#include "Common/NSString+VKTLocalization.h"
#include "Platform/AppKit/Alert.h"

#include <QLineEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString passwordAlertText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The alert's password field: it takes the keys as soon as the alert shows, so the password
// is typed at once (Return still answers "Continue", the default button).
class VKTPasswordAlertField : public QLineEdit
{
protected:
    void showEvent(QShowEvent *event) override
    {
        QLineEdit::showEvent(event);
        // Focus is requested from the event loop's next turn, once the show handling in progress
        // has completed.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
};

} // namespace

VKTConverterPasswordAlert::VKTConverterPasswordAlert(VKTProgressWindowController &controller)
    : m_controller(controller)
{ }

std::optional<QString> VKTConverterPasswordAlert::promptForPassword(const QString &documentName)
{
    // Capturing this local by reference works because the hand-over blocks until the alert has
    // ended. If no run is in progress the block is not run, and the empty answer reads like
    // Cancel.
    std::optional<QString> answer;
    m_controller.performBlockAndWaitWithoutProgress(
        [&answer, &documentName] { answer = runPasswordAlert(documentName); });
    return answer;
}

std::optional<QString> VKTConverterPasswordAlert::runPasswordAlert(const QString &documentName)
{
    Platform::Alert alert;
    alert.setMessageText(passwordAlertText("Password Protected Document"));
    alert.setInformativeText(passwordAlertText("Please give the valid password for ")
                             + documentName);
    VKTPasswordAlertField field;
    field.setObjectName(u"passwordField"_s);
    field.setEchoMode(QLineEdit::Password);
    field.setFixedSize(300, 24);
    alert.setAccessoryView(&field);
    alert.addButton(passwordAlertText("Continue"));
    alert.addButton(passwordAlertText("Cancel"));
    // "Continue" is the first button because it was added first; swapping the addButton() calls
    // would invert the answer.
    const bool continued = alert.runModal() == Platform::ModalResponseFirstButton;
    // "Continue" with an empty field gives an empty string, not an empty optional.
    std::optional<QString> answer;
    if (continued)
        answer = field.text();
    // The field's text goes with the alert; the import holds the only copy.
    field.clear();
    return answer;
}

void VKTConverterPasswordAlert::installForSharedProgressWindow()
{
    // The static is initialised once, so a repeated call installs the same prompter again.
    static VKTConverterPasswordAlert *prompter
        = new VKTConverterPasswordAlert(VKTProgressWindowController::sharedInstance());
    VKTConverterPasswordPrompting::install(prompter);
}
