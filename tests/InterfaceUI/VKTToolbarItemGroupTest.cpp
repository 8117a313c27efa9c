// The toolbar item group: sizes of a two-segment group, per-segment validation (the undo and
// redo pair over an undo manager: nothing to undo disables undo alone), a segment without action,
// and targets held weakly (a released target hands the segment to the first responder). The
// creation assertions guard the parallel lists.

#include "InterfaceUI/Controls/VKTToolbarItemGroup.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/UndoManager.h"
#include "TestSupport/TavrelTest.h"

#include <QIcon>
#include <QObject>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

const QStringList toolbarGroupUndoRedo { u"undo:"_s, u"redo:"_s };

// Answers undo: and redo: as far as its undo manager can.
class UndoResponder : public QObject, public Platform::Responder
{
public:
    UndoResponder()
    {
        addActionHandler(u"undo:"_s, [this](QObject *) { undoManager.undo(); });
        addActionHandler(u"redo:"_s, [this](QObject *sender) {
            redone.append(sender);
            undoManager.redo();
        });
    }
    QObject *responderObject() override { return this; }
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override
    {
        asked.append(item.action());
        EXPECT_EQ(item.tag(), 0);
        if (item.action() == u"undo:"_s)
            return undoManager.canUndo();
        return redoAllowed;
    }
    Platform::UndoManager undoManager;
    bool redoAllowed = true;
    QStringList asked;
    QList<QObject *> redone;
};

TEST(VKTToolbarItemGroup, TwoSegmentsAre64WideAsAControlAnd72AsAnItem)
{
    VKTToolbarItemGroup group(u"UndoRedo"_s, { QIcon(), QIcon() }, { u"Undo"_s, u"Redo"_s },
                              toolbarGroupUndoRedo);
    EXPECT_EQ(group.count(), 2);
    EXPECT_EQ(group.control()->width(), 64);
    EXPECT_EQ(group.control()->height(), 27);
    EXPECT_EQ(group.segmentButton(0)->width(), 30);
    EXPECT_EQ(group.minSize(), QSizeF(72, 27));
    EXPECT_EQ(group.maxSize(), QSizeF(72, 27));
    ASSERT_EQ(group.subitems().size(), 2);
    EXPECT_EQ(group.subitems().at(1)->label(), u"Redo"_s);
    EXPECT_NE(group.subitems().at(0)->itemIdentifier(), group.subitems().at(1)->itemIdentifier());
    EXPECT_EQ(group.segmentButton(1)->toolTip(), u"Redo"_s);
    EXPECT_EQ(group.view(), group.control());
}

struct SegmentValidationCase
{
    const char *name;
    bool canUndo;
    bool redoAllowed;
    bool undoEnabled;
    bool redoEnabled;
};

class SegmentValidation : public ::testing::TestWithParam<SegmentValidationCase>
{
};

TEST_P(SegmentValidation, EachSegmentFollowsItsOwnValidation)
{
    const SegmentValidationCase &c = GetParam();
    UndoResponder responder;
    responder.redoAllowed = c.redoAllowed;
    if (c.canUndo) {
        responder.undoManager.setGroupsByEvent(false);
        responder.undoManager.beginUndoGrouping();
        responder.undoManager.registerUndoWithTarget(&responder, [] {});
        responder.undoManager.endUndoGrouping();
    }
    VKTToolbarItemGroup group(u"UndoRedo"_s, { QIcon(), QIcon() }, { u"Undo"_s, u"Redo"_s },
                              toolbarGroupUndoRedo,
                              QList<Platform::Responder *> { &responder, &responder });
    group.validate();
    EXPECT_EQ(group.isEnabledForSegment(0), c.undoEnabled);
    EXPECT_EQ(group.isEnabledForSegment(1), c.redoEnabled);
    EXPECT_EQ(responder.asked, toolbarGroupUndoRedo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentValidation,
    ::testing::Values(SegmentValidationCase { "NothingToUndo", false, true, false, true },
                      SegmentValidationCase { "NothingToUndoRedoRefused", false, false, false,
                                              false },
                      SegmentValidationCase { "SomethingToUndo", true, true, true, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VKTToolbarItemGroup, SegmentWithoutActionStaysDisabled)
{
    UndoResponder responder;
    VKTToolbarItemGroup group(u"G"_s, { QIcon(), QIcon() }, { u"None"_s, u"Redo"_s },
                              { QString(), u"redo:"_s },
                              QList<Platform::Responder *> { &responder, &responder });
    group.validate();
    EXPECT_FALSE(group.isEnabledForSegment(0));
    EXPECT_TRUE(group.isEnabledForSegment(1));
    EXPECT_EQ(responder.asked, QStringList { u"redo:"_s });
    EXPECT_EQ(group.actionNameForIndex(0), QString());
}

TEST(VKTToolbarItemGroup, ReleasedTargetHandsTheSegmentToTheFirstResponder)
{
    Platform::Window window;
    QList<QObject *> chainReceived;
    window.addActionHandler(u"redo:"_s, [&](QObject *sender) { chainReceived.append(sender); });
    window.makeKeyAndOrderFront();
    auto responder = std::make_unique<UndoResponder>();
    VKTToolbarItemGroup group(u"G"_s, { QIcon(), QIcon() }, { u"Undo"_s, u"Redo"_s },
                              toolbarGroupUndoRedo,
                              QList<Platform::Responder *> { nullptr, responder.get() });
    group.segmentButton(1)->click();
    EXPECT_EQ(responder->redone, QList<QObject *> { &group });
    EXPECT_TRUE(chainReceived.isEmpty());

    responder.reset();
    EXPECT_EQ(group.targetForIndex(1), nullptr);
    group.segmentButton(1)->click();
    EXPECT_EQ(chainReceived, QList<QObject *> { &group });

    // The copy keeps the (now absent) targets and the rest.
    std::unique_ptr<VKTToolbarItemGroup> copy(group.copy());
    EXPECT_EQ(copy->itemIdentifier(), u"G"_s);
    EXPECT_TRUE(copy->hasTargets());
    EXPECT_EQ(copy->labelForIndex(1), u"Redo"_s);
    window.orderOut();
}

struct GroupShapeCase
{
    const char *name;
    int images;
    int labels;
    int actions;
    std::optional<int> targets;
    QString message;
};

class GroupShape : public ::testing::TestWithParam<GroupShapeCase>
{
};

TEST_P(GroupShape, UnequalOrEmptyListsFailTheAssertion)
{
    const GroupShapeCase &c = GetParam();
    std::optional<QList<Platform::Responder *>> targets;
    if (c.targets)
        targets = QList<Platform::Responder *>(*c.targets, nullptr);
    try {
        VKTToolbarItemGroup group(u"G"_s, QList<QIcon>(c.images), QStringList(c.labels, u"L"_s),
                                  QStringList(c.actions, u"undo:"_s), targets);
        ADD_FAILURE() << "no assertion";
    } catch (const Platform::InternalInconsistency &exception) {
        EXPECT_TRUE(QString::fromUtf8(exception.what()).contains(c.message)) << exception.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupShape,
    ::testing::Values(
        GroupShapeCase { "NoImages", 0, 0, 0, std::nullopt, u"cannot create empty itemGroup"_s },
        GroupShapeCase { "FewerLabels", 2, 1, 2, std::nullopt, u"Arrays must have equal sizes"_s },
        GroupShapeCase { "MoreActions", 2, 2, 3, std::nullopt, u"Arrays must have equal sizes"_s },
        GroupShapeCase { "FewerTargets", 2, 2, 2, 1, u"Arrays must have equal sizes"_s }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
