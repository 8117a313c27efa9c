#include "ActionsUI/VKTConverterPasswordAlert.h"

#include "ActionsUI/VKTProgressWindowController.h"
#include "Common/NSString+VKTLocalization.h"
#include "Platform/AppKit/Alert.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

QString passwordAlertText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

VKTConverterPasswordAlert::VKTConverterPasswordAlert(VKTProgressWindowController &controller)
    : m_controller(controller)
{ }

std::optional<QString> VKTConverterPasswordAlert::promptForPassword(const QString &documentName)
{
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
    QLineEdit field;
    field.setObjectName(u"passwordField"_s);
    field.setEchoMode(QLineEdit::Password);
    field.setFixedSize(300, 24);
    alert.setAccessoryView(&field);
    alert.addButton(passwordAlertText("Continue"));
    alert.addButton(passwordAlertText("Cancel"));
    field.setFocus();
    const bool continued = alert.runModal() == Platform::ModalResponseFirstButton;
    std::optional<QString> answer;
    if (continued)
        answer = field.text();
    // The field's text goes with the alert; the import holds the only copy.
    field.clear();
    return answer;
}

void VKTConverterPasswordAlert::installForSharedProgressWindow()
{
    static VKTConverterPasswordAlert *prompter
        = new VKTConverterPasswordAlert(VKTProgressWindowController::sharedInstance());
    VKTConverterPasswordPrompting::install(prompter);
}
