/*
 * Asks for the name of a copy and makes the copy after the sheet has ended.
 * showSheetWithProjectProxy() offers the source's name and runs the sheet; done() and cancel()
 * merely end it with OK or Cancel, and the sheet's closure then calls duplicate(). The source is
 * held by a weak reference until that closure has finished, so the steps that depend on it check
 * for null first.
 */
#include "ShellUI/VKTDuplicateProjectWindowController.h"

#include "ShellUI/VKTProjectNameDialog_p.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Library/VKTDuplicateProjectAction.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

VKTDuplicateProjectWindowController::VKTDuplicateProjectWindowController()
{
    setDoNotRegisterAsEditor(true);
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
}

VKTDuplicateProjectWindowController::~VKTDuplicateProjectWindowController() = default;

void VKTDuplicateProjectWindowController::loadWindow()
{
    using namespace VKTProjectNameDialog;
    const Parts parts = makeWindow(
        text("Duplicate Project"), text("Name of the copy:"), text("Duplicate"),
        { [this](const QString &selector) { return controlTextViewDoCommandBySelector(selector); },
          [this] { cancel(nullptr); } });
    m_nameTextField = parts.nameTextField;
    m_duplicateButton = parts.defaultButton;
    m_cancelButton = parts.cancelButton;
    // Only typing arrives here; the setText() in setName() sends no textEdited and so causes no
    // second round.
    connect(m_nameTextField, &QLineEdit::textEdited, this,
            [this](const QString &text) { setName(text); });
    connect(m_duplicateButton, &QPushButton::clicked, this, [this] { done(m_duplicateButton); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(m_cancelButton); });
    setWindow(parts.window);
}

void VKTDuplicateProjectWindowController::setName(const QString &name)
{
    m_name = name;
    // Rewriting equal text would move the cursor to the end while the user types in the middle.
    if (m_nameTextField && m_nameTextField->text() != name)
        m_nameTextField->setText(name);
    validateButtons();
}

void VKTDuplicateProjectWindowController::validateButtons()
{
    if (!m_duplicateButton)
        return;
    VKTProjectNameDialog::ButtonItem item(m_duplicateButton, u"done:"_s);
    item.setEnabled(validateUserInterfaceItem(item));
}

void VKTDuplicateProjectWindowController::showSheetWithProjectProxy(
    VKTProjectProxy *projectProxy, Platform::Window *parent, CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(projectProxy);
    TAVREL_PARAMETER_ASSERT(parent);
    // Loads the window so that the field exists when setName() below fills it.
    window();
    // Must come before setName(), which validates the button: without a source the validation
    // fails and Duplicate would be disabled.
    m_originalProjectProxy = projectProxy;
    setName(projectProxy->name());
    if (m_nameTextField) {
        // The whole name is selected so that typing replaces it; done() refuses the unchanged name
        // anyway.
        m_nameTextField->selectAll();
        m_nameTextField->setFocus();
    }
    // Controller and parent window may both go before the closure runs, so it holds neither by a
    // plain pointer.
    const QPointer<VKTDuplicateProjectWindowController> self(this);
    const QPointer<Platform::Window> parentWindow(parent);
    parent->beginSheetApplicationModal(
        window(), [self, parentWindow, completionHandler](Platform::ModalResponse response) {
            VKTProjectProxy *copy = nullptr;
            if (self && response == Platform::ModalResponseOK)
                copy = self->duplicate(self->m_originalProjectProxy.get(), self->m_name,
                                       parentWindow);
            // The handler is called in each case, with null after Cancel, after a failed copy or
            // when the controller has gone.
            if (completionHandler)
                completionHandler(copy);
            // Checked again because the controller may have been destroyed during the copy or by
            // the handler.
            if (self)
                self->m_originalProjectProxy = nullptr;
        });
}

VKTProjectProxy *VKTDuplicateProjectWindowController::duplicate(VKTProjectProxy *original,
                                                                const QString &name,
                                                                Platform::Window *parent)
{
    // The source may have vanished between done() and the end of the sheet.
    if (!original)
        return nullptr;
    const auto action = std::make_shared<VKTDuplicateProjectAction>(original, name);
    VKTPerformOptions options;
    options.withProgressWindow = true;
    options.showHUD = true;
    // Progress is shown on the parent window, since this dialog's own sheet has already ended.
    options.windowForSheet = parent;
    options.presentError = true;
    options.sender = this;
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action, options);
    return result && result->hasCompleted() ? action->projectProxy() : nullptr;
}

void VKTDuplicateProjectWindowController::endSheet(Platform::ModalResponse response)
{
    Platform::Window *window = this->window();
    // Does nothing unless the window is up as a sheet.
    if (window && window->sheetParent())
        window->sheetParent()->endSheet(window, response);
}

void VKTDuplicateProjectWindowController::done(QObject *)
{
    VKTProjectProxy *original = m_originalProjectProxy.get();
    // Return gets here without asking the button, so the plain cases are refused again; other
    // rules are left to the action. The comparison is exact: for a source named "Plan", the entry
    // "Plan" beeps, while "Plan 2" and "plan" end the sheet.
    if (m_name.isEmpty() || !original || m_name == original->name()) {
        VKTProjectNameDialog::beep();
        return;
    }
    endSheet(Platform::ModalResponseOK);
}

void VKTDuplicateProjectWindowController::cancel(QObject *)
{
    // Only the member is cleared; the field keeps its text until the next showing sets both.
    m_name = QString();
    endSheet(Platform::ModalResponseCancel);
}

bool VKTDuplicateProjectWindowController::controlTextViewDoCommandBySelector(
    const QString &selector)
{
    if (selector != u"insertNewline:"_s)
        return false;
    // done() reads m_name, so pending edits are committed first.
    commitEditing();
    done(m_nameTextField);
    return true;
}

bool VKTDuplicateProjectWindowController::validateUserInterfaceItem(
    Platform::UserInterfaceItem &item)
{
    if (item.action() != u"done:"_s)
        return true;
    VKTProjectProxy *original = m_originalProjectProxy.get();
    // Without a source no action can be made, so the button is disabled.
    if (!original)
        return false;
    const VKTActionResultPtr result = VKTActions::validateAction(
        this, std::make_shared<VKTDuplicateProjectAction>(original, m_name));
    return result && result->hasCompleted();
}
