// Child-context work on a real project store, with the parent context with and without an undo
// manager: work that changes nothing, work that inserts and changes objects, work that fails
// after making changes (nothing reaches the parent, nothing stays in the undo history), an
// exception of the work, the caller's progress monitor current during the work, and the
// missing work.

#include "Library/NSManagedObjectContext+VKTAdditions.h"

#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Drives VKTAdditions::performBlockInChildContext from a parent context that holds one saved memo,
// and every test runs once for each value of the bool parameter. The fixture builds the store, the
// parent and the memo. A test then passes in a block that edits the child context, mostly through
// changeInChild, and compares the parent, the memo and the undo history afterwards. Without an
// undo manager on the parent, the undoManager member is attached to nothing, so the checks that it
// is empty hold by themselves in that run.
class ChildContextWork : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::Error error;
        ASSERT_TRUE(coordinator->addPersistentStore(
            Platform::SQLiteStoreType, folder.filePath(u"Project.sqlite"_s), {}, &error))
            << error.debugDescription().toStdString();
        parent = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        parent->setPersistentStoreCoordinator(coordinator);
        existing = VKTMemo::insertInManagedObjectContext(parent.get());
        existing->setName(u"Existing"_s);
        // Saving leaves the parent without changes and puts exactly one memo in the store. The
        // later checks of hasChanges and the counts of 1 and 2 start from this state.
        ASSERT_TRUE(parent->save(&error)) << error.debugDescription().toStdString();
        // Attached only after the save, so that inserting and naming the first memo is not in the
        // history. Otherwise canUndo could be true before a test has done anything.
        if (withUndoManager())
            parent->setUndoManager(&undoManager);
    }

    // undoManager is declared after parent and so is destroyed before it. Detaching it here keeps
    // the parent from holding a pointer to a destroyed manager.
    void TearDown() override { parent->setUndoManager(nullptr); }

    bool withUndoManager() const { return GetParam(); }

    // Counts what the parent sees, unsaved inserts included, which is why it can differ from the
    // count of a fresh context over the same store.
    qint64 memoCount() const
    {
        return Platform::ObjectStoreConvenience::countOf(*parent, VKTMemo::entityName());
    }

    // Inserts a memo and renames the existing one in the child.
    bool changeInChild(Platform::ManagedObjectContext &child)
    {
        VKTMemo *memo = VKTMemo::insertInManagedObjectContext(&child);
        memo->setName(u"New"_s);
        // The existing memo belongs to the parent, so the child needs its own object for it. The
        // lookup returns a more general type; a null result of the cast ends the work with false.
        auto *inChild
            = dynamic_cast<VKTMemo *>(Platform::ObjectStoreConvenience::inContext(existing, child));
        if (!inChild)
            return false;
        inChild->setName(u"Renamed"_s);
        return true;
    }

    // Members are destroyed in reverse order, so the folder with the store file is removed after
    // the fixture has let go of the contexts and the coordinator.
    QTemporaryDir folder;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> parent;
    Platform::UndoManager undoManager;
    VKTMemo *existing = nullptr;
};

TEST_P(ChildContextWork, NoChangesSavesNothing)
{
    bool ran = false;
    Platform::Error error;
    EXPECT_TRUE(VKTAdditions::performBlockInChildContext(
        parent,
        [&](Platform::ManagedObjectContext &child, Platform::Error *) {
            ran = true;
            EXPECT_EQ(child.parentContext(), parent.get());
            EXPECT_EQ(child.undoManager(), nullptr);
            return true;
        },
        &error));
    // Without the flag, a call that returned true and skipped the block would pass as well.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(error.isNull());
    EXPECT_FALSE(parent->hasChanges());
    EXPECT_FALSE(undoManager.canUndo());
}

TEST_P(ChildContextWork, ChangesReachParentUnsaved)
{
    Platform::Error error;
    ASSERT_TRUE(VKTAdditions::performBlockInChildContext(
        parent,
        [&](Platform::ManagedObjectContext &child, Platform::Error *) {
            return changeInChild(child);
        },
        &error))
        << error.debugDescription().toStdString();
    EXPECT_TRUE(parent->hasChanges());
    EXPECT_EQ(memoCount(), 2);
    EXPECT_EQ(existing->name(), u"Renamed"_s);
    const QList<Platform::ManagedObject *> inserted = parent->insertedObjects();
    ASSERT_EQ(inserted.size(), 1);
    // The new memo already has its permanent ID in the parent, although the parent has not been
    // saved.
    EXPECT_FALSE(inserted.first()->objectID().isTemporaryID());
    // One undoable step exists exactly when a manager is attached, and level 0 shows that no undo
    // group was left open.
    EXPECT_EQ(undoManager.canUndo(), withUndoManager());
    EXPECT_EQ(undoManager.groupingLevel(), 0);
    // The parent itself was not saved: a fresh context over the store sees the old state.
    auto fresh
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    fresh->setPersistentStoreCoordinator(coordinator);
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*fresh, VKTMemo::entityName()), 1);
}

TEST_P(ChildContextWork, FailedWorkLeavesNoTrace)
{
    Platform::Error error;
    EXPECT_FALSE(VKTAdditions::performBlockInChildContext(
        parent,
        [&](Platform::ManagedObjectContext &child, Platform::Error *workError) {
            changeInChild(child);
            // Makes the child process its edits before the work fails, so the failure comes after
            // registered changes and not just pending ones.
            child.processPendingChanges();
            Platform::setError(workError, Platform::Error(u"TestDomain"_s, 7));
            return false;
        },
        &error));
    EXPECT_EQ(error.domain(), u"TestDomain"_s);
    EXPECT_EQ(error.code(), 7);
    EXPECT_FALSE(parent->hasChanges());
    EXPECT_EQ(memoCount(), 1);
    EXPECT_EQ(existing->name(), u"Existing"_s);
    EXPECT_FALSE(undoManager.canUndo());
    EXPECT_FALSE(undoManager.canRedo());
    EXPECT_EQ(undoManager.groupingLevel(), 0);
}

TEST_P(ChildContextWork, ExceptionPassesThroughWithoutChanges)
{
    // The return type of the block is written out because its body only throws; it would otherwise
    // be deduced as void, which does not fit a block that must yield bool.
    EXPECT_THROW(VKTAdditions::performBlockInChildContext(
                     parent,
                     [&](Platform::ManagedObjectContext &child, Platform::Error *) -> bool {
                         changeInChild(child);
                         throw std::runtime_error("work failed");
                     }),
                 std::runtime_error);
    EXPECT_FALSE(parent->hasChanges());
    EXPECT_EQ(undoManager.groupingLevel(), 0);
    EXPECT_FALSE(undoManager.canUndo());
}

TEST_P(ChildContextWork, CallersProgressMonitorIsCurrent)
{
    // Returns the monitor that is current inside the block, or null if there is none. The current
    // monitor is asked for only after hasCurrentProgressMonitor has said yes.
    auto run = [&] {
        VKTProgressMonitor *seen = nullptr;
        bool hadMonitor = true;
        EXPECT_TRUE(VKTAdditions::performBlockInChildContext(
            parent, [&](Platform::ManagedObjectContext &, Platform::Error *) {
                hadMonitor = VKTProgressMonitor::hasCurrentProgressMonitor();
                if (hadMonitor)
                    seen = VKTProgressMonitor::currentProgressMonitor();
                return true;
            }));
        return hadMonitor ? seen : nullptr;
    };
    EXPECT_EQ(run(), nullptr);
    VKTProgressMonitor monitor;
    VKTProgressMonitor *inside = nullptr;
    monitor.performBlock([&] { inside = run(); });
    // Compares addresses: the block sees the caller's own monitor, not another one put in its
    // place.
    EXPECT_EQ(inside, &monitor);
}

TEST_P(ChildContextWork, WorkIsRequired)
{
    // The empty braces stand for a block that was not given. The call is refused with an assertion
    // whose reason names the parameter.
    EXPECT_EQ(TavrelTest::reasonOf([&] { VKTAdditions::performBlockInChildContext(parent, {}); }),
              u"Invalid parameter not satisfying: block"_s);
}

INSTANTIATE_TEST_SUITE_P(Parents, ChildContextWork, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "WithUndoManager" : "WithoutUndoManager";
                         });

} // namespace
