#include "ProjectControllerUI/VKTCreateEntityWindowController.h"

#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The sheet's title for what it names; null for what it cannot name.
QString titleFor(const VKTResultType &resultType, bool smart)
{
    if (resultType.entityType == VKTEntityTypeGroup)
        return smart ? VKTCreateEntityWindowController::tr("Create Smart Group")
                     : VKTCreateEntityWindowController::tr("Create Group");
    if (resultType.entityType == VKTEntityTypeTag && smart)
        return VKTCreateEntityWindowController::tr("Create Smart Code");
    return {};
}

} // namespace

VKTCreateEntityWindowController::VKTCreateEntityWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    // Escape.
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
    // Return, which the field leaves to its window: the same as OK, a beep while the name cannot
    // be confirmed.
    addActionHandler(u"insertNewline:"_s, [this](QObject *) { done(m_nameField); });
}

VKTCreateEntityWindowController::~VKTCreateEntityWindowController() = default;

void VKTCreateEntityWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    m_titleLabel = new QLabel(content);
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    layout->addWidget(m_titleLabel);
    m_nameField = new QLineEdit(content);
    connect(m_nameField, &QLineEdit::textChanged, this,
            &VKTCreateEntityWindowController::validateButtons);
    layout->addWidget(m_nameField);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(tr("Cancel"), content);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(m_cancelButton); });
    buttons->addWidget(m_cancelButton);
    m_okButton = new QPushButton(tr("OK"), content);
    connect(m_okButton, &QPushButton::clicked, this, [this] { done(m_okButton); });
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);
    window->setContentView(content);
    window->resize(360, 110);
    setWindow(window);
    validateButtons();
}

void VKTCreateEntityWindowController::showSheetWithContext(
    const std::shared_ptr<VKTManagedObjectContext> &context, Platform::Window *parentWindow,
    const VKTResultType &resultType, bool smart, CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(context);
    TAVREL_PARAMETER_ASSERT(parentWindow);
    const QString title = titleFor(resultType, smart);
    TAVREL_ASSERT(
        !title.isNull(),
        u"Type %1 is currently not supported"_s.arg(NSStringFromVKTResultType(resultType)));
    if (isWindowLoaded() && window()->isVisible()) {
        // A showing is under way: it keeps its field, context and answer, and this caller gets
        // no name (after the warning of a sheet shown twice).
        WZBlocks::wz_beginSheetApplicationModalForWindow(
            *this, parentWindow,
            [completionHandler = std::move(completionHandler)](Platform::ModalResponse) {
                if (completionHandler)
                    completionHandler(std::nullopt);
            });
        return;
    }
    m_resultType = resultType;
    m_entityNameRule
        = VKTEntityNameRule::ruleWithResultType(resultType, context.get(), nullptr, smart);
    window();
    m_titleLabel->setText(title);
    m_nameField->clear();
    m_context = context;
    m_entityName.reset();
    validateButtons();
    m_nameField->setFocus();
    // The end of a sheet reaches its handler from a later turn of the event loop, when the next
    // showing may have begun: each showing keeps its own result, and only the latest one's end
    // clears the controller.
    const quint64 showing = ++m_showing;
    m_result = std::make_shared<std::optional<QString>>();
    QPointer<VKTCreateEntityWindowController> controller(this);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *this, parentWindow,
        [controller, showing, result = m_result,
         completionHandler = std::move(completionHandler)](Platform::ModalResponse) {
            if (completionHandler)
                completionHandler(*result);
            if (controller && controller->m_showing == showing) {
                controller->m_context.reset();
                controller->m_entityName.reset();
                controller->m_result.reset();
            }
        });
}

bool VKTCreateEntityWindowController::validateName() const
{
    if (!m_nameField || !m_entityNameRule || !m_context)
        return false;
    QString name = m_nameField->text();
    if (name.isEmpty())
        return false;
    return m_entityNameRule->validateName(name);
}

void VKTCreateEntityWindowController::done(QObject *)
{
    if (!m_nameField || !m_entityNameRule || !m_context)
        return Platform::Application::shared().beep();
    // The rule cleans the name in place, also when it refuses it.
    QString name = m_nameField->text();
    if (!m_entityNameRule->validateName(name) || name.isEmpty())
        return Platform::Application::shared().beep();
    m_entityName = name;
    if (m_result)
        *m_result = name;
    if (window()->isSheet())
        WZBlocks::wz_endSheetWithReturnCode(*this, 1);
    else
        window()->close();
}

void VKTCreateEntityWindowController::cancel(QObject *)
{
    m_entityName.reset();
    if (m_result)
        m_result->reset();
    if (isWindowLoaded() && window()->isSheet())
        WZBlocks::wz_endSheetWithReturnCode(*this, 0);
    else if (isWindowLoaded())
        window()->close();
}

void VKTCreateEntityWindowController::close()
{
    // A sheet closed under its modal loop ends first, without a name: the loop would otherwise
    // keep the application waiting for a sheet nobody can see.
    if (isWindowLoaded() && window()->isSheet()) {
        m_entityName.reset();
        if (m_result)
            m_result->reset();
        if (Platform::Window *parent = window()->sheetParent())
            parent->endSheet(window(), Platform::ModalResponseAbort);
    }
    VKTWindowController::close();
}

bool VKTCreateEntityWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() == u"done:"_s)
        return validateName();
    return true;
}

void VKTCreateEntityWindowController::validateButtons()
{
    if (m_okButton)
        m_okButton->setEnabled(validateName());
}

QLabel *VKTCreateEntityWindowController::titleLabel() const
{
    return m_titleLabel;
}

QLineEdit *VKTCreateEntityWindowController::nameField() const
{
    return m_nameField;
}

QPushButton *VKTCreateEntityWindowController::okButton() const
{
    return m_okButton;
}

QPushButton *VKTCreateEntityWindowController::cancelButton() const
{
    return m_cancelButton;
}
