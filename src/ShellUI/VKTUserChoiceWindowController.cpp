/*
 * Runs the dialog in which one user of a project is picked, from building the window to handing
 * over the answer. showSheetWithProject() fills the list from the project's context, preselects
 * the current user and begins the sheet; a row change, OK, Cancel or a closed window then ends up
 * in m_user, which the sheet's completion reads. m_updatingSelection mutes the list's signal while
 * code changes the list, and m_ending marks a sheet that is already on its way out. Both are reset
 * when the completion has run, so the same controller can be shown again.
 */
#include "ShellUI/VKTUserChoiceWindowController.h"

#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "ShellUI/VKTDialogButtonItem.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VKTUserChoiceWindowController::VKTUserChoiceWindowController(const QString &windowNibName,
                                                             QString title, QString prompt,
                                                             QObject *parent)
    : VKTWindowController(windowNibName, parent)
    , m_title(std::move(title))
    , m_prompt(std::move(prompt))
{
    // done() is pure virtual in this class. The lambdas reach it when an action arrives, after the
    // derived constructor has run; a direct call from this constructor could not.
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
}

VKTUserChoiceWindowController::~VKTUserChoiceWindowController() = default;

QList<Platform::SortDescriptor> VKTUserChoiceWindowController::userSortDescriptors()
{
    return { Platform::SortDescriptor(u"name"_s, true) };
}

void VKTUserChoiceWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    window->setWindowTitle(m_title);
    auto *prompt = new QLabel(m_prompt, window);
    prompt->setWordWrap(true);
    m_userList = new QListWidget(window);
    m_userList->setObjectName(u"userList"_s);
    m_userList->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_userList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_updatingSelection)
            return;
        // Rows and m_users run in parallel, so the row is the index of the user. Row -1, which the
        // list reports when it has no current row, chooses nobody.
        m_user = row >= 0 && row < m_users.size() ? m_users.at(row).get() : nullptr;
        validateButtons();
    });
    const auto translate = [](const char *text) {
        return QCoreApplication::translate("VKTUserChoiceWindowController", text);
    };
    m_okButton = new QPushButton(translate("OK"), window);
    m_cancelButton = new QPushButton(translate("Cancel"), window);
    connect(m_okButton, &QPushButton::clicked, this, [this] { done(m_okButton); });
    connect(m_cancelButton, &QPushButton::clicked, this,
            [this] { cancelOperation(m_cancelButton); });

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(prompt);
    layout->addWidget(m_userList);
    addFields(window, layout);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);
    window->resize(360, 320);
    setWindow(window);
}

void VKTUserChoiceWindowController::addFields(QWidget *, QVBoxLayout *) { }

void VKTUserChoiceWindowController::reloadUsers()
{
    // The list reports a changed current row while it is emptied and filled. The flag keeps those
    // signals from overwriting m_user.
    m_users.clear();
    m_updatingSelection = true;
    m_userList->clear();
    if (m_context) {
        const QList<Platform::ManagedObject *> found = Platform::ObjectStoreConvenience::findAll(
            *m_context, VKTUser::entityName(), {}, userSortDescriptors());
        for (Platform::ManagedObject *object : found) {
            auto *user = dynamic_cast<VKTUser *>(object);
            // A skipped object gets neither an entry nor a row, which keeps the two lists in step:
            // with users A, B, C and B excluded, row 0 is A and row 1 is C.
            if (user && !m_excludedUserIDs.contains(user->objectID())) {
                m_users.append(user);
                m_userList->addItem(user->name());
            }
        }
    }
    m_updatingSelection = false;
}

QList<VKTUser *> VKTUserChoiceWindowController::users() const
{
    QList<VKTUser *> users;
    for (const Platform::WeakRef<VKTUser> &user : m_users)
        users.append(user.get());
    return users;
}

void VKTUserChoiceWindowController::setUser(VKTUser *user)
{
    m_user = user;
    if (m_userList) {
        m_updatingSelection = true;
        const qsizetype row = users().indexOf(user);
        // A null user goes to row -1 without looking at the search result, because users() can
        // itself contain null for a reference that no longer answers an object.
        m_userList->setCurrentRow(user ? int(row) : -1);
        if (!user || row < 0)
            m_userList->clearSelection();
        m_updatingSelection = false;
    }
    // Called explicitly, since the row handler that otherwise does this is muted above.
    validateButtons();
}

void VKTUserChoiceWindowController::showSheetWithProject(VKTProject *project,
                                                         Platform::Window *window,
                                                         CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(project);
    TAVREL_PARAMETER_ASSERT(window);
    m_project = project;
    m_ending = false;
    m_context = project->managedObjectContext();
    // The parameter hides the method of the same name, hence this->. The result is not needed: the
    // call makes sure the window with its list exists before reloadUsers() fills it, and setUser()
    // in turn needs the filled m_users to find its row.
    this->window();
    reloadUsers();
    setUser(project->currentUser());
    prepareFields();
    // The completion handler may delete this dialog. The guarded pointer is therefore tested
    // before the user is read and again after the handler, before members are reset.
    QPointer<VKTUserChoiceWindowController> self(this);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *this, window, [self, completionHandler](Platform::ModalResponse) {
            VKTUser *chosen = self ? self->user() : nullptr;
            if (completionHandler)
                completionHandler(chosen);
            if (!self)
                return;
            self->m_project = nullptr;
            self->m_context = nullptr;
            self->m_user = nullptr;
            self->m_users.clear();
            self->m_userList->clear();
            self->m_updatingSelection = false;
            self->m_ending = false;
            self->clearFields();
        });
}

void VKTUserChoiceWindowController::cancelOperation(QObject *)
{
    // Cleared before the sheet ends, because the completion takes its answer from user() and does
    // not look at the return code.
    m_user = nullptr;
    endSheetWithReturnCode(Platform::ModalResponseCancel);
}

void VKTUserChoiceWindowController::endSheetWithReturnCode(Platform::ModalResponse code)
{
    // The choice is final: the list may still move its current row before the sheet has gone
    // (a list that takes the focus picks its first row), which must not change the answer.
    m_updatingSelection = true;
    m_ending = true;
    WZBlocks::wz_endSheetWithReturnCode(*this, code);
}

void VKTUserChoiceWindowController::windowWillClose(Platform::Window *)
{
    // Closing the window as a consequence of OK must not cancel: without the m_ending test,
    // cancelOperation() would set the chosen user to null before the completion reads it. Without
    // a project no showing is in progress.
    if (project() && !m_ending && window()->isSheet())
        cancelOperation(nullptr);
}

bool VKTUserChoiceWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() == u"done:"_s)
        return m_user.get() != nullptr;
    return true;
}

void VKTUserChoiceWindowController::validateButtons()
{
    // Goes through the virtual validateUserInterfaceItem(), so a subclass that overrides it also
    // decides when OK is enabled.
    VKTDialogButtonItem ok(m_okButton, u"done:"_s);
    ok.setEnabled(validateUserInterfaceItem(ok));
}
