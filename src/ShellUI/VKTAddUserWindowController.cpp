/*
 * Runs a sheet that asks for a name and an optional password and adds a user to a project.
 * showSheetWithProject() resets the dialog and begins the sheet; done() checks the input, calls
 * the user creator and ends the sheet only if it got a user, while cancelOperation() ends it
 * without one. The result travels in m_user, which the sheet's completion block reads, so it must
 * be set before the sheet ends. The default creator performs an action that looks up the project
 * by its ID and inserts the user there. Passwords are wiped once they are no longer needed.
 */
#include "ShellUI/VKTAddUserWindowController.h"

#include "Actions/VKTActionContext.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTUser+VKTView.h"
#include "ShellUI/VKTPasswordText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString addUserText(const char *text)
{
    return QCoreApplication::translate("VKTAddUserWindowController", text);
}

// Matches on the name alone within the given context. Both done() and the action use it, each with
// its own context.
VKTUser *addUserNamed(Platform::ManagedObjectContext &context, const QString &name)
{
    return dynamic_cast<VKTUser *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
        context, VKTUser::entityName(), u"name"_s, name));
}

/*
    Creates a user of the project with a name and a password (only a verifier of a non-empty
    password is kept); an existing user of exactly that name is answered as unchanged. Stands in
    for the entity actions' create-user action until that exists: the dialog needs only its
    result and its user.
*/
class AddUserDialogCreateUserAction : public VKTProjectAction
{
public:
    // The project must not be null. Only its object ID is kept, because performWithContext()
    // fetches the project again in the context it is given.
    AddUserDialogCreateUserAction(VKTProject *project, QString userName, QString password)
        : m_projectID(project->objectID())
        , m_userName(std::move(userName))
        , m_password(std::move(password))
    { }
    // Covers the paths that return before the password is hashed, such as a project that is not
    // found.
    ~AddUserDialogCreateUserAction() override { VKTPasswordText::wipe(m_password); }

    QString className() const override { return u"VKTCreateUserAction"_s; }
    VKTUser *user() const { return m_user.get(); }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override
    {
        Platform::ManagedObjectContext &projectContext = *context.projectContext();
        Platform::Error error;
        auto *project
            = dynamic_cast<VKTProject *>(projectContext.existingObjectWithID(m_projectID, &error));
        if (!project) {
            // The lookup can end without a project and without an error, for instance when the
            // cast fails; the substitute makes sure the failure carries one.
            if (error.isNull())
                error = Platform::Error(Platform::CocoaErrorDomain, 133000);
            return VKTActionResult::failureWithError(error);
        }
        // A name that is already taken yields the existing user and inserts nothing, so its
        // password stays as it was.
        if (VKTUser *existing = addUserNamed(projectContext, m_userName)) {
            m_user = existing;
            return VKTActionResult::unchanged();
        }
        // This step supplies the user recorded below as owner, creator and modifier. It runs
        // before the insertion, so if it does not complete, its result is returned and no new user
        // has been inserted here.
        const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(project);
        const VKTActionResultPtr userResult = context.performAction(userStep);
        if (userResult->hasNotCompleted())
            return userResult;

        // Taken once, so that the creation and modification dates of a new user are equal.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        Platform::Error insertError;
        VKTUser *user = VKTUser::insertInManagedObjectContext(&projectContext, &insertError);
        if (!user)
            return VKTActionResult::failureWithError(insertError);
        user->setName(m_userName);
        // The hash is made with the user's UUID, so it can only be computed after the insertion.
        // An empty password leaves the hash unset.
        if (!m_password.isEmpty())
            user->setPasswordHash(VKTUserView::newPasswordHash(user->UUID(), m_password));
        VKTPasswordText::wipe(m_password);
        user->setOwner(userStep->user());
        user->setCreatingUser(userStep->user());
        user->setModifyingUser(userStep->user());
        user->setCreationDate(now);
        user->setModificationDate(now);
        user->setProject(project);
        m_user = user;
        context.setUndoActionName(addUserText("Add User"));
        return VKTActionResult::success();
    }

    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override
    {
        // m_user still refers to the object found or created while performing. It is cleared
        // first, so user() stays null after a failure, and is set again only once the same user is
        // found in the context passed here. The step itself changes nothing, hence the unchanged
        // result.
        VKTUser *user = m_user.get();
        m_user = nullptr;
        if (!successfully || !user)
            return VKTActionResult::unchanged();
        Platform::Error error;
        auto *found = dynamic_cast<VKTUser *>(
            Platform::ObjectStoreConvenience::inContext(user, *context.projectContext(), &error));
        if (!found)
            return VKTActionResult::failureWithError(error);
        m_user = found;
        return VKTActionResult::unchanged();
    }

private:
    Platform::ObjectID m_projectID;
    QString m_userName;
    QString m_password;
    Platform::WeakRef<VKTUser> m_user;
};

} // namespace

VKTAddUserWindowController::VKTAddUserWindowController(QObject *parent)
    : VKTWindowController(u"VKTAddUserWindowController"_s, parent)
    , m_userCreator(&VKTAddUserWindowController::createUserThroughPipeline)
{
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
}

VKTAddUserWindowController::~VKTAddUserWindowController()
{
    // The field can still hold a password if the dialog is destroyed while its sheet is up.
    VKTPasswordText::wipe(m_passwordTextField);
}

void VKTAddUserWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    window->setWindowTitle(addUserText("Add User"));
    m_nameTextField = new QLineEdit(window);
    m_nameTextField->setObjectName(u"nameTextField"_s);
    m_passwordTextField = new QLineEdit(window);
    m_passwordTextField->setObjectName(u"passwordTextField"_s);
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    m_okButton = new QPushButton(addUserText("OK"), window);
    m_cancelButton = new QPushButton(addUserText("Cancel"), window);
    connect(m_okButton, &QPushButton::clicked, this, [this] { done(m_okButton); });
    connect(m_cancelButton, &QPushButton::clicked, this,
            [this] { cancelOperation(m_cancelButton); });

    auto *form = new QFormLayout;
    form->addRow(addUserText("Name:"), m_nameTextField);
    form->addRow(addUserText("Password (optional):"), m_passwordTextField);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(form);
    layout->addLayout(buttons);
    window->setMinimumWidth(360);
    setWindow(window);
}

QString VKTAddUserWindowController::userName() const
{
    // Before the window has loaded there is no field, and the answer is an empty string; reading
    // does not load the window, whereas the setters do.
    return m_nameTextField ? m_nameTextField->text() : QString();
}

void VKTAddUserWindowController::setUserName(const QString &userName)
{
    // Called for its side effect: it loads the window, which creates the field used next.
    window();
    m_nameTextField->setText(userName);
}

QString VKTAddUserWindowController::password() const
{
    return m_passwordTextField ? m_passwordTextField->text() : QString();
}

void VKTAddUserWindowController::setPassword(const QString &password)
{
    window();
    m_passwordTextField->setText(password);
}

void VKTAddUserWindowController::setUserCreator(UserCreator creator)
{
    // An empty function restores the default, so done() can call m_userCreator without a check.
    m_userCreator = creator ? std::move(creator)
                            : UserCreator(&VKTAddUserWindowController::createUserThroughPipeline);
}

void VKTAddUserWindowController::showSheetWithProject(VKTProject *project, Platform::Window *window,
                                                      CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(project);
    TAVREL_PARAMETER_ASSERT(window);
    m_project = project;
    m_user = nullptr;
    m_ending = false;
    // Loads the window, so that the fields exist before they are cleared. The "this->" is needed
    // because the parameter has the same name as the method.
    this->window();
    m_nameTextField->clear();
    VKTPasswordText::wipe(m_passwordTextField);
    m_nameTextField->setFocus();
    // The handler may delete this controller, so the block holds a guarded pointer, reads the user
    // before calling the handler and checks the pointer again afterwards. The state is cleared
    // last, so project() and user() still answer while the handler runs.
    QPointer<VKTAddUserWindowController> self(this);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *this, window, [self, completionHandler](Platform::ModalResponse) {
            VKTUser *created = self ? self->user() : nullptr;
            if (completionHandler)
                completionHandler(created);
            if (!self)
                return;
            self->m_project = nullptr;
            self->m_user = nullptr;
            self->m_ending = false;
            VKTPasswordText::wipe(self->m_passwordTextField);
        });
}

// The alert is a sheet on the dialog's own window, and the dialog's sheet is not ended, so the
// entries remain for correction.
void VKTAddUserWindowController::refuse(const QString &message, const QString &informativeText)
{
    Blocks::showSheetModalForWindow(window(), message, informativeText,
                                    Platform::AlertStyle::Warning, addUserText("OK"), {}, {}, {});
    Platform::Application::shared().beep();
}

void VKTAddUserWindowController::done(QObject *)
{
    // The project is set only from the showing of the sheet until its completion, so OK does
    // nothing at other times.
    VKTProject *target = project();
    if (!target)
        return;
    // Pending edits are committed first, so that the name and password read below are current.
    if (isEditing())
        commitEditing();
    const QString name = userName();
    if (name.isEmpty()) {
        refuse(addUserText("User name is required."), addUserText("Please specify a user name."));
        return;
    }
    // This check lets the dialog explain a duplicate before any action starts. A project without a
    // context skips it and leaves the matter to the creator.
    if (Platform::ManagedObjectContext *context = target->managedObjectContext();
        context && addUserNamed(*context, name)) {
        refuse(addUserText("A user with this name already exists."),
               addUserText("Please use a different name."));
        return;
    }
    QString secret = password();
    // The creator gets the password by reference and must take its own copy if it needs it after
    // returning, since the local one is wiped next.
    VKTUser *created = m_userCreator(*this, target, name, secret);
    VKTPasswordText::wipe(secret);
    // Without a user the sheet stays open with its entries, and the user can try again or cancel.
    if (!created)
        return;
    m_user = created;
    endSheetWithReturnCode(Platform::ModalResponseOK);
}

void VKTAddUserWindowController::cancelOperation(QObject *)
{
    m_user = nullptr;
    endSheetWithReturnCode(Platform::ModalResponseCancel);
}

void VKTAddUserWindowController::endSheetWithReturnCode(Platform::ModalResponse code)
{
    // Set before the sheet ends, so that a close notification caused by the ending is not taken
    // for a cancel in windowWillClose().
    m_ending = true;
    WZBlocks::wz_endSheetWithReturnCode(*this, code);
}

void VKTAddUserWindowController::windowWillClose(Platform::Window *)
{
    // Closing the sheet's window by another route counts as a cancel, so the completion handler
    // still gets its answer, which is null.
    if (project() && !m_ending && window()->isSheet())
        cancelOperation(nullptr);
}

VKTUser *VKTAddUserWindowController::createUserThroughPipeline(VKTAddUserWindowController &dialog,
                                                               VKTProject *project,
                                                               const QString &userName,
                                                               const QString &password)
{
    auto action = std::make_shared<AddUserDialogCreateUserAction>(project, userName, password);
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(&dialog, action);
    // The user is read after the action has been performed, because finishing may replace or clear
    // it. A missing or incomplete result gives null, which keeps the dialog open.
    return result && result->hasCompleted() ? action->user() : nullptr;
}
