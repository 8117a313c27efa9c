// Closing an open project in a temporary library: an unedited project is saved and its working
// copy removed; the unsaved-changes answers (save, discard, cancel, nobody to ask); a forced
// close discards; the immediate close keeps the working copy for the next opening; the deferred
// close runs on the next turn of the run loop; the record recomputed from the persistent copy.

#include "ProjectControllerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationCustomQueryTerm.h"
#include "Query/VKTComputationQueryContext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <functional>

using namespace ProjectControllerTest;
using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

class ProjectClosingTest : public ::testing::Test, public ProjectControllerFixture
{
protected:
    void SetUp() override
    {
        makeSavedProject(1);
        controller = open();
        ASSERT_TRUE(controller);
    }
    void TearDown() override
    {
        if (controller && !controller->isClosed())
            controller->closeImmediately();
    }

    // One change, autosaved, so the working copy and the record hold it.
    void makeEdited()
    {
        addTag(*controller, u"Unsaved"_s);
        Error error;
        ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
        ASSERT_EQ(proxy()->numberOfTagsValue(), 2U);
    }

    std::shared_ptr<VKTProjectController> controller;
};

TEST_F(ProjectClosingTest, AnUneditedProjectIsSavedAndItsWorkingCopyRemoved)
{
    std::atomic<bool> ran = false;
    controller->backgroundOperationQueue().addOperationWithBlock([&] { ran = true; });
    EXPECT_TRUE(controller->close(false));

    EXPECT_TRUE(ran); // background work ran to its end first
    EXPECT_TRUE(controller->isClosed());
    EXPECT_FALSE(controller->isClosing());
    EXPECT_FALSE(QFileInfo::exists(workingCopyPath()));
    EXPECT_EQ(tagsInStore(persistentStorePath()), 1);
    EXPECT_TRUE(library->projectControllers().isEmpty());
    // Nothing changed, so nothing was synchronised: the record is not stamped.
    EXPECT_FALSE(proxy()->lastSaved().isValid());
}

// A query pass still running when the project closes reads the store to its end, before the
// store goes; no pass starts after the close, however the terms change.
TEST_F(ProjectClosingTest, AQueryPassEndsBeforeTheStoreGoesAndNoneStartsAfterIt)
{
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    const auto context = controller->managedObjectContext();
    // The query pass reads the data folder through the library context (the application's
    // start-up names it there).
    VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(), dataURL());
    const std::shared_ptr<VKTComputationQueryContext> queries
        = VKTComputationQueries::queryContext(context.get());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !queries->isValidatingQueryTerms(); }));
    const QString workingCopy = workingCopyPath();
    std::atomic<bool> started = false;
    std::atomic<int> calculations = 0;
    std::atomic<int> codesRead = -1;
    const auto term = queries->customQueryTermWithCalculationBlock(
        [&](Platform::ManagedObjectContext *in) {
            ++calculations;
            started = true;
            // Long enough for a close that does not wait to take the store away.
            QElapsedTimer waited;
            waited.start();
            while (QFileInfo::exists(workingCopy) && waited.elapsed() < 1000)
                QThread::msleep(10);
            Platform::Error error;
            const auto found
                = in->fetchObjectIDs(Platform::FetchRequest(VKTTag::entityName()), &error);
            codesRead = found ? int(found->size()) : -2;
            return QVariant(codesRead.load());
        },
        [](const Platform::ObjectSet &, const Platform::ObjectSet &, const Platform::ObjectSet &) {
            return true;
        });
    queries->validate();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return started.load(); }));

    EXPECT_TRUE(controller->close(false));
    EXPECT_EQ(codesRead, 1) << "the pass read the store before it went (-2: no store)";
    EXPECT_FALSE(queries->isValidatingQueryTerms());

    queries->invalidateCustomQueryTerm(term.get());
    queries->validate();
    EXPECT_FALSE(queries->isValidatingQueryTerms());
    // The next turns of the run loop, where a timer would start a pass.
    EXPECT_FALSE(TavrelTest::processEventsUntil([&] { return calculations > 1; },
                                                std::chrono::milliseconds(200)))
        << "a pass ran after the close";
}

TEST_F(ProjectClosingTest, AFailedSaveOfAnUneditedProjectKeepsItsWorkingCopy)
{
    // A change that counts no step (as the media compaction makes): the project stays unedited.
    // The opening's background check ends first: waiting for it turns the run loop, which would
    // close an undo group around the change.
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    const auto context = controller->managedObjectContext();
    context->performAndWait(
        [&] { VKTTag::insertInManagedObjectContext(context.get())->setName(u"Compacted"_s); });
    ASSERT_FALSE(controller->isEdited());
    {
        const Platform::FileSystem::ScopedFaultHook hook(
            [](Platform::FileSystem::FaultStep step, const QString &) {
                return step == Platform::FileSystem::FaultStep::ExchangeItems ? EIO : 0;
            });
        EXPECT_TRUE(controller->close(false));
    }
    EXPECT_TRUE(controller->isClosed());
    EXPECT_TRUE(library->projectControllers().isEmpty());
    EXPECT_EQ(tagsInStore(persistentStorePath()), 1);
    // What the save could not copy stays in the working copy for the next opening.
    EXPECT_EQ(tagsInStore(workingCopyStorePath()), 2);
    const auto again = open();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isEdited());
    EXPECT_EQ(tagsInContext(*again), 2);
    again->closeImmediately();
}

TEST_F(ProjectClosingTest, ASavedChangeReachesThePersistentCopyAndTheRecord)
{
    addTag(*controller, u"Saved"_s);
    ASSERT_TRUE(controller->save(nullptr));
    EXPECT_TRUE(controller->close(false));
    EXPECT_EQ(tagsInStore(persistentStorePath()), 2);
    const auto stored = storedRecord();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->numberOfTags, 2U);
    EXPECT_TRUE(stored->hasLastSaved);
}

struct AnswerCase
{
    const char *name;
    bool asked; // a question is installed
    bool byDefault; // the default question every controller without its own asks
    VKTProjectController::CloseAnswer answer;
    bool closes;
    qint64 savedTags; // codes in the persistent copy afterwards
    quint64 recordTags; // the record's count afterwards
};

class ProjectCloseAnswers : public ProjectClosingTest,
                            public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(ProjectCloseAnswers, TheAnswerDecidesWhatIsKept)
{
    const AnswerCase &c = GetParam();
    makeEdited();
    QString askedFor;
    const VKTProjectController::CloseQuestion question = [&](const QString &name) {
        askedFor = name;
        return c.answer;
    };
    if (c.asked && c.byDefault)
        VKTProjectController::setDefaultCloseQuestion(question);
    else if (c.asked)
        controller->setCloseQuestion(question);

    EXPECT_EQ(controller->close(false), c.closes);
    VKTProjectController::setDefaultCloseQuestion({});

    EXPECT_EQ(askedFor, c.asked ? u"Interviews"_s : QString());
    EXPECT_EQ(controller->isClosed(), c.closes);
    EXPECT_FALSE(controller->isClosing());
    EXPECT_EQ(QFileInfo::exists(workingCopyPath()), !c.closes);
    EXPECT_EQ(tagsInStore(persistentStorePath()), c.savedTags);
    EXPECT_EQ(proxy()->numberOfTagsValue(), c.recordTags);
    EXPECT_EQ(library->projectControllers().isEmpty(), c.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProjectCloseAnswers,
    ::testing::Values(
        AnswerCase { "Save", true, false, VKTProjectController::CloseAnswerSave, true, 2, 2 },
        AnswerCase { "Discard", true, false, VKTProjectController::CloseAnswerDiscard, true, 1, 1 },
        AnswerCase { "Cancel", true, false, VKTProjectController::CloseAnswerCancel, false, 1, 2 },
        AnswerCase { "DefaultQuestionSaves", true, true, VKTProjectController::CloseAnswerSave,
                     true, 2, 2 },
        AnswerCase { "NobodyToAsk", false, false, VKTProjectController::CloseAnswerSave, false, 1,
                     2 }),
    [](const ::testing::TestParamInfo<AnswerCase> &info) { return info.param.name; });

TEST_F(ProjectClosingTest, AForcedCloseDiscardsWithoutAsking)
{
    makeEdited();
    bool asked = false;
    controller->setCloseQuestion([&](const QString &) {
        asked = true;
        return VKTProjectController::CloseAnswerSave;
    });
    EXPECT_TRUE(controller->close(true));
    EXPECT_FALSE(asked);
    EXPECT_EQ(tagsInStore(persistentStorePath()), 1);
    EXPECT_EQ(proxy()->numberOfTagsValue(), 1U);
    // The recomputed record was autosaved into the library's working copy.
    EXPECT_FALSE(library->managedObjectContext()->hasChanges());
}

TEST_F(ProjectClosingTest, TheImmediateCloseKeepsTheWorkingCopyForTheNextOpening)
{
    makeEdited();
    controller->closeImmediately();
    EXPECT_TRUE(controller->isClosed());
    EXPECT_FALSE(controller->storeManager());
    EXPECT_TRUE(library->projectControllers().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(workingCopyStorePath()));

    const auto again = open();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isEdited());
    EXPECT_EQ(again->changeCount(), 1);
    EXPECT_EQ(tagsInContext(*again), 2);
    again->closeImmediately();
}

TEST_F(ProjectClosingTest, TheDeferredCloseRunsOnTheNextTurnAndOnlyOnce)
{
    controller->closeWithDeferredShutdown();
    EXPECT_FALSE(controller->isClosed());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return controller->isClosed(); }));
    EXPECT_FALSE(QFileInfo::exists(workingCopyPath()));
    controller->closeWithDeferredShutdown(); // after a close: nothing
    EXPECT_TRUE(controller->isClosed());
}

// A context someone still holds after the close (an area of a closed window that goes on a later
// turn) no longer refers to the undo manager, which goes with the controller: the context's
// destruction would use it.
TEST_F(ProjectClosingTest, EveryCloseLetsTheContextGoOfTheUndoManager)
{
    struct Case
    {
        const char *name;
        bool edited;
        std::function<void(VKTProjectController &)> close;
    };
    const Case cases[] = {
        { "unedited", false, [](VKTProjectController &c) { c.close(false); } },
        { "edited, forced", true, [](VKTProjectController &c) { c.close(true); } },
        { "immediate", true, [](VKTProjectController &c) { c.closeImmediately(); } },
    };
    for (const Case &c : cases) {
        if (!controller || controller->isClosed())
            controller = open();
        ASSERT_TRUE(controller) << c.name;
        if (c.edited)
            makeEdited();
        const std::shared_ptr<VKTManagedObjectContext> held = controller->managedObjectContext();
        ASSERT_TRUE(held->undoManager()) << c.name;
        c.close(*controller);
        EXPECT_TRUE(controller->isClosed()) << c.name;
        EXPECT_EQ(held->undoManager(), nullptr) << c.name;
    }
}

class NeverSavedProjectTest : public ::testing::Test, public ProjectControllerFixture
{
protected:
    // Only a working copy, as a crash before the first save leaves it.
    void writeOnlyAWorkingCopy()
    {
        auto manager = storeManager();
        ASSERT_TRUE(manager->startup());
        const auto context = manager->managedObjectContext();
        context->performAndWait([&] {
            auto *project = VKTProject::insertInManagedObjectContext(context.get());
            project->setName(u"Interviews"_s);
            project->setProjectProxyUUID(projectUUID());
        });
        ASSERT_TRUE(manager->autosave());
    }
};

TEST_F(NeverSavedProjectTest, DiscardingWithoutAPersistentCopyKeepsTheOnlyCopy)
{
    ASSERT_NO_FATAL_FAILURE(writeOnlyAWorkingCopy());
    const auto controller = open();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->isEdited());
    Error error;
    EXPECT_TRUE(controller->synchronizeLibraryAfterCloseWithError(&error))
        << error.debugDescription().toStdString();
    EXPECT_TRUE(controller->close(true));
    EXPECT_TRUE(controller->isClosed());
    EXPECT_TRUE(library->projectControllers().isEmpty());
    // The working copy is all there is of the project: it stays, and the next opening has it.
    EXPECT_TRUE(QFileInfo::exists(workingCopyStorePath()));
    const auto again = open();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isEdited());
    ASSERT_TRUE(again->project());
    EXPECT_EQ(again->project()->name(), u"Interviews"_s);
    again->closeImmediately();
}

TEST_F(NeverSavedProjectTest, TheDiscardOptionKeepsAWorkingCopyThatIsTheOnlyCopy)
{
    ASSERT_NO_FATAL_FAILURE(writeOnlyAWorkingCopy());
    // No saved state to start from: the working copy is opened, not deleted.
    const auto controller
        = open(VKTProjectControllerOptionHeadless | VKTProjectControllerOptionDiscardChanges);
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->project());
    EXPECT_EQ(controller->project()->name(), u"Interviews"_s);
    EXPECT_TRUE(controller->isEdited());
    controller->closeImmediately();
    EXPECT_TRUE(QFileInfo::exists(workingCopyStorePath()));
}

// The rewritten bundle of validation errors: "Close" closes an edited project at once, without
// the unsaved-changes question; "Cancel" leaves it open.
TEST_F(ProjectClosingTest, ValidationErrorsCloseTheProjectOnlyThroughClose)
{
    makeEdited();
    int questions = 0;
    controller->setCloseQuestion([&](const QString &) {
        ++questions;
        return VKTProjectController::CloseAnswerCancel;
    });
    const Error bundled
        = Error::multipleErrors({ Error::make(Platform::CocoaErrorDomain, 1570, u"a"_s),
                                  Error::make(Platform::CocoaErrorDomain, 1570, u"b"_s) });
    const Error rewritten = controller->willPresentError(bundled);
    ASSERT_TRUE(rewritten.recoveryAttempter());
    EXPECT_FALSE(rewritten.recoveryAttempter()->attemptRecovery(rewritten, 1));
    EXPECT_FALSE(controller->isClosed());
    EXPECT_TRUE(rewritten.recoveryAttempter()->attemptRecovery(rewritten, 0));
    EXPECT_TRUE(controller->isClosed());
    EXPECT_EQ(questions, 0);
}

} // namespace
