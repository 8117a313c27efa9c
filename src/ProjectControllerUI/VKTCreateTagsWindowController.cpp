#include "ProjectControllerUI/VKTCreateTagsWindowController.h"

#include "EntityActions/VKTEntityNameRule.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStringTokenizer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VKTCreateTagsWindowController::VKTCreateTagsWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    // Escape.
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
}

VKTCreateTagsWindowController::~VKTCreateTagsWindowController() = default;

void VKTCreateTagsWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    m_titleLabel = new QLabel(tr("New Code(s)"), content);
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    layout->addWidget(m_titleLabel);
    m_namesField = new QPlainTextEdit(content);
    m_namesField->setPlaceholderText(tr("One code name per line"));
    m_namesField->setTabChangesFocus(true);
    connect(m_namesField, &QPlainTextEdit::textChanged, this,
            &VKTCreateTagsWindowController::validateFieldsAndButtons);
    layout->addWidget(m_namesField, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(tr("Cancel"), content);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(nullptr); });
    buttons->addWidget(m_cancelButton);
    m_addButton = new QPushButton(tr("Add"), content);
    m_addButton->setDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, [this] { done(nullptr); });
    buttons->addWidget(m_addButton);
    layout->addLayout(buttons);
    window->setContentView(content);
    window->resize(360, 220);
    setWindow(window);
    validateFieldsAndButtons();
}

void VKTCreateTagsWindowController::showSheetWithContext(
    const std::shared_ptr<VKTManagedObjectContext> &context, Platform::Window *parentWindow,
    qint64 mode, CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(context);
    TAVREL_PARAMETER_ASSERT(parentWindow);
    m_context = context;
    m_tagNames.reset();
    window();
    m_titleLabel->setText(mode == ModeAddCoding ? tr("Add Coding to Quotation(s)")
                                                : tr("New Code(s)"));
    m_namesField->clear();
    m_namesField->setFocus();
    QPointer<VKTCreateTagsWindowController> controller(this);
    WZBlocks::wz_beginSheetModalForWindow(
        *this, parentWindow,
        [controller, completionHandler = std::move(completionHandler)](Platform::ModalResponse) {
            if (!controller)
                return;
            const std::optional<QStringList> names = std::exchange(controller->m_tagNames, {});
            if (completionHandler)
                completionHandler(names);
            if (controller)
                controller->m_context.reset();
        });
}

QStringList VKTCreateTagsWindowController::currentTagNames() const
{
    QStringList names;
    if (!m_namesField)
        return names;
    // The code-creating actions take distinct names only: a name that repeats an earlier one,
    // ignoring case, is left out, as a line that the name rule cleans away.
    const QLocale locale;
    QSet<QString> taken;
    const QStringList lines = m_namesField->toPlainText().split(u'\n');
    for (const QString &line : lines) {
        const QString name = VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(line);
        if (name.isEmpty())
            continue;
        const QString key = locale.toLower(name);
        if (taken.contains(key))
            continue;
        taken.insert(key);
        names.append(name);
    }
    return names;
}

void VKTCreateTagsWindowController::done(QObject *)
{
    m_tagNames = currentTagNames();
    WZBlocks::wz_endSheetWithReturnCode(*this, 1);
}

void VKTCreateTagsWindowController::cancel(QObject *)
{
    m_tagNames.reset();
    WZBlocks::wz_endSheetWithReturnCode(*this, 0);
}

void VKTCreateTagsWindowController::validateFieldsAndButtons()
{
    if (!m_addButton || !m_namesField)
        return;
    // Runs on every keystroke: the first line that holds a name settles it.
    const QString text = m_namesField->toPlainText();
    bool hasName = false;
    for (const QStringView line : QStringTokenizer(text, u'\n')) {
        if (!VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(line.toString())
                 .isEmpty()) {
            hasName = true;
            break;
        }
    }
    m_addButton->setEnabled(hasName);
}

QLabel *VKTCreateTagsWindowController::titleLabel() const
{
    return m_titleLabel;
}

QPlainTextEdit *VKTCreateTagsWindowController::namesField() const
{
    return m_namesField;
}

QPushButton *VKTCreateTagsWindowController::addButton() const
{
    return m_addButton;
}

QPushButton *VKTCreateTagsWindowController::cancelButton() const
{
    return m_cancelButton;
}
