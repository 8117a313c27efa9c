// The perform pipeline against a real headless project controller on a temporary library: the
// rollback of a run that is not valid, the refusal of a second action during a run, an exception
// that reaches the caller and frees the slot, a failed save before the run, a library action
// from a project's responder chain, the order and names of the child saves, the undo step's name,
// and per outcome the usage event, the presentation and what stays.

#include "ActionsUI/NSResponder+VKTActions.h"

#include "PipelineFixture.h"

#include "Actions/NSError+VKTActions.h"
#include "ActionsUI/VKTProgressWindowController.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"

#include "TestSupport/TavrelTest.h"

#include <QObject>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace PipelineTest;
using Needs = ScriptedAction::Needs;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// A responder of a project window: it provides the project controller.
class ProjectWindowLink : public QObject,
                          public Platform::Responder,
                          public VKTProjectControllerProviding
{
public:
    explicit ProjectWindowLink(std::shared_ptr<VKTProjectController> controller)
        : m_controller(std::move(controller))
    { }
    QObject *responderObject() override { return this; }
    std::shared_ptr<VKTProjectController> projectController() const override
    {
        return m_controller;
    }

private:
    // Shared ownership keeps the controller alive for as long as the link can be asked for it.
    std::shared_ptr<VKTProjectController> m_controller;
};

// Records the alerts it is asked to show and answers the first button.
class RecordingAlertPresenter : public Platform::AlertPresenter
{
public:
    // Both ways of showing an alert append to the same list, so a test can check the messages
    // without depending on whether the alert ran modally or as a sheet.
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        messages.append(alert.messageText());
        return Platform::ModalResponseFirstButton;
    }
    // The completion runs before this returns, so a sheet is answered without an event loop. It
    // may be empty, hence the check.
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        messages.append(alert.messageText());
        if (done)
            done(Platform::ModalResponseFirstButton);
    }
    QStringList messages;
};

// Inserts into the context handed to the action, not into the controller's main context. Whether
// the tag is there afterwards is thus decided by what the pipeline does with the run, which is
// what the tests read through tags().
VKTTag *insertTag(VKTActionContext &context, const QString &name)
{
    VKTTag *tag = VKTTag::insertInManagedObjectContext(context.projectContext().get());
    tag->setName(name);
    return tag;
}

class PerformPipeline : public ::testing::Test, public PipelineFixture
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp() skips the test body on failure, so the bodies can use the controller
        // without checking it.
        ASSERT_TRUE(controller);
        VKTProgressWindowController::installAsUserInteractionHandler();
    }
    // The handler is static on VKTActionContext and would otherwise stay installed for tests
    // outside this fixture.
    void TearDown() override { VKTActionContext::setUserInteractionHandler({}); }

    // Matches a part of the message in any captured line, so callers pass only the stretch of text
    // they depend on.
    bool loggedLine(const QString &text) const
    {
        const auto lines = sink.lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const auto &line) { return line.message.contains(text); });
    }
};

TEST_F(PerformPipeline, UnchangedRunIsRolledBackWithoutUndoStepOrAutosave)
{
    const qint64 before = tags();
    const auto action
        = scripted(u"VKTInsertButUnchangedAction"_s, Needs::Project, [](VKTActionContext &context) {
              // The action does change something and even names an undo step, then answers
              // unchanged. The result it returns decides what stays, not the state it leaves.
              insertTag(context, u"Pushed"_s);
              context.setUndoActionName(u"Insert"_s);
              return VKTActionResult::unchanged();
          });

    const VKTActionResultPtr result = VKTActions::performAction(controller, action);

    EXPECT_TRUE(result->isUnchanged());
    EXPECT_EQ(tags(), before) << "the pushed insert is rolled back";
    EXPECT_FALSE(controller->undoManager()->canUndo());
    // The rollback must not leave the insert behind as a redo step either, as a plain undo would.
    EXPECT_FALSE(controller->undoManager()->canRedo());
    EXPECT_EQ(autosaves, 0);
    EXPECT_EQ(events->events(), QStringList { u"VKTInsertButUnchangedAction unchanged"_s });
    // An unchanged run counts as successful for the finish hook, which is told YES, although its
    // changes are taken back.
    EXPECT_EQ(action->calls, (QStringList { u"perform"_s, u"finish YES"_s }));
    EXPECT_EQ(VKTActions::executingAction(), nullptr);
}

TEST_F(PerformPipeline, ValidRunIsSavedAsOneNamedUndoStepLibraryChildFirst)
{
    const auto action
        = scripted(u"VKTChangeBothAction"_s, Needs::Project, [](VKTActionContext &context) {
              insertTag(context, u"New code"_s);
              VKTProjectProxy::insertInManagedObjectContext(context.libraryContext().get())
                  ->setName(u"Second record"_s);
              context.setUndoActionName(u"Change Both"_s);
              return VKTActionResult::success();
          });

    const VKTActionResultPtr result = VKTActions::performAction(controller, action);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(tags(), 1);
    // One record belongs to the fixture's project and the run adds the second.
    EXPECT_EQ(Store::countOf(*libraryContext(), VKTProjectProxy::entityName()), 2);
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Change Both"_s);
    EXPECT_EQ(autosaves, 1);
    EXPECT_EQ(events->events(), QStringList { u"VKTChangeBothAction success"_s });
    // The filter drops the saves of other contexts and keeps the order of the rest: the library
    // child has to be saved before the project child.
    QStringList childSaves = savedContexts().filter(u"Child Context for "_s);
    EXPECT_EQ(childSaves,
              (QStringList { u"Library Child Context for VKTChangeBothAction"_s,
                             u"Project Child Context for VKTChangeBothAction"_s }));

    controller->undoManager()->undo();
    EXPECT_EQ(tags(), 0) << "one undo takes the whole run back";
}

TEST_F(PerformPipeline, ValidRunWithoutUndoNameLeavesAnUnnamedStep)
{
    const auto action
        = scripted(u"VKTUnnamedAction"_s, Needs::Project, [](VKTActionContext &context) {
              insertTag(context, u"Unnamed"_s);
              return VKTActionResult::success();
          });
    EXPECT_TRUE(VKTActions::performAction(controller, action)->isSuccess());
    EXPECT_TRUE(controller->undoManager()->canUndo());
    EXPECT_TRUE(controller->undoManager()->undoActionName().isEmpty());
    // A missing name is not an error: the run stays a success and can be undone, and the log
    // carries the warning.
    EXPECT_TRUE(loggedLine(u"WARNING: No action name set for undo of action VKTUnnamedAction"_s));
}

// What a run answers, whether its failure may be presented, and what it leaves.
struct OutcomeCase
{
    const char *name;
    VKTActionResult::Type type;
    // A failure is presented only when this and presentError are both true; the table switches off
    // one at a time to show that each alone suppresses the alert.
    bool withProgressWindow;
    bool presentError;
    // The word that follows the action's name in the usage event.
    QString posted;
    QStringList presented;
    // Either 0 or 1, as every run inserts one tag. The test also derives from it whether an undo
    // step must exist: 1 means kept and undoable, 0 means rolled back.
    qint64 tagsAfter;
};

// Takes the parameter through WithParamInterface, since TestWithParam would bring in a second
// testing::Test base next to the one from PerformPipeline.
class PerformPipelineOutcome : public PerformPipeline,
                               public ::testing::WithParamInterface<OutcomeCase>
{
};

TEST_P(PerformPipelineOutcome, PostsTheResultAndPresentsOnlyFailuresItMay)
{
    const OutcomeCase &row = GetParam();
    RecordingAlertPresenter presenter;
    Platform::Alert::setPresenter(&presenter);
    ProjectWindowLink link(controller);
    const Platform::Error error = Platform::Error::make(u"VKTErrorDomain"_s, 1, u"Disk full"_s);
    const auto action
        = scripted(u"VKTOutcomeAction"_s, Needs::Project, [&](VKTActionContext &context) {
              insertTag(context, u"Made"_s);
              context.setUndoActionName(u"Make"_s);
              // Every type but success carries the same error, cancelled included. That a
              // cancelled run shows no alert is therefore due to its type and not to a missing
              // error.
              return row.type == VKTActionResult::Success
                  ? VKTActionResult::success()
                  : std::make_shared<const VKTActionResult>(row.type, error);
          });
    VKTPerformOptions options;
    options.withProgressWindow = row.withProgressWindow;
    options.presentError = row.presentError;

    const VKTActionResultPtr result = VKTActions::performAction(&link, action, options);
    // The presenter is a local that was registered by address, so it is withdrawn as soon as the
    // run is over.
    Platform::Alert::setPresenter(nullptr);

    EXPECT_EQ(result->type(), row.type);
    EXPECT_EQ(events->events(), QStringList { u"VKTOutcomeAction "_s + row.posted });
    EXPECT_EQ(presenter.messages, row.presented);
    EXPECT_EQ(tags(), row.tagsAfter);
    EXPECT_EQ(controller->undoManager()->canUndo(), row.tagsAfter == 1);
    // The result line is expected in the log exactly when the result says it has not completed, so
    // rows without it are checked for its absence.
    EXPECT_EQ(loggedLine(u"Action VKTOutcomeAction finished with result: "_s),
              result->hasNotCompleted());
}

// Mixed is the row that does both: it keeps its tag and undo step like a success and shows its
// error like a failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerformPipelineOutcome,
    ::testing::Values(
        OutcomeCase { "FailurePresented",
                      VKTActionResult::Failure,
                      true,
                      true,
                      u"failure"_s,
                      { u"Disk full"_s },
                      0 },
        OutcomeCase { "MixedKeptAndPresented",
                      VKTActionResult::Mixed,
                      true,
                      true,
                      u"mixed"_s,
                      { u"Disk full"_s },
                      1 },
        OutcomeCase { "CancelledRolledBackQuietly",
                      VKTActionResult::Cancelled,
                      true,
                      true,
                      u"cancelled"_s,
                      {},
                      0 },
        OutcomeCase { "FailureWithoutProgressWindowNotPresented",
                      VKTActionResult::Failure,
                      false,
                      true,
                      u"failure"_s,
                      {},
                      0 },
        OutcomeCase { "FailureNotPresentedWhenAskedNot",
                      VKTActionResult::Failure,
                      true,
                      false,
                      u"failure"_s,
                      {},
                      0 },
        OutcomeCase { "SuccessKept", VKTActionResult::Success, true, true, u"success"_s, {}, 1 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PerformPipeline, SecondActionDuringARunIsRefused)
{
    // This action would succeed if it ran, so a failure can only come from the refusal.
    const auto second = scripted(u"VKTSecondAction"_s, Needs::Project,
                                 [](VKTActionContext &) { return VKTActionResult::success(); });
    // Filled from inside the first run, through the capture by reference; still null afterwards if
    // the interaction block never ran, which the ASSERT below catches.
    VKTActionResultPtr refused;
    const auto first
        = scripted(u"VKTFirstAction"_s, Needs::Project, [&](VKTActionContext &context) {
              // A menu command chosen while the run loop turns.
              context.performUserInteraction(
                  [&] { refused = VKTActions::performAction(controller, second); });
              return VKTActionResult::unchanged();
          });

    // The refusal stays with the second caller: the first action ends with its own result.
    EXPECT_TRUE(VKTActions::performAction(controller, first)->isUnchanged());

    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isFailure());
    EXPECT_TRUE(refused->error().hasDomainAndCode(u"VKTErrorDomain"_s, 128));
    EXPECT_EQ(refused->error().localizedDescription(),
              u"Cannot perform action parallel to other actions."_s);
    EXPECT_TRUE(second->calls.isEmpty());
    EXPECT_EQ(events->events(), QStringList { u"VKTFirstAction unchanged"_s })
        << "the refused action posts no event";
    // The refusal also raises one failed assertion, which names both actions, while the error's
    // text for the user names neither. The size is asserted first because first() needs an
    // element.
    const auto posted = sink.events();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().name, u"DebugAssert"_s);
    EXPECT_TRUE(
        posted.first()
            .properties.value(u"AssertMessage"_s)
            .toString()
            .endsWith(u"Cannot perform action VKTSecondAction parallel to VKTFirstAction"_s));
}

TEST_F(PerformPipeline, ExceptionReachesTheCallerAfterTheCleanUps)
{
    const auto throwing = scripted(u"VKTThrowingAction"_s, Needs::Project,
                                   [](VKTActionContext &context) -> VKTActionResultPtr {
                                       // Something is inserted before the assertion fails, so that
                                       // the checks below have a change to find if the clean-up
                                       // misses it.
                                       insertTag(context, u"Half done"_s);
                                       TAVREL_ASSERT(false, u"Broken invariant"_s);
                                       return VKTActionResult::success();
                                   });
    VKTPerformOptions muted;
    // Running without the HUD makes the controller's mute flag part of what has to be put back
    // when the exception leaves the run.
    muted.showHUD = false;

    EXPECT_THROW(VKTActions::performAction(controller, throwing, muted),
                 Platform::InternalInconsistency);

    EXPECT_EQ(VKTActions::executingAction(), nullptr);
    EXPECT_FALSE(controller->muteHud()) << "the HUD flag is restored";
    // An undo group left open would swallow the changes of later actions, so the level has to be
    // back at zero even after an exception.
    EXPECT_EQ(controller->undoManager()->groupingLevel(), 0);
    EXPECT_FALSE(controller->undoManager()->canUndo());
    EXPECT_EQ(libraryContext()->undoManager(), nullptr);
    EXPECT_EQ(tags(), 0);
    EXPECT_TRUE(loggedLine(u"Exception occurred during action: 'NSInternalInconsistencyException', "
                           "reason: 'Broken invariant'"_s));

    const auto next = scripted(u"VKTNextAction"_s, Needs::Project,
                               [](VKTActionContext &) { return VKTActionResult::success(); });
    EXPECT_TRUE(VKTActions::performAction(controller, next)->isSuccess())
        << "the slot is free for the next action";
}

TEST_F(PerformPipeline, FailedSaveOfPendingChangesStopsTheAction)
{
    // A pending change in the project, so that there is something to save before the action may
    // start.
    addTag(u"Unsaved"_s);
    // Without its library record the project cannot be autosaved.
    libraryContext()->deleteObject(proxy());
    // Lets the context take in the deletion now, so that the save inside performAction() already
    // finds the record gone.
    libraryContext()->processPendingChanges();
    const auto action = scripted(u"VKTNeverRunAction"_s, Needs::Project,
                                 [](VKTActionContext &) { return VKTActionResult::success(); });

    const VKTActionResultPtr result = VKTActions::performAction(controller, action);

    EXPECT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), VKTErrorCodeProjectLibraryNotSynchronized);
    EXPECT_TRUE(action->calls.isEmpty()) << "perform never ran";
    EXPECT_TRUE(loggedLine(u"Project wasn't saved, because an error occurred"_s));
    // Unlike an action refused because another one is running, one stopped by the failed save does
    // post its usage event.
    EXPECT_EQ(events->events(), QStringList { u"VKTNeverRunAction failure"_s });
}

TEST_F(PerformPipeline, LibraryActionFromAProjectWindowIsSavedThroughTheLibrary)
{
    // This tag has to be still unsaved at the end: a library action neither saves the project
    // first nor autosaves it afterwards.
    addTag(u"Unsaved"_s);
    ProjectWindowLink link(controller);
    // Counts the groups opened on this project's undo manager only. The test asks for more than
    // zero and leaves the exact number open.
    int groupsOpened = 0;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSUndoManagerDidOpenUndoGroupNotification,
        static_cast<Platform::UndoManager *>(controller->undoManager()),
        [&](const Platform::Notification &) { ++groupsOpened; });
    const auto action
        = scripted(u"VKTRenameRecordAction"_s, Needs::Library, [&](VKTActionContext &context) {
              // An action that needs only the library gets no project context, even though the
              // responder chain offers a project.
              EXPECT_EQ(context.projectContext(), nullptr);
              // The record is looked up again by its ID, because proxy() belongs to the main
              // context and the action must change the child's object. `this->` is required: the
              // local variable of the same name already hides the method within its own
              // initializer.
              auto *proxy = static_cast<VKTProjectProxy *>(
                  context.libraryContext()->existingObjectWithID(this->proxy()->objectID()));
              proxy->setName(u"From the window"_s);
              return VKTActionResult::success();
          });

    VKTPerformOptions options;
    options.withProgressWindow = false;
    const VKTActionResultPtr result = VKTActions::performAction(&link, action, options);
    // Removed before the checks, since the observer refers to the local counter.
    Platform::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_GT(groupsOpened, 0) << "the project's undo grouping";
    EXPECT_EQ(proxy()->name(), u"From the window"_s);
    EXPECT_FALSE(libraryContext()->hasChanges()) << "saved through the library controller";
    EXPECT_EQ(autosaves, 0) << "not by project autosave";
    EXPECT_TRUE(projectContext()->hasChanges());
    EXPECT_EQ(savedContexts().filter(u"Child Context for "_s),
              QStringList { u"Library Child Context for VKTRenameRecordAction"_s });
}

// A project that failed to save after the children were saved into the main contexts, and a
// finish hook that throws: both main contexts are taken back, no undo step, the slot is free.
TEST_F(PerformPipeline, FailureAfterTheChildSavesRollsBothMainContextsBack)
{
    // Serves both halves of the test: the state after the first failure is also the starting point
    // of the second. The fixture's single library record must be back, and no second one may
    // remain.
    const auto expectAsBefore = [this] {
        EXPECT_EQ(tags(), 0);
        EXPECT_EQ(Store::countOf(*libraryContext(), VKTProjectProxy::entityName()), 1);
        EXPECT_FALSE(projectContext()->hasChanges()) << "the taken-back state is saved again";
        EXPECT_FALSE(controller->undoManager()->canUndo());
        EXPECT_FALSE(controller->undoManager()->canRedo());
        EXPECT_EQ(controller->undoManager()->groupingLevel(), 0);
        EXPECT_EQ(libraryContext()->undoManager(), nullptr);
        EXPECT_EQ(VKTActions::executingAction(), nullptr);
    };
    // The ID is taken outside the run and resolved again inside it, in the library context that
    // the action is given.
    const Platform::ObjectID record = proxy()->objectID();
    const auto unsyncable
        = scripted(u"VKTUnsyncableAction"_s, Needs::Project, [&](VKTActionContext &context) {
              insertTag(context, u"Kept?"_s);
              // Without its library record the project cannot be autosaved.
              context.libraryContext()->deleteObject(
                  context.libraryContext()->existingObjectWithID(record));
              context.setUndoActionName(u"Unsyncable"_s);
              return VKTActionResult::success();
          });
    const VKTActionResultPtr result = VKTActions::performAction(controller, unsyncable);
    // The action itself answered success. The failure comes from the project's save, and the
    // finish hook is accordingly told NO.
    EXPECT_TRUE(result->isFailure()) << result->description().toStdString();
    EXPECT_EQ(unsyncable->calls, (QStringList { u"perform"_s, u"finish NO"_s }));
    EXPECT_EQ(events->events(), QStringList { u"VKTUnsyncableAction failure"_s });
    expectAsBefore();

    class ThrowingFinish : public ScriptedAction
    {
    public:
        using ScriptedAction::ScriptedAction;
        // Replaces the finish hook of ScriptedAction, so the exception is raised after perform has
        // already returned success.
        VKTActionResultPtr finishSuccessfully(bool, VKTActionContext &) override
        {
            throw std::runtime_error("finish failed");
        }
    };
    const auto throwing = std::make_shared<ThrowingFinish>(
        u"VKTThrowingFinishAction"_s, Needs::Project, [](VKTActionContext &context) {
            insertTag(context, u"Kept?"_s);
            // The library gets a change as well, so a rollback of the project alone would show as
            // a count of two records.
            VKTProjectProxy::insertInManagedObjectContext(context.libraryContext().get())
                ->setName(u"Second record"_s);
            context.setUndoActionName(u"Throwing Finish"_s);
            return VKTActionResult::success();
        });
    EXPECT_THROW(VKTActions::performAction(controller, throwing), std::runtime_error);

    expectAsBefore();
}

// A project controller whose project has been closed has no contexts: a project action fails the
// requirement instead of reaching into a context that is not there; a library action uses the
// library controller's context.
TEST_F(PerformPipeline, ClosedProjectControllerHasNoProjectContext)
{
    // The controller object stays alive and is still passed to performAction(); only its project
    // is closed.
    controller->closeImmediately();
    const auto projectAction
        = scripted(u"VKTProjectStepAction"_s, Needs::Project,
                   [](VKTActionContext &) { return VKTActionResult::success(); });
    EXPECT_EQ(TavrelTest::reasonOf([&] { VKTActions::performAction(controller, projectAction); }),
              u"Action VKTProjectStepAction requires project context with responder chain "
              "(project controller)"_s);

    // Stays null unless the action runs, so the comparison at the end also proves that it ran. The
    // pointer is compared and never followed.
    Platform::ManagedObjectContext *usedLibrary = nullptr;
    const auto libraryAction
        = scripted(u"VKTLibraryStepAction"_s, Needs::Library, [&](VKTActionContext &context) {
              // The action sees a child context; its parent is the context the library controller
              // works with.
              usedLibrary = context.libraryContext()->parentContext();
              return VKTActionResult::success();
          });
    EXPECT_TRUE(VKTActions::performAction(controller, libraryAction)->isSuccess());
    EXPECT_EQ(usedLibrary, libraryContext().get());
}

TEST_F(PerformPipeline, InterfaceEntryCatchesAnExceptionAndSaysSo)
{
    RecordingAlertPresenter presenter;
    Platform::Alert::setPresenter(&presenter);
    ProjectWindowLink link(controller);
    const auto throwing = scripted(
        u"VKTThrowingAction"_s, Needs::Project,
        [](VKTActionContext &) -> VKTActionResultPtr { throw std::runtime_error("out of range"); });

    // This entry turns the exception into a failed result, where performAction() lets it through
    // to the caller. The alert carries the general message, not the exception's own "out of
    // range".
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(&link, throwing);
    Platform::Alert::setPresenter(nullptr);

    EXPECT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().localizedDescription(), u"Unable to perform action."_s);
    EXPECT_EQ(presenter.messages, QStringList { u"Unable to perform action."_s });
    // The caught exception must free the slot too, or every later action would be refused as
    // parallel.
    EXPECT_EQ(VKTActions::executingAction(), nullptr);
}

} // namespace
