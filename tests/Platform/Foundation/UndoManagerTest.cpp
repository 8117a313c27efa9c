// Undo manager: the cases follow the places where an undo stack goes wrong in practice. A small
// model whose setter registers its own inverse (so every undo registers the redo and back)
// checks symmetry over flat, nested and interleaved groups, including the order the actions run
// in; undoNestedGroup is checked at the top level and inside an open group, and the failed-work
// path (undo without a redo step) at both levels, also when the work changed nothing, where
// undoing "the last group" would otherwise undo the user's previous step. Tables cover counted
// disabling, where action names land, and the exact order of the notifications.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"

#include <QStringList>

#include <thread>

using namespace Platform;

namespace {

// A value whose setter registers the inverse change, as model setters do.
struct UndoModel
{
    explicit UndoModel(UndoManager &manager)
        : undo(manager)
    { }

    void set(int newValue)
    {
        // The old value is read before the change and becomes the inverse. From 0, set(1)
        // registers set(0); undo runs set(0), which in turn registers set(1), and because that
        // happens during undo it becomes the redo step.
        const int old = value;
        // The action holds a bare pointer to the model, so the model must still exist whenever the
        // action runs. The same pointer is the target by which removeAllActionsWithTarget() finds
        // it.
        undo.registerUndoWithTarget(this, [this, old] { set(old); });
        value = newValue;
        history.append(newValue);
    }

    UndoManager &undo;
    int value = 0;
    QList<int> history;
};

class UndoFixture : public ::testing::Test
{
protected:
    // Declared before the models because they keep a reference to it: members are built in this
    // order and destroyed in reverse, so the manager outlives both.
    UndoManager manager;
    UndoModel model { manager };
    UndoModel other { manager };

    // Makes one complete top-level group. The name is set after closing and so goes to the step
    // just made. With registration disabled the group stays empty and no step comes of it, which
    // UndoDisable relies on.
    void step(int value, const QString &name = {})
    {
        manager.beginUndoGrouping();
        model.set(value);
        manager.endUndoGrouping();
        if (!name.isEmpty())
            manager.setActionName(name);
    }
};

// --- symmetry ---

struct SymmetryCase
{
    const char *name;
    // Starts from value 0 with no group open. It must close every group it opens and leave a
    // single step, since the test expects one undo to bring back 0.
    std::function<void(UndoManager &, UndoModel &)> build;
    QList<int> undoHistory; // values the setter receives during one undo
};

class UndoSymmetry : public UndoFixture, public ::testing::WithParamInterface<SymmetryCase>
{
};

TEST_P(UndoSymmetry, UndoRestoresAndRedoReplaysInOrder)
{
    GetParam().build(manager, model);
    ASSERT_EQ(manager.groupingLevel(), 0);
    const int built = model.value;
    // What the setter received while building, for example 1, 2, 3. Undo runs the inverses last to
    // first and gives 2, 1, 0; those calls register in that order, so redo, again last to first,
    // gives 1, 2, 3.
    const QList<int> forward = model.history;

    model.history.clear();
    manager.undo();
    EXPECT_EQ(model.value, 0);
    EXPECT_EQ(model.history, GetParam().undoHistory);
    EXPECT_FALSE(manager.canUndo());
    EXPECT_TRUE(manager.canRedo());

    model.history.clear();
    manager.redo();
    EXPECT_EQ(model.value, built);
    EXPECT_EQ(model.history, forward) << "redo replays the changes in their original order";
    EXPECT_FALSE(manager.canRedo());

    // The second undo runs actions that were registered during the redo, not the ones from build,
    // so it shows that they are as complete as the first set.
    model.history.clear();
    manager.undo();
    EXPECT_EQ(model.value, 0);
    EXPECT_EQ(model.history, GetParam().undoHistory) << "and the second undo is the same";
}

// The interleaved case has actions before, inside and after nested groups, three levels deep.
// Undoing 1 to 5 as 4, 3, 2, 1, 0 works only if a nested group keeps its place among the actions
// of its parent. An empty nested group must not disturb the order.
INSTANTIATE_TEST_SUITE_P(Cases, UndoSymmetry,
                         ::testing::Values(SymmetryCase { "OneAction",
                                                          [](UndoManager &u, UndoModel &m) {
                                                              u.beginUndoGrouping();
                                                              m.set(1);
                                                              u.endUndoGrouping();
                                                          },
                                                          { 0 } },
                                           SymmetryCase { "SeveralActions",
                                                          [](UndoManager &u, UndoModel &m) {
                                                              u.beginUndoGrouping();
                                                              m.set(1);
                                                              m.set(2);
                                                              m.set(3);
                                                              u.endUndoGrouping();
                                                          },
                                                          { 2, 1, 0 } },
                                           SymmetryCase { "NestedGroupsInterleaved",
                                                          [](UndoManager &u, UndoModel &m) {
                                                              u.beginUndoGrouping();
                                                              m.set(1);
                                                              u.beginUndoGrouping();
                                                              m.set(2);
                                                              u.beginUndoGrouping();
                                                              m.set(3);
                                                              u.endUndoGrouping();
                                                              m.set(4);
                                                              u.endUndoGrouping();
                                                              m.set(5);
                                                              u.endUndoGrouping();
                                                          },
                                                          { 4, 3, 2, 1, 0 } },
                                           SymmetryCase { "EmptyNestedGroupInside",
                                                          [](UndoManager &u, UndoModel &m) {
                                                              u.beginUndoGrouping();
                                                              m.set(1);
                                                              u.beginUndoGrouping();
                                                              u.endUndoGrouping();
                                                              m.set(2);
                                                              u.endUndoGrouping();
                                                          },
                                                          { 1, 0 } }),
                         [](const auto &info) { return std::string(info.param.name); });

// Two undos leave 2 and 3 to be redone. Redoing 2 registers an action like any other change, but
// unlike the new change in NewChangeClearsRedo it must not throw away the step for 3.
TEST_F(UndoFixture, StepsUndoOneAtATime)
{
    step(1);
    step(2);
    step(3);
    manager.undo();
    EXPECT_EQ(model.value, 2);
    manager.undo();
    EXPECT_EQ(model.value, 1);
    manager.redo();
    EXPECT_EQ(model.value, 2);
    EXPECT_TRUE(manager.canRedo()) << "registering during redo keeps the rest of the redo stack";
    manager.redo();
    EXPECT_EQ(model.value, 3);
    EXPECT_FALSE(manager.canRedo());
}

TEST_F(UndoFixture, NewChangeClearsRedo)
{
    step(1);
    step(2);
    manager.undo();
    ASSERT_TRUE(manager.canRedo());
    // This change starts from 1, the value left by the undo, so undoing it leads back to 1, and
    // the step that led to 2 is gone for good.
    step(7);
    EXPECT_FALSE(manager.canRedo());
    manager.undo();
    EXPECT_EQ(model.value, 1);
}

TEST_F(UndoFixture, UndoClosesTheOpenTopLevelGroup)
{
    manager.beginUndoGrouping();
    model.set(1);
    // An open group with an action in it already counts as something to undo, because undo()
    // closes a single open top-level group before it runs.
    EXPECT_TRUE(manager.canUndo());
    manager.undo();
    EXPECT_EQ(manager.groupingLevel(), 0);
    EXPECT_EQ(model.value, 0);
}

// An editor that watches the checkpoint saves its pending edit and closes the edit's group when
// undo or redo closes the open group: the call finds nothing left to close, and the closed edit
// is the step undo takes back (redo puts it back).
TEST_F(UndoFixture, UndoAndRedoAfterAnObserverClosedTheOpenGroup)
{
    step(1);
    manager.beginUndoGrouping(); // the edit's group
    model.set(2);
    bool saving = false;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const auto token = center.addObserver(
        NSUndoManagerCheckpointNotification, &manager,
        [&](const Notification &) {
            // Closing the group posts a checkpoint of its own and would call this observer again
            // in the middle of the save; the flag stops that. The level check limits the save to
            // the time when the edit's group is the only one open.
            if (saving || manager.groupingLevel() != 1)
                return;
            saving = true;
            model.set(3); // the save joins the edit
            // This brings the level to 0 while undo() is still posting its checkpoint. undo()
            // therefore has to look at the level again afterwards, or it would try to close a
            // group that no longer exists.
            manager.endUndoGrouping();
            saving = false;
        },
        QStringLiteral("test"));
    manager.undo();
    // Removed before the redo and the later undos so that they run undisturbed, and because the
    // lambda refers to locals of this test.
    center.removeObserver(token);
    EXPECT_EQ(manager.groupingLevel(), 0);
    EXPECT_EQ(model.value, 1) << "the edit and its save are one step";
    manager.redo();
    EXPECT_EQ(model.value, 3);
    // The first of these takes back the edit with its save, 3 to 1, and the second takes back
    // step(1), 1 to 0.
    manager.undo();
    manager.undo();
    EXPECT_EQ(model.value, 0);
}

// undo() closes the empty group, which is dropped and leaves no step behind. If it were kept, this
// undo would be spent on it and the value would stay at 1.
TEST_F(UndoFixture, UndoAfterAnEmptyOpenGroupUndoesThePreviousStep)
{
    step(1);
    manager.beginUndoGrouping(); // an editor opens its group and nothing changes
    manager.undo();
    EXPECT_EQ(model.value, 0);
}

// Observers of a closing group learn whether it was dropped: an empty top-level group is, a
// step is not.
TEST_F(UndoFixture, ADroppedTopLevelGroupIsTold)
{
    std::vector<bool> dropped;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSUndoManagerDidCloseUndoGroupNotification, &manager,
        [&](const Platform::Notification &) {
            // The answer is read inside the observer, so it has to be settled before the did-close
            // notice is posted. The empty pair of calls below gives true and step(1) gives false.
            dropped.push_back(manager.lastTopLevelGroupWasDropped());
        });
    manager.beginUndoGrouping();
    manager.endUndoGrouping();
    step(1);
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(dropped, (std::vector<bool> { true, false }));
}

// Only one open group can be closed on the caller's behalf. The refusal must come before anything
// is changed: both groups are still there to be closed below, and the model keeps its value.
TEST_F(UndoFixture, UndoWithTwoOpenGroupsIsRefused)
{
    manager.beginUndoGrouping();
    manager.beginUndoGrouping();
    model.set(1);
    EXPECT_THROW(manager.undo(), InternalInconsistency);
    EXPECT_THROW(manager.redo(), InternalInconsistency);
    manager.endUndoGrouping();
    manager.endUndoGrouping();
    EXPECT_EQ(model.value, 1);
}

TEST_F(UndoFixture, SelfRegisteringActionRunsOnEveryUndoAndRedo)
{
    int runs = 0;
    // Declared first and captured by reference, so that the body can register the very function it
    // belongs to. Every run leaves an action for the opposite direction, so undo, redo and undo
    // make three runs and the last action ends up on the redo side.
    std::function<void()> block;
    block = [&] {
        ++runs;
        manager.registerUndoWithTarget(&manager, block);
    };
    manager.beginUndoGrouping();
    manager.registerUndoWithTarget(&manager, block);
    manager.endUndoGrouping();
    manager.undo();
    manager.redo();
    manager.undo();
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(manager.canRedo());
    EXPECT_FALSE(manager.canUndo());
}

// With no group open, each set() gets a group that is opened and closed around its one action. Two
// calls are therefore two steps, undone separately from 2 to 1 to 0.
TEST_F(UndoFixture, RegistrationOutsideAGroupGetsAGroupOfItsOwn)
{
    model.set(1);
    model.set(2);
    EXPECT_EQ(manager.groupingLevel(), 0);
    manager.undo();
    EXPECT_EQ(model.value, 1);
    manager.undo();
    EXPECT_EQ(model.value, 0);
}

// --- undoNestedGroup and undo without a redo step ---

TEST_F(UndoFixture, UndoNestedGroupInsideAnOpenGroup)
{
    manager.beginUndoGrouping();
    model.set(1);
    manager.beginUndoGrouping();
    model.set(2);
    manager.endUndoGrouping();
    // Takes back the group closed last inside the open one: the value goes from 2 to 1 while the
    // outer group stays open and keeps the action of set(1).
    manager.undoNestedGroup();
    EXPECT_EQ(model.value, 1) << "only the nested group is undone";
    EXPECT_EQ(manager.groupingLevel(), 1);
    model.set(3); // the open group goes on receiving actions
    EXPECT_THROW(manager.undoNestedGroup(), InternalInconsistency)
        << "the open group's last entry is an action";
    manager.endUndoGrouping();
    // Working backwards through the outer group, the action of set(3) restores 1 and that of
    // set(1) restores 0.
    manager.undo();
    EXPECT_EQ(model.value, 0);
}

struct FailsafeCase
{
    const char *name;
    int startLevel; // groups already open when the work starts
    bool workChanges;
};

class UndoWithoutRedo : public UndoFixture, public ::testing::WithParamInterface<FailsafeCase>
{
};

// The failed-work path: open two groups, do the work, close back to the starting level, and
// undo the nested group with registration disabled.
TEST_P(UndoWithoutRedo, LeavesEverythingAsBefore)
{
    const FailsafeCase &c = GetParam();
    step(1, QStringLiteral("Earlier"));
    for (int i = 0; i < c.startLevel; ++i)
        manager.beginUndoGrouping();
    other.set(5); // a change of the enclosing group, if any; a step of its own otherwise
    // Taken after the change to other, so it is 0 or 1 according to the case, and it is the level
    // to which the work below has to return.
    const int level = manager.groupingLevel();

    manager.beginUndoGrouping();
    manager.beginUndoGrouping();
    if (c.workChanges) {
        model.set(2);
        model.set(3);
    }
    while (manager.groupingLevel() > level)
        manager.endUndoGrouping();
    // With registration off, the setters run by this undo register nothing. Otherwise the failed
    // work would come back as a redo step, which the canRedo() check below rules out.
    manager.disableUndoRegistration();
    // When the work changed nothing, both of its groups were empty, and the entry before them is
    // the change to other. The call must then do nothing instead of falling back on that entry, so
    // other has to stay at 5.
    manager.undoNestedGroup();
    manager.enableUndoRegistration();

    EXPECT_EQ(model.value, 1);
    EXPECT_EQ(other.value, 5) << "the failed work must not undo anything else";
    EXPECT_FALSE(manager.canRedo());
    EXPECT_EQ(manager.groupingLevel(), level);
    // With a starting level of 1, this closes the enclosing group and makes the change to other a
    // step; with 0 it was one already. Either way the next undo takes back other and the one after
    // that takes back "Earlier".
    while (manager.groupingLevel() > 0)
        manager.endUndoGrouping();
    manager.undo();
    EXPECT_EQ(other.value, 0);
    EXPECT_EQ(model.value, 1);
    EXPECT_EQ(manager.undoActionName(), u"Earlier");
    manager.undo();
    EXPECT_EQ(model.value, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoWithoutRedo,
                         ::testing::Values(FailsafeCase { "TopLevelWithChanges", 0, true },
                                           FailsafeCase { "TopLevelWithoutChanges", 0, false },
                                           FailsafeCase { "NestedWithChanges", 1, true },
                                           FailsafeCase { "NestedWithoutChanges", 1, false }),
                         [](const auto &info) { return std::string(info.param.name); });

// --- registration switch ---

struct DisableCase
{
    const char *name;
    int disables;
    int enables;
    bool registered;
};

class UndoDisable : public UndoFixture, public ::testing::WithParamInterface<DisableCase>
{
};

// The switch is a count, not a flag: after two disables and one enable, registration is still off.
// The step made then has no action in it and is dropped, so canUndo() follows the same value as
// the switch.
TEST_P(UndoDisable, RegistrationFollowsTheCount)
{
    const DisableCase &c = GetParam();
    for (int i = 0; i < c.disables; ++i)
        manager.disableUndoRegistration();
    for (int i = 0; i < c.enables; ++i)
        manager.enableUndoRegistration();
    EXPECT_EQ(manager.isUndoRegistrationEnabled(), c.registered);
    step(1);
    EXPECT_EQ(manager.canUndo(), c.registered);
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoDisable,
                         ::testing::Values(DisableCase { "Never", 0, 0, true },
                                           DisableCase { "Once", 1, 0, false },
                                           DisableCase { "OnceAndBack", 1, 1, true },
                                           DisableCase { "TwiceOnceBack", 2, 1, false },
                                           DisableCase { "TwiceAndBack", 2, 2, true }),
                         [](const auto &info) { return std::string(info.param.name); });

// An enable without a matching disable is refused. If the count could fall to -1, the next disable
// would only bring it back to 0 and leave registration on.
TEST_F(UndoFixture, EnableWithoutDisableIsRefused)
{
    EXPECT_THROW(manager.enableUndoRegistration(), InternalInconsistency);
    EXPECT_TRUE(manager.isUndoRegistrationEnabled());
}

// --- action names ---

struct NameCase
{
    const char *name;
    std::function<void(UndoManager &, UndoModel &)> build;
    const char *undoName;
};

class UndoActionName : public UndoFixture, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(UndoActionName, LandsOnTheRightGroup)
{
    step(1, QStringLiteral("Earlier"));
    GetParam().build(manager, model);
    // Some cases leave their top-level group open, for instance SetWhileOpen, and the step exists
    // only once that group is closed. The named step "Earlier" lies below, so a name that went to
    // the wrong place shows up in the check.
    while (manager.groupingLevel() > 0)
        manager.endUndoGrouping();
    EXPECT_EQ(manager.undoActionName(), QString::fromUtf8(GetParam().undoName));
}

auto named(const char *text)
{
    return QString::fromUtf8(text);
}

// A name belongs to the whole top-level step, even when it is set inside a nested group, and the
// last one set wins. AfterEmptyGroupKeepsTheEarlierName protects the step before: the empty group
// is dropped, so the name meant for it has to be dropped too and must not rename "Earlier".
INSTANTIATE_TEST_SUITE_P(Cases, UndoActionName,
                         ::testing::Values(NameCase { "SetWhileOpen",
                                                      [](UndoManager &u, UndoModel &m) {
                                                          u.beginUndoGrouping();
                                                          u.setActionName(named("Rename"));
                                                          m.set(2);
                                                      },
                                                      "Rename" },
                                           NameCase { "SetAfterClose",
                                                      [](UndoManager &u, UndoModel &m) {
                                                          u.beginUndoGrouping();
                                                          m.set(2);
                                                          u.endUndoGrouping();
                                                          u.setActionName(named("Rename"));
                                                      },
                                                      "Rename" },
                                           NameCase { "SetInNestedNamesTheTopLevel",
                                                      [](UndoManager &u, UndoModel &m) {
                                                          u.beginUndoGrouping();
                                                          m.set(2);
                                                          u.beginUndoGrouping();
                                                          m.set(3);
                                                          u.setActionName(named("Inner"));
                                                          u.endUndoGrouping();
                                                      },
                                                      "Inner" },
                                           NameCase { "LaterNameWins",
                                                      [](UndoManager &u, UndoModel &m) {
                                                          u.beginUndoGrouping();
                                                          u.setActionName(named("First"));
                                                          m.set(2);
                                                          u.endUndoGrouping();
                                                          u.setActionName(named("Second"));
                                                      },
                                                      "Second" },
                                           NameCase { "AfterEmptyGroupKeepsTheEarlierName",
                                                      [](UndoManager &u, UndoModel &) {
                                                          u.beginUndoGrouping();
                                                          u.endUndoGrouping();
                                                          u.setActionName(
                                                              named("Nothing happened"));
                                                      },
                                                      "Earlier" }),
                         [](const auto &info) { return std::string(info.param.name); });

// A step takes its name along when it moves between the stacks: after one undo "Recolor" is on the
// redo side and "Rename" is the next to undo. A title without a name is the bare verb, with no
// space after it.
TEST_F(UndoFixture, NamesFollowStepsBetweenStacksAndTitles)
{
    EXPECT_EQ(manager.undoMenuItemTitle(), u"Undo");
    EXPECT_EQ(manager.redoMenuItemTitle(), u"Redo");
    step(1, QStringLiteral("Rename"));
    step(2, QStringLiteral("Recolor"));
    EXPECT_EQ(manager.undoMenuItemTitle(), u"Undo Recolor");
    manager.undo();
    EXPECT_EQ(manager.undoActionName(), u"Rename");
    EXPECT_EQ(manager.redoActionName(), u"Recolor");
    EXPECT_EQ(manager.redoMenuItemTitle(), u"Redo Recolor");
    manager.redo();
    EXPECT_EQ(manager.undoActionName(), u"Recolor");
    EXPECT_EQ(manager.redoActionName(), QString());
    EXPECT_EQ(UndoManager::undoMenuTitleForUndoActionName(QString()), u"Undo");
}

// Observers of the will-undo and will-redo notices name the step about to run (the undo
// notice "Undo: <name>" reads it there).
TEST_F(UndoFixture, WillUndoAndWillRedoObserversReadTheStepsName)
{
    step(1, QStringLiteral("Rename"));
    step(2, QStringLiteral("Recolor"));
    QStringList read;
    // The notice is posted before the step leaves its stack. If it came later, undoActionName()
    // would already answer "Rename", the step below.
    const auto willUndo = NotificationCenter::defaultCenter().addObserver(
        NSUndoManagerWillUndoChangeNotification, &manager,
        [&](const Notification &) { read << QStringLiteral("undo ") + manager.undoActionName(); });
    const auto willRedo = NotificationCenter::defaultCenter().addObserver(
        NSUndoManagerWillRedoChangeNotification, &manager,
        [&](const Notification &) { read << QStringLiteral("redo ") + manager.redoActionName(); });
    manager.undo();
    manager.redo();
    NotificationCenter::defaultCenter().removeObserver(willUndo);
    NotificationCenter::defaultCenter().removeObserver(willRedo);
    EXPECT_EQ(read,
              QStringList({ QStringLiteral("undo Recolor"), QStringLiteral("redo Recolor") }));
}

// During an undo, setActionName() names the group that collects the redo actions, so the redo step
// is called "Restore" although the undone step was "Change". The call to model.set(0) registers
// the action that makes it a redo step at all.
TEST_F(UndoFixture, NameSetDuringUndoNamesTheRedoStep)
{
    manager.beginUndoGrouping();
    manager.registerUndoWithTarget(&model, [this] {
        manager.setActionName(QStringLiteral("Restore"));
        model.set(0);
    });
    manager.endUndoGrouping();
    manager.setActionName(QStringLiteral("Change"));
    manager.undo();
    EXPECT_EQ(manager.redoActionName(), u"Restore");
}

// --- removal and limits ---

TEST_F(UndoFixture, RemovingATargetKeepsTheOthers)
{
    // The first step holds an action of each model and the second only one of other. Removing
    // other leaves the second step empty, so it disappears, while the first keeps its action for
    // model. One undo then resets model, and other stays at 2.
    manager.beginUndoGrouping();
    model.set(1);
    other.set(1);
    manager.endUndoGrouping();
    manager.beginUndoGrouping();
    other.set(2);
    manager.endUndoGrouping();
    manager.removeAllActionsWithTarget(&other);
    ASSERT_TRUE(manager.canUndo());
    manager.undo();
    EXPECT_EQ(model.value, 0);
    EXPECT_EQ(other.value, 2);
    EXPECT_FALSE(manager.canUndo()) << "the step holding only the removed target is gone";
}

// Before the removal there is a step on each stack, registration is disabled and a group is open.
// Both stacks and the disabling are reset, but the group stays open so that the caller's own
// endUndoGrouping() still has something to close. The model stands at 1 by then, so undoing set(5)
// leads back to 1.
TEST_F(UndoFixture, RemoveAllActionsEmptiesAndReenables)
{
    step(1);
    step(2);
    manager.undo();
    manager.disableUndoRegistration();
    manager.beginUndoGrouping();
    manager.removeAllActions();
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
    EXPECT_TRUE(manager.isUndoRegistrationEnabled());
    EXPECT_EQ(manager.groupingLevel(), 1) << "open groups stay balanced";
    model.set(5);
    manager.endUndoGrouping();
    manager.undo();
    EXPECT_EQ(model.value, 1);
}

// With a limit of two, the third step pushes out the first. The undos go from 3 to 2 to 1 and end
// there; 0 can no longer be reached.
TEST_F(UndoFixture, LevelsOfUndoDropTheOldestSteps)
{
    manager.setLevelsOfUndo(2);
    step(1);
    step(2);
    step(3);
    manager.undo();
    manager.undo();
    EXPECT_EQ(model.value, 1);
    EXPECT_FALSE(manager.canUndo());
}

TEST_F(UndoFixture, OtherThreadsAreRefused)
{
    bool refused = false;
    std::thread worker([&] {
        // The exception has to be caught inside the worker, because one that leaves a thread's
        // function ends the whole program. refused is a plain bool, which is fine since it is read
        // only after the join.
        try {
            manager.beginUndoGrouping();
        } catch (const InternalInconsistency &e) {
            refused = e.reason() == u"Method should only be executed on the main thread";
        }
    });
    worker.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(manager.groupingLevel(), 0);
}

// --- notifications ---

struct NotificationCase
{
    const char *name;
    std::function<void(UndoManager &, UndoModel &)> prepare;
    // Only the notices posted while this runs are compared; those caused by prepare are ignored.
    std::function<void(UndoManager &)> act;
    const char *expected; // short names with the grouping level when posted
};

class UndoNotifications : public UndoFixture, public ::testing::WithParamInterface<NotificationCase>
{
protected:
    void SetUp() override
    {
        for (const QString &name :
             { NSUndoManagerCheckpointNotification, NSUndoManagerWillUndoChangeNotification,
               NSUndoManagerDidUndoChangeNotification, NSUndoManagerWillRedoChangeNotification,
               NSUndoManagerDidRedoChangeNotification, NSUndoManagerDidOpenUndoGroupNotification,
               NSUndoManagerWillCloseUndoGroupNotification,
               NSUndoManagerDidCloseUndoGroupNotification }) {
            // The token is kept because the observer captures the fixture, which is destroyed
            // after each test while the notification centre lives on. TearDown removes the
            // observers before that.
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, &manager, [this](const Notification &n) {
                    // The observers are in place before prepare() runs, so this flag keeps its
                    // notices out of the list.
                    if (!recording)
                        return;
                    QString shortName = n.name;
                    // For example, NSUndoManagerDidCloseUndoGroupNotification becomes
                    // DidCloseUndoGroup, and with the level read at the time of posting the entry
                    // is DidCloseUndoGroup@0.
                    shortName.remove(QStringLiteral("NSUndoManager"))
                        .remove(QStringLiteral("Notification"));
                    seen << shortName + u'@' + QString::number(manager.groupingLevel());
                }));
        }
    }
    void TearDown() override
    {
        for (auto token : tokens)
            NotificationCenter::defaultCenter().removeObserver(token);
    }

    std::vector<NotificationCenter::ObserverToken> tokens;
    bool recording = false;
    QStringList seen;
};

TEST_P(UndoNotifications, ArePostedInOrder)
{
    GetParam().prepare(manager, model);
    recording = true;
    GetParam().act(manager);
    recording = false;
    EXPECT_EQ(seen.join(u' '), QString::fromUtf8(GetParam().expected));
}

void nothing(UndoManager &, UndoModel &) { }

void oneStep(UndoManager &u, UndoModel &m)
{
    u.beginUndoGrouping();
    m.set(1);
    u.endUndoGrouping();
}

// The levels show on which side of a change a notice is posted: DidOpenUndoGroup comes after the
// level has gone up, WillCloseUndoGroup before it goes down and DidCloseUndoGroup after. Undo with
// an open group runs the whole closing sequence and then its own checkpoint, hence two of them.
// The group that collects the opposite actions posts no open or close notice, and canRedo() posts
// a checkpoint although it only asks a question.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndoNotifications,
    ::testing::Values(
        NotificationCase { "OpenTopLevel", nothing, [](UndoManager &u) { u.beginUndoGrouping(); },
                           "Checkpoint@0 DidOpenUndoGroup@1" },
        NotificationCase { "OpenNested", [](UndoManager &u, UndoModel &) { u.beginUndoGrouping(); },
                           [](UndoManager &u) { u.beginUndoGrouping(); },
                           "Checkpoint@1 DidOpenUndoGroup@2" },
        NotificationCase { "CloseNested",
                           [](UndoManager &u, UndoModel &) {
                               u.beginUndoGrouping();
                               u.beginUndoGrouping();
                           },
                           [](UndoManager &u) { u.endUndoGrouping(); },
                           "Checkpoint@2 WillCloseUndoGroup@2 DidCloseUndoGroup@1" },
        NotificationCase { "Undo", oneStep, [](UndoManager &u) { u.undo(); },
                           "Checkpoint@0 WillUndoChange@0 DidUndoChange@0" },
        NotificationCase { "UndoClosingTheOpenGroup",
                           [](UndoManager &u, UndoModel &m) {
                               u.beginUndoGrouping();
                               m.set(1);
                           },
                           [](UndoManager &u) { u.undo(); },
                           "Checkpoint@1 WillCloseUndoGroup@1 DidCloseUndoGroup@0 Checkpoint@0 "
                           "WillUndoChange@0 DidUndoChange@0" },
        NotificationCase { "UndoWithNothingToUndo", nothing, [](UndoManager &u) { u.undo(); },
                           "Checkpoint@0" },
        NotificationCase { "Redo",
                           [](UndoManager &u, UndoModel &m) {
                               oneStep(u, m);
                               u.undo();
                           },
                           [](UndoManager &u) { u.redo(); },
                           "Checkpoint@0 WillRedoChange@0 DidRedoChange@0" },
        NotificationCase { "CanRedoIsACheckpoint", nothing, [](UndoManager &u) { u.canRedo(); },
                           "Checkpoint@0" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
