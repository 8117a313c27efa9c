// The project's commands for its entities (deleting the active ones, the rename commands), the
// manager and tool windows, and the project's name, password and user.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTCreateMemoAction.h"
#include "EditingActions/VKTCreateSmartTagAction.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTDeleteDocumentsAction.h"
#include "EditingActions/VKTDeleteQuotationsAction.h"
#include "EditingActions/VKTDeleteTagsAction.h"
#include "EditingActions/VKTMergeUsersByNameAction.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTCreateTagsWindowController.h"
#include "ProjectControllerUI/VKTProjectSheets.h"

using namespace Qt::StringLiterals;

namespace {

using Finder = VKTWindowController *(VKTWindowedProjectController::*)() const;
using Factory = VKTWindowController *(VKTWindowedProjectController::*)();

// One row per tool-window command, pairing an action selector with two member functions of the
// controller. registerEntityCommands and toolWindowCommands read the selectors and showToolWindow
// calls the functions, so a new tool window needs a row here and no change in those methods.
struct ToolWindow
{
    QString selector;
    Finder finder;
    Factory factory;
};

using C = VKTWindowedProjectController;

// Built on the first call and shared by all controllers, which works because the member pointers
// name no object until showToolWindow applies them to this. The first matching row wins, so a
// selector must appear once. openTagForest: uses the tag explorer's pair, while openTagTree: is a
// separate command outside the table.
const QList<ToolWindow> &toolWindows()
{
    static const QList<ToolWindow> windows {
        { u"openDocumentBrowser:"_s, &C::activeDocumentBrowserWindowController,
          &C::createDocumentBrowserWindowController },
        { u"openQuotationBrowser:"_s, &C::activeQuotationBrowserWindowController,
          &C::createQuotationBrowserWindowController },
        { u"openTagBrowser:"_s, &C::activeTagBrowserWindowController,
          &C::createTagBrowserWindowController },
        { u"openMemoBrowser:"_s, &C::activeMemoBrowserWindowController,
          &C::createMemoBrowserWindowController },
        { u"openNetworkBrowser:"_s, &C::activeNetworkBrowserWindowController,
          &C::createNetworkBrowserWindowController },
        { u"openUserBrowser:"_s, &C::activeUserBrowserWindowController,
          &C::createUserBrowserWindowController },
        { u"openDocumentGroupBrowser:"_s, &C::activeDocumentGroupBrowserWindowController,
          &C::createDocumentGroupBrowserWindowController },
        { u"openQuotationGroupBrowser:"_s, &C::activeQuotationGroupBrowserWindowController,
          &C::createQuotationGroupBrowserWindowController },
        { u"openTagGroupBrowser:"_s, &C::activeTagGroupBrowserWindowController,
          &C::createTagGroupBrowserWindowController },
        { u"openMemoGroupBrowser:"_s, &C::activeMemoGroupBrowserWindowController,
          &C::createMemoGroupBrowserWindowController },
        { u"openNetworkGroupBrowser:"_s, &C::activeNetworkGroupBrowserWindowController,
          &C::createNetworkGroupBrowserWindowController },
        { u"openQuotationQuotationLinkBrowser:"_s,
          &C::activeQuotationQuotationLinkBrowserWindowController,
          &C::createQuotationQuotationLinkBrowserWindowController },
        { u"openTagTagLinkBrowser:"_s, &C::activeTagTagLinkBrowserWindowController,
          &C::createTagTagLinkBrowserWindowController },
        { u"openQuotationQuotationRelationBrowser:"_s,
          &C::activeQuotationQuotationRelationBrowserWindowController,
          &C::createQuotationQuotationRelationBrowserWindowController },
        { u"openTagTagRelationBrowser:"_s, &C::activeTagTagRelationBrowserWindowController,
          &C::createTagTagRelationBrowserWindowController },
        { u"openProjectExplorer:"_s, &C::activeProjectExplorerWindowController,
          &C::createProjectExplorerWindowController },
        { u"openTagForest:"_s, &C::activeTagExplorerWindowController,
          &C::createTagExplorerWindowController },
        { u"openTagCooccurrenceExplorer:"_s, &C::activeTagCooccurrenceExplorerWindowController,
          &C::createTagCooccurrenceExplorerWindowController },
        { u"openWordFrequencies:"_s, &C::activeWordFrequenciesWindowController,
          &C::createWordFrequenciesWindowController },
        { u"openWordLists:"_s, &C::activeWordListsWindowController,
          &C::createWordListsWindowController },
        { u"openQueryTool:"_s, &C::activeQueryToolWindowController,
          &C::createQueryToolWindowController },
        { u"openTagCooccurrenceTable:"_s, &C::activeTagCooccurrenceTableWindowController,
          &C::createTagCooccurrenceTableWindowController },
        { u"openTagDocumentTable:"_s, &C::activeTagDocumentTableWindowController,
          &C::createTagDocumentTableWindowController },
        { u"autoCoding:"_s, &C::activeAutoCodingWindowController,
          &C::createAutoCodingWindowController },
        { u"codeFocusGroups:"_s, &C::activeFocusGroupsWizardController,
          &C::createFocusGroupsWizardController },
    };
    return windows;
}

// One holder for the whole process, not one per controller. It starts out null, and the commands
// that need the sheets then beep.
std::shared_ptr<VKTProjectSheets> &installedSheets()
{
    static std::shared_ptr<VKTProjectSheets> sheets;
    return sheets;
}

void beep()
{
    Platform::Application::shared().beep();
}

} // namespace

QStringList VKTWindowedProjectController::toolWindowCommands()
{
    QStringList selectors;
    for (const ToolWindow &window : toolWindows())
        selectors.append(window.selector);
    return selectors;
}

void VKTWindowedProjectController::setProjectSheets(std::shared_ptr<VKTProjectSheets> sheets)
{
    installedSheets() = std::move(sheets);
}

// The pointer is borrowed and stays good only while the installed sheets are not replaced, so the
// commands fetch it anew on each use rather than keep it.
VKTProjectSheets *VKTWindowedProjectController::projectSheets()
{
    return installedSheets().get();
}

// Binds each selector to a handler on this controller. The handlers hold a bare this, so whatever
// keeps them must not call them once the controller is gone.
void VKTWindowedProjectController::registerEntityCommands()
{
    const std::pair<QString, void (VKTWindowedProjectController::*)(QObject *)> commands[] = {
        { u"deleteDocuments:"_s, &C::deleteDocuments },
        { u"deleteQuotations:"_s, &C::deleteQuotations },
        { u"deleteTags:"_s, &C::deleteTags },
        { u"renameDocument:"_s, &C::renameDocument },
        { u"renameQuotation:"_s, &C::renameQuotation },
        { u"openTagTree:"_s, &C::openTagTree },
        { u"newCode:"_s, &C::newCode },
        { u"newMemo:"_s, &C::newMemo },
        { u"newSmartCode:"_s, &C::newSmartCode },
        { u"mergeUsersByName:"_s, &C::mergeUsersByName },
        { u"renameProject:"_s, &C::renameProject },
        { u"changePassword:"_s, &C::changePassword },
        { u"removePassword:"_s, &C::removePassword },
        { u"changeUser:"_s, &C::changeUser },
    };
    // The init-capture copies the member pointer out of the local array, which is gone when the
    // command runs later; a structured binding also cannot be captured by name before C++20.
    for (const auto &[selector, command] : commands)
        addActionHandler(selector,
                         [this, handler = command](QObject *sender) { (this->*handler)(sender); });
    for (const ToolWindow &window : toolWindows()) {
        const QString selector = window.selector;
        addActionHandler(selector,
                         [this, selector](QObject *sender) { showToolWindow(selector, sender); });
    }
}

// Takes the active documents once and hands that list to the action, which so works from what was
// active when the command came. deleteQuotations and deleteTags follow the same pattern: beep on
// an empty selection, otherwise one action for the whole list.
void VKTWindowedProjectController::deleteDocuments(QObject *sender)
{
    const QList<VKTDocument *> documents = activeDocuments();
    if (documents.isEmpty())
        return beep();
    performMenuAction(std::make_shared<VKTDeleteDocumentsAction>(documents), sender);
}

void VKTWindowedProjectController::deleteQuotations(QObject *sender)
{
    const QList<VKTQuotation *> quotations = activeQuotations();
    if (quotations.isEmpty())
        return beep();
    performMenuAction(std::make_shared<VKTDeleteQuotationsAction>(quotations), sender);
}

void VKTWindowedProjectController::deleteTags(QObject *sender)
{
    const QList<VKTTag *> tags = activeTags();
    if (tags.isEmpty())
        return beep();
    performMenuAction(std::make_shared<VKTDeleteTagsAction>(tags), sender);
}

void VKTWindowedProjectController::renameDocument(QObject *)
{
    // Renaming one document happens in its editor or list; the command itself only refuses.
    if (activeDocuments().size() != 1)
        beep();
}

// Like renameDocument, this beeps unless exactly one is active and otherwise does nothing: with
// one quotation it returns silently, with none or two it beeps.
void VKTWindowedProjectController::renameQuotation(QObject *)
{
    if (activeQuotations().size() != 1)
        beep();
}

// Finds the row of the selector, picks or makes a window controller, and shows it. For
// openTagBrowser: without Option, the finder is asked first and the factory only if it returns
// null; with Option the finder is skipped and the factory makes another window. A selector that is
// not in the table ends the loop with no beep.
void VKTWindowedProjectController::showToolWindow(const QString &selector, QObject *sender)
{
    for (const ToolWindow &window : toolWindows()) {
        if (window.selector != selector)
            continue;
        // Null stands for nothing to reuse, whether the finder was skipped or found none, so a
        // single test below leads to the factory in both cases.
        VKTWindowController *controller = nullptr;
        // Option held: a new window beside the one there is; never a second auto-coding window,
        // which a project has once.
        if (selector == u"autoCoding:"_s
            // Nor a second focus-group wizard.
            || selector == u"codeFocusGroups:"_s
            || !Platform::ModifierSource::currentFlags().testFlag(Platform::ModifierFlag::Option))
            controller = (this->*window.finder)();
        if (!controller)
            controller = (this->*window.factory)();
        if (controller)
            controller->showWindow(sender);
        return;
    }
}

void VKTWindowedProjectController::openTagTree(QObject *)
{
    const QList<VKTTag *> tags = activeTags();
    if (tags.isEmpty())
        return beep();
    openTagsInExplorer(tags);
}

// The names reach the caller through done, which is called only with at least one name and only
// while the controller is alive and neither closing nor closed. A refusal, a cancel or an empty
// list gives no call at all, so nothing may rely on done to clean up.
void VKTWindowedProjectController::showCreateTagsSheet(
    qint64 mode, std::function<void(const QStringList &)> done)
{
    Platform::Window *window = windowForSheet();
    if (!project() || !window)
        return beep();
    // Replaced on every use. One at a time: while one shows, it keeps what was typed on it and
    // the project's close still finds it to end it.
    if (VKTWindowController *previous = customSheet(CustomSheet::AddTags)) {
        if (previous->isWindowLoaded() && previous->window()->isVisible())
            return beep();
        // deleteLater waits for the event loop, so a sheet whose own code is still on the call
        // stack is not destroyed under it.
        previous->deleteLater();
    }
    auto *sheet = new VKTCreateTagsWindowController(this);
    setCustomSheet(CustomSheet::AddTags, sheet);
    const QPointer<VKTWindowedProjectController> self(this);
    const QPointer<VKTCreateTagsWindowController> shown(sheet);
    sheet->showSheetWithContext(
        managedObjectContext(), window, mode,
        [self, shown, done = std::move(done)](const std::optional<QStringList> &names) {
            // The sheet goes on every answer, a cancel included, and so before the tests that may
            // return early.
            if (shown)
                shown->deleteLater();
            if (!self || self->isClosing() || self->isClosed() || !names || names->isEmpty())
                return;
            done(*names);
        });
}

// Creates tags from the typed names. The project is read when the answer arrives, not when the
// command is given, and a sender that has gone by then is passed on as null.
void VKTWindowedProjectController::newCode(QObject *sender)
{
    const QPointer<VKTWindowedProjectController> self(this);
    const QPointer<QObject> from(sender);
    showCreateTagsSheet(
        VKTCreateTagsWindowController::ModeCreateTags, [self, from](const QStringList &names) {
            if (self && self->project())
                self->performMenuAction(
                    std::make_shared<VKTCreateTagsAction>(self->project(), names), from);
        });
}

// Runs an action that needs an open project and tells whether it was carried through. No project,
// a null result and an action that did not complete all give false, but only the missing project
// beeps here.
bool VKTWindowedProjectController::performProjectAction(const VKTActionPtr &action, QObject *sender)
{
    if (!project()) {
        beep();
        return false;
    }
    const VKTActionResultPtr result = performMenuAction(action, sender);
    return result && result->hasCompleted();
}

void VKTWindowedProjectController::newMemo(QObject *sender)
{
    if (!project())
        return beep();
    const auto action
        = std::make_shared<VKTCreateMemoAction>(project(), std::nullopt, std::nullopt);
    // The order matters: memo() is asked only after the action has completed, and a null memo is
    // not opened.
    if (performProjectAction(action, sender) && action->memo())
        openMemo(action->memo(), true);
}

// Asks for a name, creates the tag and then opens its query editor. The action gets a
// default-constructed query term pointer, so the query itself is left to the editor.
void VKTWindowedProjectController::newSmartCode(QObject *sender)
{
    const QPointer<VKTWindowedProjectController> self(this);
    const QPointer<QObject> from(sender);
    askForSmartEntityName(VKTResultType { VKTEntityTypeTag, 0, 0, 0 },
                          [self, from](const std::optional<QString> &name) {
                              if (!self || !name || !self->project())
                                  return;
                              const auto action = std::make_shared<VKTCreateSmartTagAction>(
                                  self->project(), *name, VKTEphemeralQueryTermPointer());
                              // self is tested again because the controller may go while the
                              // action runs; the guarded pointer then reads null.
                              if (self->performProjectAction(action, from) && self && action->tag())
                                  self->openQueryEditorForSmartTag(action->tag());
                          });
}

void VKTWindowedProjectController::mergeUsersByName(QObject *sender)
{
    performProjectAction(std::make_shared<VKTMergeUsersByNameAction>(), sender);
}

// The sheet is made on first use, stored under RenameProject and shown again on later calls,
// whereas the tag sheet is replaced each time. It works on the project proxy, so project() is not
// asked for.
void VKTWindowedProjectController::renameProject(QObject *)
{
    VKTProjectSheets *sheets = projectSheets();
    if (!sheets || !projectProxy() || !windowForSheet())
        return beep();
    VKTWindowController *sheet = customSheet(CustomSheet::RenameProject);
    if (!sheet) {
        sheet = sheets->makeRenameProjectSheet();
        setCustomSheet(CustomSheet::RenameProject, sheet);
    }
    sheets->showRenameProjectSheet(sheet, projectProxy(), windowForSheet());
}

void VKTWindowedProjectController::changePassword(QObject *)
{
    VKTProjectSheets *sheets = projectSheets();
    VKTProjectProxy *proxy = projectProxy();
    if (!sheets || !proxy || !windowForSheet())
        return beep();
    const QPointer<VKTWindowedProjectController> self(this);
    sheets->showSetPasswordSheet(proxy->projectUUID(), proxy->passwordHash(), windowForSheet(),
                                 [self](bool accepted, const QString &password) {
                                     // An empty password is turned away here because resetPassword
                                     // takes it to mean no password: accepting an empty field
                                     // would do the work of removePassword without its question.
                                     if (self && accepted && !password.isEmpty())
                                         self->resetPassword(password);
                                 });
}

// Asks before the password goes. confirmed is called on OK only; on Cancel or without a window for
// the sheet it is dropped uncalled.
void VKTWindowedProjectController::confirmRemovePassword(std::function<void()> confirmed)
{
    Platform::Window *window = windowForSheet();
    if (!window)
        return beep();
    Blocks::showSheetModalForWindow(
        window, VKTLocalization::VKTLocalizedString("Delete password?", u"Delete password?"_s),
        VKTLocalization::VKTLocalizedString("Are you sure to delete the password?",
                                            u"Are you sure to delete the password?"_s),
        Platform::AlertStyle::Informational,
        VKTLocalization::VKTLocalizedString("Cancel", u"Cancel"_s),
        { VKTLocalization::VKTLocalizedString("OK", u"OK"_s) },
        [confirmed = std::move(confirmed)](qint64 index) {
            // The index counts the buttons of the list, where OK is the one entry; Cancel is given
            // separately.
            if (index == 0)
                confirmed();
        },
        [] {});
}

// The common end of changing and removing the password. Without a proxy it does nothing and gives
// no sign.
void VKTWindowedProjectController::resetPassword(const QString &password)
{
    if (VKTProjectProxy *proxy = projectProxy())
        proxy->resetPassword(password);
}

void VKTWindowedProjectController::removePassword(QObject *)
{
    const QPointer<VKTWindowedProjectController> self(this);
    // The empty password marks the project as having none.
    confirmRemovePassword([self] {
        if (self)
            self->resetPassword(QString());
    });
}

// Follows renameProject, but the sheet works on the project itself, so it is project() that must
// be there and not the proxy.
void VKTWindowedProjectController::changeUser(QObject *)
{
    VKTProjectSheets *sheets = projectSheets();
    if (!sheets || !project() || !windowForSheet())
        return beep();
    VKTWindowController *sheet = customSheet(CustomSheet::ChangeUser);
    if (!sheet) {
        sheet = sheets->makeChangeUserSheet();
        setCustomSheet(CustomSheet::ChangeUser, sheet);
    }
    sheets->showChangeUserSheet(sheet, project(), windowForSheet());
}

// Opens the first tag here, then passes the whole list to the next responder. With three tags, one
// is opened and three are passed on; an empty list, or one that starts with null, opens nothing
// but is still passed on.
void VKTWindowedProjectController::setActiveTags(const QList<VKTTag *> &tags)
{
    if (!tags.isEmpty() && tags.first())
        openTag(tags.first());
    if (Platform::Responder *next = nextResponder())
        VKTActions::setActiveTags(next, tags);
}
