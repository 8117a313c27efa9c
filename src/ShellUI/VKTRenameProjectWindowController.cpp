/*
 * Renames a project from a sheet by running a change-name action on that project's controller.
 * showSheetWithProjectProxy() stores the proxy and fills in the current name; each edit then
 * passes through setName(), which keeps the stored name, the field and the Rename button in step.
 * done() applies the name and ends the sheet, cancel() just ends it, and the sheet's completion
 * callback reports the outcome and drops the proxy.
 */
#include "ShellUI/VKTRenameProjectWindowController.h"

#include "ShellUI/ShellUILogging.h"
#include "ShellUI/VKTProjectNameDialog_p.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EntityActions/VKTChangeProjectNameAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectOpening.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

VKTRenameProjectWindowController::VKTRenameProjectWindowController()
{
    setDoNotRegisterAsEditor(true);
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
}

VKTRenameProjectWindowController::~VKTRenameProjectWindowController() = default;

void VKTRenameProjectWindowController::loadWindow()
{
    using namespace VKTProjectNameDialog;
    const Parts parts = makeWindow(
        text("Rename Project"), text("New name of the project:"), text("Rename"),
        { [this](const QString &selector) { return controlTextViewDoCommandBySelector(selector); },
          [this] { cancel(nullptr); } });
    m_nameTextField = parts.nameTextField;
    m_renameButton = parts.defaultButton;
    m_cancelButton = parts.cancelButton;
    // textEdited reports the user's edits but not setText(), so setName() can write to the field
    // without being called again from here.
    connect(m_nameTextField, &QLineEdit::textEdited, this,
            [this](const QString &text) { setName(text); });
    connect(m_renameButton, &QPushButton::clicked, this, [this] { done(m_renameButton); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(m_cancelButton); });
    setWindow(parts.window);
}

void VKTRenameProjectWindowController::setName(const QString &name)
{
    m_name = name;
    // Text that came from the field is not written back, because setText() would move the cursor
    // to the end while the user types in the middle of the name.
    if (m_nameTextField && m_nameTextField->text() != name)
        m_nameTextField->setText(name);
    validateButtons();
}

void VKTRenameProjectWindowController::validateButtons()
{
    // setName() may run before the window is loaded, when there is no button yet.
    if (!m_renameButton)
        return;
    VKTProjectNameDialog::ButtonItem item(m_renameButton, u"done:"_s);
    item.setEnabled(validateUserInterfaceItem(item));
}

void VKTRenameProjectWindowController::showSheetWithProjectProxy(
    VKTProjectProxy *projectProxy, Platform::Window *parent, CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(projectProxy);
    TAVREL_PARAMETER_ASSERT(parent);
    // Called for its effect: the field and the buttons must exist before setName() fills and
    // validates them.
    window();
    m_projectProxy = projectProxy;
    setName(projectProxy->name());
    if (m_nameTextField) {
        m_nameTextField->selectAll();
        m_nameTextField->setFocus();
    }
    // The completion handler may destroy this controller, so the proxy is cleared through a
    // guarded pointer that is null in that case.
    const QPointer<VKTRenameProjectWindowController> self(this);
    parent->beginSheetApplicationModal(
        window(), [self, completionHandler](Platform::ModalResponse response) {
            if (completionHandler)
                completionHandler(response == Platform::ModalResponseOK);
            if (self)
                self->m_projectProxy = nullptr;
        });
}

void VKTRenameProjectWindowController::endSheet(Platform::ModalResponse response)
{
    Platform::Window *window = this->window();
    // Does nothing when the window is not attached as a sheet.
    if (window && window->sheetParent())
        window->sheetParent()->endSheet(window, response);
}

void VKTRenameProjectWindowController::done(QObject *sender)
{
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    VKTProjectProxy *proxy = m_projectProxy.get();
    if (!library || !proxy)
        return;
    std::shared_ptr<VKTProjectController> controller
        = VKTProjectOpening::openProjectControllerForProjectProxy(*library, proxy);
    // Remembers who opened the project. One that was already open is renamed through its existing
    // controller and stays open; otherwise a controller is opened just for the rename and is saved
    // and closed below.
    const bool openedHere = !controller;
    if (openedHere)
        controller = VKTProjectOpening::openProjectController(*library, proxy, 0, false);
    if (!controller)
        return;
    VKTPerformOptions options;
    // The cast gives null for a sender that is not a Platform::Object, such as a plain Qt button,
    // and the action then runs without a sender.
    options.sender = dynamic_cast<const Platform::Object *>(sender);
    const VKTActionResultPtr result = VKTActions::performAction(
        controller, std::make_shared<VKTChangeProjectNameAction>(m_name), options);
    if (openedHere) {
        controller->save();
        controller->close(true);
    }
    // An action that did not complete leaves the sheet up with the typed name, so the user can try
    // again or cancel.
    if (result && result->hasCompleted())
        endSheet(Platform::ModalResponseOK);
}

void VKTRenameProjectWindowController::cancel(QObject *)
{
    endSheet(Platform::ModalResponseCancel);
}

bool VKTRenameProjectWindowController::controlTextViewDoCommandBySelector(const QString &selector)
{
    if (selector != u"insertNewline:"_s)
        return false;
    commitEditing();
    // Return reaches this method without going through the Rename button, so its disabled state
    // does not stop an empty name; the check is repeated here with a beep.
    if (m_name.isEmpty())
        VKTProjectNameDialog::beep();
    else
        done(m_nameTextField);
    return true;
}

bool VKTRenameProjectWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    TAVREL_LOG(lcShellUI, Info).noquote() << u"Validate action: %1"_s.arg(item.action());
    // Only "done:" depends on the name: with "" it is refused and validateButtons() disables
    // Rename, with "A" it is allowed. Other actions, cancelling among them, are allowed whatever
    // the name.
    if (item.action() != u"done:"_s)
        return true;
    if (m_name.isEmpty()) {
        TAVREL_LOG(lcShellUI, Info) << "NO";
        return false;
    }
    return true;
}
