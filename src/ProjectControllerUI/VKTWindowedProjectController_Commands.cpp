// The project's menu commands for windows, document imports, memo conversion, saving and the
// project information, and the relay of the feedback mail.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTCreateDocumentsAction.h"
#include "EditingActions/VKTCreateDocumentsFromMemosAction.h"
#include "EditingActions/VKTCreateGeoDocumentAction.h"
#include "EditingActions/VKTCreateNetworkAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "EditingActions/VKTMakeNumbersUniqueAction.h"
#include "EditingActions/VKTTestLongRunningAction.h"
#include "EditingActions/VKTUnlinkAllTagsFromAllQuotationsAction.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "InterfaceUI/NSError+VKTErrorPresentation.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Log.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"
#include "ProjectControllerUI/VKTDocumentImportFilters.h"
#include "ProjectControllerUI/VKTProjectImportActions.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "Shell/VKTConstants.h"

using namespace Qt::StringLiterals;

namespace {

// The commands of this file's family whose actions this build does not have yet: answered
// here (a beep) so that their items are validated, and disabled, by this controller. One that
// its module registers (VKTProjectImportActions::registerCommand) runs and is enabled.
const QStringList unavailableOwnCommands {
    // Data imports.
    u"importReferenceManager:"_s,
    u"importFromTwitter:"_s,
};

// The direct HTML imports: their items stay hidden while the feature switch is off (they are
// enabled, as validation says); their commands are the data imports' (a call beeps until they
// are registered).
const QStringList hiddenOwnCommands { u"importDocumentsDirect:"_s, u"importMemosDirect:"_s };

// Tool commands answered by the entity and tool commands whose windows this build does not
// have yet: disabled by validation whoever answers them.
const QStringList unavailableToolCommands {
    u"openRedundantCodingsAnalyzer:"_s,
    u"autoCoding:"_s,
    u"codeFocusGroups:"_s,
};

} // namespace

// The list is built on the first call and then shared, so the returned reference stays valid.
// unavailableCommands() takes in all of its selectors, so one added here joins that set as well.
const QStringList &VKTWindowedProjectController::importCommands()
{
    static const QStringList commands { u"importSurvey:"_s, u"importCodelist:"_s,
                                        u"importCodebook:"_s, u"importDocumentGroups:"_s,
                                        u"mergeProject:"_s };
    return commands;
}

const QSet<QString> &VKTWindowedProjectController::unavailableCommands()
{
    // The set is built once from the two own imports, the five import commands, the transcript
    // import and the three tool commands, eleven selectors in all. The hidden direct imports are
    // left out because their items count as enabled. Registering a command elsewhere does not
    // change this set.
    static const QSet<QString> commands = [] {
        QSet<QString> all(unavailableOwnCommands.cbegin(), unavailableOwnCommands.cend());
        all.unite(QSet<QString>(importCommands().cbegin(), importCommands().cend()));
        all.insert(u"importTranscript:"_s);
        all.unite(QSet<QString>(unavailableToolCommands.cbegin(), unavailableToolCommands.cend()));
        return all;
    }();
    return commands;
}

// Binds each selector to its method. The handlers capture this as a plain pointer, so they must
// not be called after the controller is gone. Selectors carry a trailing colon except
// createFeedbackMail, and must match the strings used by the menu items exactly.
void VKTWindowedProjectController::registerProjectCommands()
{
    addActionHandler(u"newWindow:"_s, [this](QObject *sender) { newWindow(sender); });
    addActionHandler(u"importDocuments:"_s, [this](QObject *sender) { importDocuments(sender); });
    addActionHandler(u"importLinkedDocuments:"_s,
                     [this](QObject *sender) { importLinkedDocuments(sender); });
    addActionHandler(u"newTextDocument:"_s, [this](QObject *sender) { newTextDocument(sender); });
    addActionHandler(u"newGeoDoc:"_s, [this](QObject *sender) { newGeoDocument(sender); });
    addActionHandler(u"newNetwork:"_s, [this](QObject *sender) { newNetwork(sender); });
    addActionHandler(u"convertMemoToDocument:"_s,
                     [this](QObject *sender) { convertMemoToDocument(sender); });
    // Each row pairs a selector with the entity types it renumbers. The last row holds nullopt,
    // meaning no restriction by type, which is different from an empty set.
    const std::pair<QString, std::optional<QSet<VKTEntityType>>> renumberings[] = {
        { u"renumberDocuments:"_s, QSet<VKTEntityType> { VKTEntityTypeDocument } },
        { u"renumberTags:"_s, QSet<VKTEntityType> { VKTEntityTypeTag } },
        { u"renumberQuotations:"_s, QSet<VKTEntityType> { VKTEntityTypeQuotation } },
        { u"renumberMemos:"_s, QSet<VKTEntityType> { VKTEntityTypeMemo } },
        { u"renumberNetworks:"_s, QSet<VKTEntityType> { VKTEntityTypeNetwork } },
        { u"renumberAllEntities:"_s, std::nullopt },
    };
    for (const auto &renumbering : renumberings) {
        // The handler needs its own copy of the types, because the table is a local array that is
        // gone once this method returns.
        const std::optional<QSet<VKTEntityType>> types = renumbering.second;
        addActionHandler(renumbering.first,
                         [this, types](QObject *sender) { renumberEntities(types, sender); });
    }
    addActionHandler(u"unlinkAllTagsFromAllQuotations:"_s,
                     [this](QObject *sender) { unlinkAllTagsFromAllQuotations(sender); });
    addActionHandler(u"testLongRunningAction:"_s,
                     [this](QObject *sender) { testLongRunningAction(sender); });
    addActionHandler(u"toggleIntercoderAgreementMode:"_s,
                     [this](QObject *sender) { toggleIntercoderAgreementMode(sender); });
    addActionHandler(u"calculateIntercoderAgreement:"_s,
                     [this](QObject *sender) { calculateIntercoderAgreement(sender); });
    addActionHandler(u"saveProject:"_s, [this](QObject *sender) { saveProject(sender); });
    addActionHandler(u"showProjectInfo:"_s, [this](QObject *sender) { showProjectInfo(sender); });
    addActionHandler(u"exportProject:"_s, [this](QObject *sender) { exportProject(sender); });
    addActionHandler(u"exportProjectToQDPX:"_s,
                     [this](QObject *sender) { exportProjectToQDPX(sender); });
    addActionHandler(u"exportProjectToXML:"_s,
                     [this](QObject *sender) { exportProjectToXML(sender); });
    addActionHandler(u"exportCodeList:"_s, [this](QObject *sender) { exportCodeList(sender); });
    addActionHandler(u"exportStatisticalData:"_s,
                     [this](QObject *sender) { exportStatisticalData(sender); });
    addActionHandler(u"exportSPSS:"_s, [this](QObject *sender) { exportSPSS(sender); });
    addActionHandler(u"exportCodebook:"_s, [this](QObject *sender) { exportCodebook(sender); });
    addActionHandler(u"exportDocumentGroups:"_s,
                     [this](QObject *sender) { exportDocumentGroups(sender); });
    addActionHandler(u"selectOverwriteOrKeep:"_s,
                     [this](QObject *sender) { selectOverwriteOrKeep(sender); });
    addActionHandler(u"createFeedbackMail"_s, [this](QObject *) { createFeedbackMail(); });
    registerImportCommands();
    // Answered, so that their items are validated (and disabled) here rather than by nobody.
    registerEntityCommands();
    // So are the unavailable tool commands that registerEntityCommands() does not answer.
    const QStringList toolWindows = toolWindowCommands();
    // All three lists get the same handler, but a tool command is skipped when
    // toolWindowCommands() already contains it. The comparison of list pointers limits that test
    // to the tool list: autoCoding: may be skipped, while importFromTwitter: is always added.
    for (const QStringList *list :
         { &unavailableOwnCommands, &hiddenOwnCommands, &unavailableToolCommands })
        for (const QString &selector : *list)
            if (list != &unavailableToolCommands || !toolWindows.contains(selector))
                addActionHandler(selector, [this, selector](QObject *sender) {
                    // A command another module carries out whole, once it is registered.
                    if (const VKTProjectImportActions::Command command
                        = VKTProjectImportActions::command(selector))
                        return command(*this, sender);
                    // Reached only while nothing is registered for the selector. The lookup runs
                    // on each call, so a command registered later takes effect without adding the
                    // handler again.
                    Platform::Application::shared().beep();
                });
    // Tools > Redundant Codings: refused in the intercoder agreement mode.
    addActionHandler(u"openRedundantCodingsAnalyzer:"_s,
                     [this](QObject *sender) { openRedundantCodingsAnalyzer(sender); });
}

// The common route for running an action from a command of this controller. The result can be
// null, so callers that depend on the outcome test the pointer before they ask hasCompleted().
VKTActionResultPtr VKTWindowedProjectController::performCommandAction(const VKTActionPtr &action,
                                                                      QObject *sender)
{
    VKTPerformOptions options;
    // The options accept only a Platform::Object as sender. A null sender, or a QObject that is
    // not also a Platform::Object, fails the cast and leaves the option at its default.
    if (const auto *object = dynamic_cast<const Platform::Object *>(sender))
        options.sender = object;
    return VKTActions::performActionFromInterface(this, action, options);
}

void VKTWindowedProjectController::newWindow(QObject *sender)
{
    // When no window controller could be created, the command ends without showing anything.
    if (VKTProjectWindowControlling *controller = createProjectWindowController())
        controller->showWindow(sender);
}

void VKTWindowedProjectController::importDocuments(QObject *sender)
{
    chooseDocumentsToImport(false, sender);
}

void VKTWindowedProjectController::importLinkedDocuments(QObject *sender)
{
    chooseDocumentsToImport(true, sender);
}

// Serves both import commands; linked selects the list of allowed file types and is passed on to
// the action. One handler takes the answer whether the panel runs as a sheet or modally, so both
// ways end in performImportDocuments().
void VKTWindowedProjectController::chooseDocumentsToImport(bool linked, QObject *sender)
{
    // The handler runs after the modal loop has returned: the panel lives as long as it does.
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(true);
    const QStringList &types = linked ? VKTConstants::importableLinkedDocumentFiletypes()
                                      : VKTConstants::importableDocumentFiletypes();
    panel->setAllowedFileTypes(types);
    // The user narrows the list by kind, or widens it to every file (one the import refuses
    // says so, file by file).
    panel->setFileTypeFilters(vkt_documentImportFilters(types));
    // The controller or the sender may be destroyed while the panel is open. The handler gives up
    // if the controller is gone, whereas a lost sender merely becomes null.
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    auto chosen = [this, guard, from, panel, linked](Platform::ModalResponse response) {
        if (!guard || response != Platform::ModalResponseOK)
            return;
        // Several files can be chosen, and their URLs go on together in the panel's order, so they
        // are imported by a single action.
        QList<QUrl> urls;
        for (const QString &path : panel->paths())
            urls.append(QUrl::fromLocalFile(path));
        performImportDocuments(urls, linked, from);
    };
    // A sheet on the project's window; application-modal when the project shows none.
    if (Platform::Window *window = windowForSheet())
        WZBlocks::wz_beginSheetApplicationModalForWindow(*panel, window, std::move(chosen));
    else
        chosen(panel->runModal());
}

// Imports the files in one action and opens the result only when exactly one document came out of
// it. Without a project it returns silently, since the user has already answered the panel.
void VKTWindowedProjectController::performImportDocuments(const QList<QUrl> &urls, bool linked,
                                                          QObject *sender)
{
    if (!project())
        return;
    const auto action = std::make_shared<VKTCreateDocumentsAction>(project(), urls, linked);
    const VKTActionResultPtr result = performCommandAction(action, sender);
    if (!result || !result->hasCompleted())
        return;
    QList<VKTDocument *> documents;
    // The action's documents are optional and may contain null entries. A missing list is treated
    // as empty and nulls are dropped before counting, so a list of one document and two nulls
    // counts as one.
    for (VKTDocument *document : action->documents().value_or(QList<VKTDocument *>()))
        if (document)
            documents.append(document);
    // An import of several documents opens none of them, which avoids a flood of windows; with
    // none there is nothing to open.
    if (documents.size() != 1)
        return;
    openDocument(documents.first(), true);
    // The conversion report stays in front of the opened document.
    VKTErrorPresentation::bringShownConversionReportToFront();
}

// Creates an empty-handed command's text document through performProjectAction() and opens it. The
// document is read from the action only after that call succeeded, and a missing document ends the
// command quietly.
void VKTWindowedProjectController::newTextDocument(QObject *sender)
{
    if (!project())
        return Platform::Application::shared().beep();
    const auto action = std::make_shared<VKTCreateTextDocumentAction>(project());
    if (!performProjectAction(action, sender) || !action->document())
        return;
    // The text editor starts a new document's first load with its text selected for typing.
    action->document()->setIsNewTextDocument(true);
    // Opening comes after the flag is set, because the flag has to be in place when the editor
    // first loads the document.
    openDocument(action->document(), true);
}

// Takes the same steps as newTextDocument() but sets no flag on the new document before opening
// it.
void VKTWindowedProjectController::newGeoDocument(QObject *sender)
{
    if (!project())
        return Platform::Application::shared().beep();
    const auto action = std::make_shared<VKTCreateGeoDocumentAction>(project());
    if (!performProjectAction(action, sender) || !action->document())
        return;
    openDocument(action->document(), true);
}

// Beeps without a project, and opens the network only if the action succeeded and actually holds
// one.
void VKTWindowedProjectController::newNetwork(QObject *sender)
{
    if (!project())
        return Platform::Application::shared().beep();
    const auto action = std::make_shared<VKTCreateNetworkAction>(project(), std::nullopt, false);
    if (!performProjectAction(action, sender) || !action->network())
        return;
    openNetwork(action->network(), true);
}

// Works on the memos that are active when the command is called. An empty selection beeps here, so
// performConvertMemos() is not reached with an empty list from this command.
void VKTWindowedProjectController::convertMemoToDocument(QObject *sender)
{
    const QList<VKTMemo *> memos = activeMemos();
    if (memos.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    performConvertMemos(memos, sender);
}

// Turns the memos into documents and opens what was created. The action is built from the memos
// alone, so the project is not tested here.
void VKTWindowedProjectController::performConvertMemos(const QList<VKTMemo *> &memos,
                                                       QObject *sender)
{
    const auto action = std::make_shared<VKTCreateDocumentsFromMemosAction>(memos);
    const VKTActionResultPtr result = performCommandAction(action, sender);
    if (!result || !result->hasCompleted())
        return;
    // Gathered as managed objects, the element type openEntities() is given. Unlike the file
    // import, the number does not matter: three converted memos that yield three documents open
    // all three.
    QList<Platform::ManagedObject *> documents;
    for (VKTDocument *document : action->documents())
        if (document)
            documents.append(document);
    openEntities(documents, true);
}

void VKTWindowedProjectController::renumberEntities(
    const std::optional<QSet<VKTEntityType>> &entityTypes, QObject *sender)
{
    performRenumber(entityTypes, sender);
}

// Passes the types on unchanged, so nullopt from renumberAllEntities: reaches the action as it is.
// Without a project it beeps and no action is built.
void VKTWindowedProjectController::performRenumber(
    const std::optional<QSet<VKTEntityType>> &entityTypes, QObject *sender)
{
    if (!project()) {
        Platform::Application::shared().beep();
        return;
    }
    performCommandAction(std::make_shared<VKTMakeNumbersUniqueAction>(project(), entityTypes),
                         sender);
}

void VKTWindowedProjectController::unlinkAllTagsFromAllQuotations(QObject *sender)
{
    performUnlinkAllCodings(sender);
}

// Runs the test action, which needs no project. The second log line is written when
// performCommandAction() returns, whatever the result, so the two lines bracket the call rather
// than report success.
void VKTWindowedProjectController::testLongRunningAction(QObject *sender)
{
    TAVREL_LOG(lcProjectControllerUI, Info) << "Start long running action";
    performCommandAction(std::make_shared<VKTTestLongRunningAction>(), sender);
    TAVREL_LOG(lcProjectControllerUI, Info) << "Finished long running action";
}

// The project is tested before the action is built from it. The result is not passed back, so a
// caller cannot tell from this method whether the codings were unlinked.
void VKTWindowedProjectController::performUnlinkAllCodings(QObject *sender)
{
    if (!project()) {
        Platform::Application::shared().beep();
        return;
    }
    performCommandAction(std::make_shared<VKTUnlinkAllTagsFromAllQuotationsAction>(project()),
                         sender);
}

// The sender plays no part; the command goes straight to the controller's own save().
void VKTWindowedProjectController::saveProject(QObject *)
{
    save();
}

void VKTWindowedProjectController::showProjectInfo(QObject *sender)
{
    // An active inspector is brought up again before a new one is created, so repeating the
    // command does not pile up inspectors.
    VKTWindowController *inspector = activeProjectInspectorWindowController();
    if (!inspector)
        inspector = createProjectInspectorWindowController();
    if (inspector)
        inspector->showWindow(sender);
}

// Hands the request on to the application delegate, with this controller's responder object as the
// sender. Nothing happens when there is no delegate or it is not a Platform::Responder, since the
// cast then gives null.
void VKTWindowedProjectController::createFeedbackMail()
{
    // The application delegate itself, not its chain: the request must not come back here.
    auto *delegate
        = dynamic_cast<Platform::Responder *>(Platform::Application::shared().delegate());
    // This controller answers the same selector, so if it were itself the delegate, performing the
    // action on it would call this method again without end.
    if (delegate && delegate != this)
        delegate->performAction(u"createFeedbackMail"_s, responderObject());
}
