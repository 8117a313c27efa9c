/*
 * Asks for a new project's name and creates the project through the action pipeline, from a sheet
 * or a free window. Both ways start in prepare(), which sets the context and resets record and
 * name. Typing reaches setName(), which keeps m_name and the field equal and validates the Create
 * button. done() and cancel() then either end the sheet, whose closure calls the handler, or go
 * through completeWindow(); m_showsSheet tells which. In both endings the handler runs before
 * context and record are cleared.
 */
#include "ShellUI/VKTCreateProjectWindowController.h"

#include "ShellUI/VKTProjectNameDialog_p.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Library/VKTCreateProjectAction.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

VKTCreateProjectWindowController::VKTCreateProjectWindowController()
{
    setDoNotRegisterAsEditor(true);
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
}

VKTCreateProjectWindowController::~VKTCreateProjectWindowController() = default;

void VKTCreateProjectWindowController::loadWindow()
{
    using namespace VKTProjectNameDialog;
    const Parts parts = makeWindow(
        text("New Project"), text("Name of the new project:"), text("Create"),
        { [this](const QString &selector) { return controlTextViewDoCommandBySelector(selector); },
          [this] { cancel(nullptr); } });
    m_nameTextField = parts.nameTextField;
    m_createButton = parts.defaultButton;
    m_cancelButton = parts.cancelButton;
    // textEdited reports typing only, not setText(), so the field update inside setName() does not
    // come back here.
    connect(m_nameTextField, &QLineEdit::textEdited, this,
            [this](const QString &text) { setName(text); });
    connect(m_createButton, &QPushButton::clicked, this, [this] { done(m_createButton); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(m_cancelButton); });
    setWindow(parts.window);
}

void VKTCreateProjectWindowController::setName(const QString &name)
{
    m_name = name;
    // Equal text is left alone because setText() moves the cursor to the end: typing in the middle
    // of a name would otherwise throw the cursor out of place after each key.
    if (m_nameTextField && m_nameTextField->text() != name)
        m_nameTextField->setText(name);
    validateButtons();
}

void VKTCreateProjectWindowController::validateButtons()
{
    // setName() may be called before the window is loaded, when there is no button yet.
    if (!m_createButton)
        return;
    VKTProjectNameDialog::ButtonItem item(m_createButton, u"done:"_s);
    item.setEnabled(validateUserInterfaceItem(item));
}

void VKTCreateProjectWindowController::prepare(
    const std::shared_ptr<Platform::ManagedObjectContext> &context)
{
    // Loads the window first; on the first showing the field and button pointers below would
    // otherwise still be null and the clearing, focus and validation would be skipped.
    window();
    m_managedObjectContext = context;
    m_projectProxy = nullptr;
    m_name = QString();
    // Each showing starts in the name field, whatever had the focus when the dialog last went:
    // a key typed at once (a space of the name among them) never reaches a button.
    if (m_nameTextField) {
        // clear() sends no textEdited, so m_name stays null and counts as an untouched name.
        m_nameTextField->clear();
        m_nameTextField->setFocus();
    }
    // The clearing above bypassed setName(), so the button has to be validated here.
    validateButtons();
}

void VKTCreateProjectWindowController::showSheetWithContext(
    const std::shared_ptr<Platform::ManagedObjectContext> &context, Platform::Window *parent,
    CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(context);
    TAVREL_PARAMETER_ASSERT(parent);
    prepare(context);
    m_showsSheet = true;
    // The sheet's closure carries its own handler. The member is emptied so that one left from an
    // earlier free window cannot be called by completeWindow().
    m_completionHandler = {};
    const QPointer<VKTCreateProjectWindowController> self(this);
    parent->beginSheetApplicationModal(window(),
                                       [self, completionHandler](Platform::ModalResponse) {
                                           // The closure can outlive the controller; there is then
                                           // no record to hand over, and the handler is not
                                           // called.
                                           if (!self)
                                               return;
                                           self->m_showsSheet = false;
                                           // prepare() emptied the record and only a completed
                                           // done() sets it, so after Cancel the handler receives
                                           // null.
                                           if (completionHandler)
                                               completionHandler(self->m_projectProxy.get());
                                           self->m_managedObjectContext.reset();
                                           self->m_projectProxy = nullptr;
                                       });
}

void VKTCreateProjectWindowController::showWindowWithContext(
    const std::shared_ptr<Platform::ManagedObjectContext> &context,
    CompletionHandler completionHandler)
{
    m_completionHandler = std::move(completionHandler);
    prepare(context);
    m_showsSheet = false;
    showWindow(nullptr);
}

void VKTCreateProjectWindowController::completeWindow()
{
    // The window is closed before the handler runs, while the record stays set until the handler
    // has returned.
    close();
    if (m_completionHandler)
        m_completionHandler(m_projectProxy.get());
    m_managedObjectContext.reset();
    m_projectProxy = nullptr;
}

void VKTCreateProjectWindowController::done(QObject *sender)
{
    Q_UNUSED(sender);
    const auto action = std::make_shared<VKTCreateProjectAction>(m_name, true);
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action);
    // An action that did not complete leaves the dialog up with the name as typed, so that the
    // user can change it or cancel.
    if (!result || !result->hasCompleted())
        return;
    m_projectProxy = action->projectProxy();
    Platform::Window *window = this->window();
    // Ending the sheet runs the closure made in showSheetWithContext(), which does the reporting
    // and clearing itself; completeWindow() is for the free window.
    if (m_showsSheet && window && window->sheetParent())
        window->sheetParent()->endSheet(window, Platform::ModalResponseOK);
    else
        completeWindow();
}

void VKTCreateProjectWindowController::cancel(QObject *)
{
    Platform::Window *window = this->window();
    if (m_showsSheet && window && window->sheetParent())
        window->sheetParent()->endSheet(window, Platform::ModalResponseCancel);
    else
        completeWindow();
}

bool VKTCreateProjectWindowController::controlTextViewDoCommandBySelector(const QString &selector)
{
    if (selector != u"insertNewline:"_s)
        return false;
    // Pending edits are committed first because the validation below reads m_name.
    commitEditing();
    const auto action = std::make_shared<VKTCreateProjectAction>(m_name);
    const VKTActionResultPtr result = VKTActions::validateAction(this, action);
    // Return does not go through the Create button, so its disabled state does not stop it; the
    // same validation is repeated here. The command counts as handled after a beep too.
    if (!result || !result->hasCompleted())
        VKTProjectNameDialog::beep();
    else
        done(m_nameTextField);
    return true;
}

bool VKTCreateProjectWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() != u"done:"_s)
        return true;
    // The action made here serves for validation only and is dropped afterwards; done() makes its
    // own.
    const VKTActionResultPtr result
        = VKTActions::validateAction(this, std::make_shared<VKTCreateProjectAction>(m_name));
    return result && result->hasCompleted();
}
