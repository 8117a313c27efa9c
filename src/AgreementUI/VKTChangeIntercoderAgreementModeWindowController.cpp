#include "AgreementUI/VKTChangeIntercoderAgreementModeWindowController.h"

#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString sheetText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

QString keyedText(const char *key, const char *english)
{
    return VKTLocalization::VKTLocalizedString(key, QString::fromUtf8(english));
}

const char enableMessage[]
    = "The intercoder mode changes how codings are managed and provides analysis functionality "
      "for analyzing coding from different users.\n\nNormally, you can apply a specific code to "
      "a quotation only once.\nBy enabling this, a quotation can be coded with the same code "
      "multiple times by different users.\nMerging and splitting codes and merging projects "
      "preserve the codings.\n\nEnabling the intercoder mode is a prerequisite for the "
      "intercoder agreement analysis.";
const char disableMessage[]
    = "Disabling the intercoder mode prepares the project for normal work.\n\nDisabling the "
      "intercoder mode merges all duplicate codings created in the intercoder mode to one coding "
      "for the user %@.\n\nAfter disabling intercoder mode you cannot perform intercoder "
      "agreement analysis.";

// Plain text as rich text: escaped, line breaks kept.
QString richText(const QString &plain)
{
    return plain.toHtmlEscaped().replace(u'\n', u"<br>"_s);
}

} // namespace

VKTChangeIntercoderAgreementModeWindowController::VKTChangeIntercoderAgreementModeWindowController(
    VKTWindowedProjectController *projectController)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), projectController)
    , m_projectController(projectController)
{
    addActionHandler(u"confirm:"_s, [this](QObject *sender) { confirm(sender); });
    // Return: the confirm button is the default one.
    addActionHandler(u"insertNewline:"_s, [this](QObject *sender) { confirm(sender); });
    // Escape.
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
}

VKTChangeIntercoderAgreementModeWindowController::
    ~VKTChangeIntercoderAgreementModeWindowController()
    = default;

QLabel *VKTChangeIntercoderAgreementModeWindowController::titleTextField() const
{
    return m_titleTextField;
}

QLabel *VKTChangeIntercoderAgreementModeWindowController::messageTextField() const
{
    return m_messageTextField;
}

QPushButton *VKTChangeIntercoderAgreementModeWindowController::confirmButton() const
{
    return m_confirmButton;
}

QString VKTChangeIntercoderAgreementModeWindowController::messageForMode(bool inMode,
                                                                         const QString &userName)
{
    if (!inMode)
        return richText(keyedText(
            "VKTChangeIntercoderAgreementModeWindowController.showWindow.enableICAMessage",
            enableMessage));
    const QString message
        = keyedText("VKTChangeIntercoderAgreementModeWindowController.showWindow.disableICAMessage",
                    disableMessage);
    const qsizetype at = message.indexOf(u"%@"_s);
    if (at < 0)
        return richText(message);
    return richText(message.left(at)) + u"<b>"_s + userName.toHtmlEscaped() + u"</b>"_s
        + richText(message.mid(at + 2));
}

void VKTChangeIntercoderAgreementModeWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setObjectName(u"ChangeIntercoderAgreementModeWindow"_s);
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    m_titleTextField = new QLabel(content);
    m_titleTextField->setObjectName(u"titleTextField"_s);
    QFont bold = m_titleTextField->font();
    bold.setBold(true);
    m_titleTextField->setFont(bold);
    layout->addWidget(m_titleTextField);
    m_messageTextField = new QLabel(content);
    m_messageTextField->setObjectName(u"messageTextField"_s);
    m_messageTextField->setTextFormat(Qt::RichText);
    m_messageTextField->setWordWrap(true);
    layout->addWidget(m_messageTextField, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(sheetText("Cancel"), content);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelOperation(nullptr); });
    buttons->addWidget(cancel);
    m_confirmButton = new QPushButton(content);
    m_confirmButton->setObjectName(u"confirmButton"_s);
    m_confirmButton->setDefault(true);
    connect(m_confirmButton, &QPushButton::clicked, this, [this] { confirm(nullptr); });
    buttons->addWidget(m_confirmButton);
    layout->addLayout(buttons);
    window->setContentView(content);
    window->resize(480, 260);
    setWindow(window);
}

void VKTChangeIntercoderAgreementModeWindowController::showWindowForWindow(
    Platform::Window *parentWindow, std::function<void(bool confirmed)> completionHandler)
{
    TAVREL_PARAMETER_ASSERT(parentWindow);
    TAVREL_PARAMETER_ASSERT(completionHandler);
    window();
    VKTProject *project = m_projectController ? m_projectController->project() : nullptr;
    const bool inMode = project && project->isInIntercoderAgreementMode();
    const VKTUser *user = project ? project->currentUser() : nullptr;
    m_titleTextField->setText(inMode ? sheetText("Disable Intercoder Functionality")
                                     : sheetText("Enter Intercoder Functionality"));
    m_messageTextField->setText(messageForMode(inMode, user ? user->name() : QString()));
    m_confirmButton->setText(inMode ? sheetText("Disable") : sheetText("Enable"));
    m_confirmButton->setFocus();
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *this, parentWindow,
        [completionHandler = std::move(completionHandler)](Platform::ModalResponse response) {
            completionHandler(response == 1);
        });
}

void VKTChangeIntercoderAgreementModeWindowController::end(int code)
{
    if (window()->isSheet())
        WZBlocks::wz_endSheetWithReturnCode(*this, code);
    else {
        Platform::Application::shared().stopModalWithCode(code);
        window()->closeWindow();
    }
}

void VKTChangeIntercoderAgreementModeWindowController::confirm(QObject *)
{
    end(1);
}

void VKTChangeIntercoderAgreementModeWindowController::cancelOperation(QObject *)
{
    end(0);
}
