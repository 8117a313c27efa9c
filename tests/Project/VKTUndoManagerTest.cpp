// The project's undo manager: the timestamp stacks through steps made, undone, redone and
// registered during an undo, nested groups that record nothing; and the failsafe group, whose
// failed block leaves neither an undo nor a redo step (also when it throws or runs on another
// thread) while a succeeding one leaves one step, and the named grouping.

#include "Project/VKTUndoManager.h"

#include "Platform/Foundation/Assertions.h"
#include "Project/NSUndoManager+VKTAdditions.h"

#include "TestSupport/TavrelTest.h"

#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Counts only the calls that mute, so a test can tell muted and then restored (count 1, flag
// false) from never muted (count 0, flag false).
class RecordingHudHost : public VKTUndoHudHost
{
public:
    bool muteHud() const override { return muted; }
    void setMuteHud(bool value) override
    {
        muted = value;
        if (value)
            ++mutedTimes;
    }
    bool muted = false;
    int mutedTimes = 0;
};

// The integer value plays the model. Each change to it registers its own inverse, so value after
// an undo or redo shows exactly which steps were reverted.
class UndoTimestamps : public ::testing::Test
{
protected:
    // One top-level step that adds \a amount to value.
    void step(int amount)
    {
        // The explicit group makes whatever is registered inside one step. Called while a group is
        // already open, it only nests, which the nested group test relies on.
        undoManager.beginUndoGrouping();
        change(amount);
        undoManager.endUndoGrouping();
    }

    void change(int amount)
    {
        value += amount;
        // The inverse runs through change() again, so it registers its own counterpart. Undoing
        // step(2) calls change(-2), which registers change(2); as that happens during the undo, it
        // becomes the redo.
        undoManager.registerUndoWithTarget(this, [this, amount] { change(-amount); });
    }

    VKTUndoManager undoManager;
    int value = 0;
};

TEST_F(UndoTimestamps, NewManagerHasNone)
{
    EXPECT_EQ(undoManager.undoTimestamp(), 0.0);
    EXPECT_EQ(undoManager.redoTimestamp(), 0.0);
}

TEST_F(UndoTimestamps, StepsUndoAndRedoMoveOneStamp)
{
    step(1);
    step(2);
    EXPECT_EQ(undoManager.undoTimestampStack().size(), 2);
    EXPECT_GT(undoManager.undoTimestamp(), 0.0);

    undoManager.undo();
    // The two steps brought value to 3, and the undo took off the 2.
    EXPECT_EQ(value, 1);
    EXPECT_EQ(undoManager.undoTimestampStack().size(), 1);
    EXPECT_EQ(undoManager.redoTimestampStack().size(), 1)
        << "the undo registered its redo without emptying the redo stack";

    undoManager.redo();
    EXPECT_EQ(undoManager.undoTimestampStack().size(), 2);
    EXPECT_TRUE(undoManager.redoTimestampStack().isEmpty());

    // This undo puts a timestamp back on the redo stack, so that the new step has something to
    // clear.
    undoManager.undo();
    step(5);
    EXPECT_TRUE(undoManager.redoTimestampStack().isEmpty()) << "a new change ends every redo";
}

TEST_F(UndoTimestamps, NestedGroupRecordsNothingUntilTheTopCloses)
{
    undoManager.beginUndoGrouping();
    // The step opens level 2 and closes back to level 1, so no top-level group has ended yet.
    step(1);
    EXPECT_TRUE(undoManager.undoTimestampStack().isEmpty());
    undoManager.endUndoGrouping();
    EXPECT_EQ(undoManager.undoTimestampStack().size(), 1);
}

TEST_F(UndoTimestamps, RemovingAllActionsEmptiesBothAndPopOfEmptyIsHarmless)
{
    step(1);
    undoManager.undo();
    // After one step and its undo, only the redo stack holds a timestamp. The target must be the
    // one change() registers with, or nothing would match.
    undoManager.removeAllActionsWithTarget(this);
    EXPECT_TRUE(undoManager.undoTimestampStack().isEmpty());
    EXPECT_TRUE(undoManager.redoTimestampStack().isEmpty());
    // Both stacks are empty here. No expectation follows: the calls only have to return normally.
    undoManager.popUndoTimestamp();
    undoManager.popRedoTimestamp();
}

class FailsafeGroup : public UndoTimestamps
{
};

TEST_F(FailsafeGroup, FailedBlockLeavesNoUndoNoRedoAndMutesTheHud)
{
    // The earlier step gives the rollback something it must not touch: value goes from 1 to 11 and
    // back to 1, with one undo timestamp left.
    step(1);
    RecordingHudHost hud;
    VKTAdditions::performFailsafeBlock(
        undoManager,
        [&] {
            change(10);
            return false;
        },
        &hud);
    EXPECT_EQ(value, 1) << "rolled back";
    // The rollback runs change(-10), which registers a change(10) of its own. Kept as a redo, that
    // would let the user bring the failed change back.
    EXPECT_FALSE(undoManager.canRedo());
    EXPECT_EQ(undoManager.undoTimestampStack().size(), 1);
    EXPECT_TRUE(undoManager.redoTimestampStack().isEmpty());
    // One mute with the flag false again means that the host was muted for the rollback and then
    // released.
    EXPECT_EQ(hud.mutedTimes, 1);
    EXPECT_FALSE(hud.muted) << "restored";
    undoManager.undo();
    EXPECT_EQ(value, 0) << "the earlier step is still the last one";
}

TEST_F(FailsafeGroup, BlocksThatRegisterNothingLeaveNoTimestamp)
{
    step(1);
    // Both answers matter. After false there is nothing to roll back, and an undo made regardless
    // would revert the earlier step; after true, an empty group must not count as a step.
    for (const bool answer : { false, true })
        VKTAdditions::performFailsafeBlock(
            undoManager, [answer] { return answer; }, nullptr);
    EXPECT_EQ(undoManager.undoTimestampStack().size(), 1) << "no step, no timestamp";
    undoManager.undo();
    EXPECT_EQ(value, 0) << "the earlier step is still the last one";
    EXPECT_TRUE(undoManager.undoTimestampStack().isEmpty());
    EXPECT_EQ(undoManager.redoTimestampStack().size(), 1);

    change(2); // outside any group: a step of its own, with its timestamp
    EXPECT_EQ(undoManager.undoTimestampStack().size(), 1);
}

TEST_F(FailsafeGroup, SucceedingBlockLeavesOneNamedStep)
{
    // Set explicitly, so that the check after the block compares with a known value.
    undoManager.setGroupsByEvent(true);
    VKTAdditions::performFailsafeBlock(
        undoManager,
        [&] {
            change(3);
            change(4);
            return true;
        },
        nullptr);
    // The name is given after the block has closed its group, and still has to land on the step
    // just made.
    undoManager.setActionName(u"Rename"_s);
    EXPECT_TRUE(undoManager.groupsByEvent()) << "restored";
    EXPECT_EQ(undoManager.groupingLevel(), 0);
    EXPECT_EQ(undoManager.undoActionName(), u"Rename"_s);
    // A single undo takes back both changes, 3 + 4 = 7 down to 0, because they share one group.
    undoManager.undo();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(undoManager.canUndo()) << "exactly one step";
}

TEST_F(FailsafeGroup, BlockOnAnotherThreadTouchesTheManagerOnTheMainThread)
{
    // Atomic because the worker thread writes it while the main thread polls it.
    std::atomic_bool done { false };
    std::unique_ptr<QThread> thread(QThread::create([&] {
        VKTAdditions::performFailsafeBlock(
            undoManager, [] { return false; }, nullptr);
        done = true;
    }));
    thread->start();
    // Events have to be processed before wait(): the worker's call needs the main thread for the
    // undo manager, and a main thread blocked in wait() could not serve it.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return done.load(); }));
    // The flag is set just before the thread function returns, so the thread may still be running.
    // It must have finished before its QThread is destroyed.
    thread->wait();
    EXPECT_EQ(undoManager.groupingLevel(), 0);
}

TEST_F(FailsafeGroup, ThrowingBlockIsRolledBackAndTheExceptionGoesOn)
{
    // The lambda spells out its bool result, because a body that only throws would be deduced as
    // returning void.
    EXPECT_THROW(VKTAdditions::performFailsafeBlock(
                     undoManager,
                     [&]() -> bool {
                         change(7);
                         throw Platform::InternalInconsistency(u"broken"_s);
                     },
                     nullptr),
                 Platform::InternalInconsistency);
    // The change made before the throw, 0 to 7, is taken back although the block never gave an
    // answer.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(undoManager.groupingLevel(), 0);
    EXPECT_FALSE(undoManager.canUndo());
}

TEST_F(FailsafeGroup, NamedGroupingUndoesAFailedBlock)
{
    EXPECT_FALSE(VKTAdditions::addGroupingWithActionName(undoManager, u"Code"_s, [&] {
        change(2);
        return false;
    }));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(undoManager.canUndo());
    // The same change with the answer true is kept as a step, and the call passes the block's
    // answer on.
    EXPECT_TRUE(VKTAdditions::addGroupingWithActionName(undoManager, u"Code"_s, [&] {
        change(2);
        return true;
    }));
    EXPECT_EQ(undoManager.undoActionName(), u"Code"_s);

    // The block opens a group and leaves it open. With the group of the call itself that makes
    // level 2, the number in the reason.
    EXPECT_EQ(TavrelTest::reasonOf([&] {
                  VKTAdditions::addGroupingWithActionName(undoManager, QString(), [&] {
                      undoManager.beginUndoGrouping();
                      return true;
                  });
              }),
              u"Unexpected grouping level: 2"_s);
    EXPECT_EQ(undoManager.groupingLevel(), 0) << "closed before the assertion";
}

TEST_F(FailsafeGroup, ThrowingBlocksLeaveNoGroupOpen)
{
    // This step must survive the rollback below: value goes 1, 6 and back to 1.
    step(1);
    EXPECT_THROW(VKTAdditions::addGroupingWithActionName(undoManager, u"Code"_s,
                                                         [&]() -> bool {
                                                             change(5);
                                                             throw Platform::InternalInconsistency(
                                                                 u"broken"_s);
                                                         }),
                 Platform::InternalInconsistency);
    EXPECT_EQ(undoManager.groupingLevel(), 0);
    EXPECT_EQ(value, 1) << "undone like a failed block";
    EXPECT_FALSE(undoManager.canRedo());

    // Two groups are open when this block throws, its own and the one around it, and both must be
    // closed on the way out. Unlike the failed named group above, the change made inside is kept.
    EXPECT_THROW(VKTAdditions::performBlockInSafeUndoGroup(
                     undoManager,
                     [&] {
                         undoManager.beginUndoGrouping();
                         change(2);
                         throw Platform::InternalInconsistency(u"broken"_s);
                     }),
                 Platform::InternalInconsistency);
    EXPECT_EQ(undoManager.groupingLevel(), 0);

    // Later steps are top-level steps of their own again.
    step(4);
    undoManager.undo();
    // 1 from the first step plus 2 kept from the throwing block is 3. The step of 4 makes 7, and
    // its undo returns to 3. Had a group stayed open, the step would have been nested in it.
    EXPECT_EQ(value, 3);
}

TEST_F(FailsafeGroup, SafeGroupClosesWhatTheBlockLeftOpen)
{
    // Here the block returns normally with its group still open. Closing that group keeps the
    // change as an undoable step.
    VKTAdditions::performBlockInSafeUndoGroup(undoManager, [&] {
        undoManager.beginUndoGrouping();
        change(1);
    });
    EXPECT_EQ(undoManager.groupingLevel(), 0);
    EXPECT_TRUE(undoManager.canUndo());
}

} // namespace
