/*
 * Runs a three-stage wizard that finds speakers in text documents by a pattern and then applies
 * codes to them. The window asks windowShouldProgressToNextStage before it moves on: leaving the
 * first stage runs findSpeaker, leaving the second runs performCoding, and a false answer keeps
 * the stage. findSpeaker stores the coding in m_coding and hands it to the second stage;
 * performCoding reads m_coding, so it depends on a search that succeeded. Documents, filters and
 * the running of actions come through m_hooks, which one constructor fills from the project and
 * the other takes from its caller.
 */
#include "CodingToolsUI/VKTFocusGroupsWizardController.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "CodingTools/VKTCodingFocusGroupsAction.h"
#include "CodingTools/VKTCreateFocusGroupsCodingAction.h"
#include "CodingToolsUI/VKTFocusGroupsWizardStage1Controller.h"
#include "CodingToolsUI/VKTFocusGroupsWizardStage2Controller.h"
#include "CodingToolsUI/VKTFocusGroupsWizardStage3Controller.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "Interface/Search/VKTSearchScan.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEntityGroup+VKTQueries.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace {

QString focusGroupsWizardText(const char *english)
{
    return QCoreApplication::translate("VKTFocusGroupsWizardController", english);
}

QString focusGroupsPatternAlertText()
{
    return VKTLocalization::VKTLocalizedString(
        "VKTFocusGroupsWizardController.findSpeaker.regexAlert.informativeText",
        u"Please enter a regular expression like\n\n(?<code>([\\p{L}0-9!-~]+))\\:"_s);
}

// These are positions in the list of controllers that build gives the window; reordering that list
// means changing them.
constexpr int focusGroupsPatternStage = 0;
constexpr int focusGroupsCodingStage = 1;

} // namespace

VKTFocusGroupsWizardController::VKTFocusGroupsWizardController(
    const std::shared_ptr<VKTProjectController> &projectController, QScreen *screen,
    QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
    , m_tables(std::make_unique<VKTSearchScanCache>())
{
    TAVREL_PARAMETER_ASSERT(projectController);
    TAVREL_PARAMETER_ASSERT(screen);
    if (projectController) {
        // Needed before build, which already calls the activeDocuments hook, and that reads
        // projectController().
        setProjectController(projectController);
        m_context = projectController->managedObjectContext();
    }
    // The hooks hold the controller weakly, so one called after the controller is gone gives an
    // empty answer instead of using a dead pointer.
    const QPointer<VKTFocusGroupsWizardController> weak(this);
    m_hooks.activeDocuments = [weak]() -> QList<VKTDocument *> {
        auto *windowed = weak
            ? dynamic_cast<VKTWindowedProjectController *>(weak->projectController().get())
            : nullptr;
        if (!windowed)
            return {};
        // The project window's, whichever window is key.
        if (VKTProjectWindowControlling *main = windowed->activeProjectWindowController())
            return VKTActions::activeDocuments(main);
        return windowed->activeDocuments();
    };
    // Here nullopt means that no filter applies, while an empty set would let no document through.
    m_hooks.globalFilteredDocuments = [weak]() -> std::optional<QSet<VKTEntity *>> {
        const auto controller = weak ? weak->projectController() : nullptr;
        if (!controller)
            return std::nullopt;
        return controller->globalFilteredEntitiesWithResultType(
            VKTResultTypeWithEntityType(VKTEntityTypeDocument));
    };
    m_hooks.performAction = [weak](const VKTActionPtr &action) -> VKTActionResultPtr {
        if (!weak)
            return nullptr;
        return VKTActions::performActionFromInterface(weak.data(), action);
    };
    build(screen ? screen : QGuiApplication::primaryScreen());
}

// Takes its context and hooks from the caller and sets no project controller. A hook may be left
// empty: without performAction a search or coding does not go ahead, and without a filter hook the
// documents are all kept.
VKTFocusGroupsWizardController::VKTFocusGroupsWizardController(
    std::shared_ptr<VKTManagedObjectContext> context, Hooks hooks, QScreen *screen, QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
    , m_context(context)
    , m_hooks(std::move(hooks))
    , m_tables(std::make_unique<VKTSearchScanCache>())
{
    TAVREL_PARAMETER_ASSERT(screen);
    build(screen ? screen : QGuiApplication::primaryScreen());
}

VKTFocusGroupsWizardController::~VKTFocusGroupsWizardController() = default;

void VKTFocusGroupsWizardController::install()
{
    VKTProjectWindowKind kind;
    // The key is the same for any wizard, so it does not tell one from another.
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [](VKTWindowedProjectController &project,
                   const VKTWindowKindKey &) -> VKTWindowController * {
        // The screen of the window the command came from (the key window), else the main one.
        QScreen *screen = nullptr;
        if (Platform::Window *key = Platform::Application::shared().keyWindow())
            screen = key->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const std::shared_ptr<VKTProjectController> controller = project.shared_from_this();
        // Without a project or a screen there is no wizard; the constructor asserts both.
        return controller && screen ? new VKTFocusGroupsWizardController(controller, screen)
                                    : nullptr;
    };
    VKTProjectWindowKinds::registerKind("VKTFocusGroupsWizardController", std::move(kind));
}

// Creates the stages and their window, then preselects a document. It runs at the end of both
// constructors, since it needs the context and hooks in place.
void VKTFocusGroupsWizardController::build(QScreen *screen)
{
    const std::shared_ptr<VKTManagedObjectContext> context = m_context.lock();
    // Children of the controller, so that they outlive the window, which the base deletes.
    m_stage1
        = new VKTFocusGroupsWizardStage1Controller(context, m_hooks.globalFilteredDocuments, this);
    m_stage2 = new VKTFocusGroupsWizardStage2Controller(context, this);
    m_stage3 = new VKTFocusGroupsWizardStage3Controller(this);

    m_wizardWindow = VKTWizardWindow::makeWithViewControllers({ m_stage1, m_stage2, m_stage3 },
                                                              screen, [](bool) {});
    m_wizardWindow->setWindowTitle(focusGroupsWizardText("Focus Group Coding"));
    setWindow(m_wizardWindow);
    m_wizardWindow->setDelegate(static_cast<Platform::WindowController *>(this));

    const QList<VKTDocument *> active
        = m_hooks.activeDocuments ? m_hooks.activeDocuments() : QList<VKTDocument *>();
    // Just the first active document is considered: if it is not a text document, the stage starts
    // with none, even when a later one would do.
    VKTDocument *first = active.isEmpty() ? nullptr : active.first();
    m_stage1->setDocument(
        first && !first->isDeleted() && first->rendererType() == VKTRendererTypeText ? first
                                                                                     : nullptr);
}

void VKTFocusGroupsWizardController::alert(const QString &messageText,
                                           const QString &informativeText)
{
    Platform::Alert alert;
    alert.setMessageText(messageText);
    alert.setInformativeText(informativeText);
    alert.addButton(focusGroupsWizardText("OK"));
    // The handler is empty, so nothing waits for the answer; callers return false or an empty list
    // on their own.
    Blocks::wz_beginSheetApplicationModalForWindow(alert, m_wizardWindow, {});
}

// Collects the documents in scope and narrows them by the global filters. An empty list means that
// the user has been told why, so findSpeaker stops without an alert of its own.
QList<VKTDocument *> VKTFocusGroupsWizardController::documentsToSearch()
{
    QList<VKTDocument *> documents;
    if (m_stage1->scopeType() == VKTFocusGroupsScopeTypeDocument) {
        VKTDocument *document = m_stage1->document();
        if (!document || document->isDeleted()) {
            alert(focusGroupsWizardText("No document selected."),
                  focusGroupsWizardText("Please choose a document."));
            return {};
        }
        documents.append(document);
    } else {
        VKTEntityGroup *group = m_stage1->documentGroup();
        const std::shared_ptr<VKTManagedObjectContext> context = m_context.lock();
        if (!group || group->isDeleted() || !context) {
            alert(focusGroupsWizardText("No document group selected."),
                  focusGroupsWizardText("Please choose a document group."));
            return {};
        }
        // A set has no order, so it serves just for the membership test below; the order comes
        // from the sorted fetch.
        const QSet<VKTEntity *> members = VKTEntityGroupQueries::validAllEntities(group);
        // The text documents among them, in the default order of documents.
        const QList<Platform::SortDescriptor> order
            = VKTEntityGroupings::defaultSortDescriptorsForResultType(
                  VKTResultTypeWithEntityType(VKTEntityTypeDocument))
                  .value_or(QList<Platform::SortDescriptor>());
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *context, VKTDocument::entityName(), {}, order)) {
            auto *document = dynamic_cast<VKTDocument *>(object);
            if (document && !document->isDeleted() && members.contains(document)
                && document->rendererType() == VKTRendererTypeText)
                documents.append(document);
        }
    }
    if (documents.isEmpty()) {
        alert(focusGroupsWizardText("Document group contains no documents."),
              focusGroupsWizardText("Did you select the right document group?"));
        return {};
    }
    // The global filters may leave none: the search needs at least one document.
    if (const auto filtered
        = m_hooks.globalFilteredDocuments ? m_hooks.globalFilteredDocuments() : std::nullopt) {
        // With documents A, B and C and a filter holding B and D, B remains. Without a filter this
        // step is skipped.
        documents.removeIf(
            [&filtered](VKTDocument *document) { return !filtered->contains(document); });
        if (documents.isEmpty()) {
            // Worded by scope like the alerts above: a single document that is filtered out reads
            // as none selected.
            if (m_stage1->scopeType() == VKTFocusGroupsScopeTypeDocument)
                alert(focusGroupsWizardText("No document selected."),
                      focusGroupsWizardText("Please choose a document."));
            else
                alert(focusGroupsWizardText("Document group contains no documents."),
                      focusGroupsWizardText("Did you select the right document group?"));
        }
    }
    return documents;
}

// Searches for speakers and answers whether the second stage may open. The checks run from pattern
// to documents to the search itself, so a bad pattern is reported before any documents are
// fetched.
bool VKTFocusGroupsWizardController::findSpeaker()
{
    const VKTFocusGroupsPatternType type = m_stage1->patternType();
    const QString pattern = type == VKTFocusGroupsPatternTypeCustom
        ? m_stage1->customPattern()
        : VKTFocusGroupsCoding::patternStringForType(type);
    if (pattern.isEmpty()) {
        alert(focusGroupsWizardText("The custom pattern is empty."), focusGroupsPatternAlertText());
        return false;
    }
    Platform::Error error;
    // Compiling it here catches a malformed pattern; one that compiles can still fail while
    // matching, which is checked after the action.
    const Platform::RegularExpression matcher(pattern, 0, &error);
    if (!matcher.isValid()) {
        alert(focusGroupsWizardText("The custom pattern is incorrect."),
              focusGroupsPatternAlertText());
        return false;
    }
    const QList<VKTDocument *> documents = documentsToSearch();
    if (documents.isEmpty())
        return false;

    const auto action = std::make_shared<VKTCreateFocusGroupsCodingAction>(documents, matcher);
    // A second search (another pattern) reads the texts the first one decoded.
    if (const std::shared_ptr<VKTManagedObjectContext> context = m_context.lock())
        action->setSharedCache(m_tables->cacheFor(context));
    const VKTActionResultPtr result
        = m_hooks.performAction ? m_hooks.performAction(action) : VKTActionResultPtr();
    // No alert at this point: the action did not complete, and the stage stays as it is.
    if (!result || !result->hasCompleted())
        return false;
    // Asked before the coding is looked at, since a missing coding further down is taken as a
    // cancelled search.
    if (action->matchingFailed()) {
        alert(focusGroupsWizardText("The custom pattern is incorrect."),
              focusGroupsPatternAlertText());
        return false;
    }
    // Cancelled while searching.
    if (!action->coding())
        return false;
    // Stored even when no speaker was found; the wizard then stays on the first stage, and the
    // next search that yields a coding replaces it.
    m_coding = action->coding();
    if (m_coding->speakers.isEmpty()) {
        alert(focusGroupsWizardText("No speakers found"),
              focusGroupsWizardText("Please check the chosen pattern and make sure the "
                                    "document's syntax matches that pattern."));
        return false;
    }
    // The second stage gets the coding that performCoding later checks for selected speakers and
    // their codes.
    m_stage2->setCoding(m_coding);
    return true;
}

bool VKTFocusGroupsWizardController::performCoding()
{
    bool active = false;
    // One speaker has to meet both conditions: one selected without codes and another with codes
    // but not selected do not add up to an active one.
    if (m_coding)
        for (const VKTFocusGroupsSpeaker &speaker : std::as_const(m_coding->speakers))
            active = active || (speaker.selected && !speaker.tagNames.isEmpty());
    if (!active) {
        alert(focusGroupsWizardText("No speakers selected"),
              focusGroupsWizardText("Please select one or more speakers and specify codes for "
                                    "the speakers."));
        return false;
    }
    const auto action = std::make_shared<VKTCodingFocusGroupsAction>(m_coding);
    const VKTActionResultPtr result
        = m_hooks.performAction ? m_hooks.performAction(action) : VKTActionResultPtr();
    if (!result || !result->hasCompleted())
        return false;
    // Set before true is returned, so the last stage has its number when it appears.
    m_stage3->setNumberOfCodings(action->numberOfCodings());
    return true;
}

bool VKTFocusGroupsWizardController::windowShouldProgressToNextStage(VKTWizardWindow *window)
{
    switch (window->currentStage()) {
    case focusGroupsPatternStage:
        return findSpeaker();
    case focusGroupsCodingStage:
        return performCoding();
    // The last stage has nothing left to run, so its button goes through.
    default:
        return true;
    }
}

bool VKTFocusGroupsWizardController::windowCanGoBack(VKTWizardWindow *window)
{
    // True for stages 0 and 1, false for 2: by then the codings exist, and going back would allow
    // the same coding to be run again.
    return window->currentStage() <= focusGroupsCodingStage;
}

bool VKTFocusGroupsWizardController::windowCanCancel(VKTWizardWindow *window)
{
    // Once the codings are made there is nothing left here to cancel.
    return window->currentStage() <= focusGroupsCodingStage;
}

// The title follows what the press will run: on the second stage it starts the coding itself, and
// on the last nothing remains but to close.
QString VKTFocusGroupsWizardController::windowTitleForContinueButton(VKTWizardWindow *window)
{
    switch (window->currentStage()) {
    case focusGroupsPatternStage:
        return focusGroupsWizardText("Continue");
    case focusGroupsCodingStage:
        return focusGroupsWizardText("Code");
    default:
        return focusGroupsWizardText("Close");
    }
}
