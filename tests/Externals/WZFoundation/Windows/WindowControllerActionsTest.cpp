// Window-level kit classes. The responder chain cases are a table of (actions, when the next
// responder is assigned) -> the chain read back from the controller, because the splice must
// hold whichever comes first. List changes check who is activated and deactivated (an action
// that stays is left alone). Delayed window blocks, the editor commit with a block, and error
// presentation with recovery (option index dispatch, no attempter, sheet vs application-modal
// timing) complete the file.

#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Externals/WZFoundation/Windows/NSObject+WZEditorAdditions.h"
#include "Externals/WZFoundation/Windows/NSResponder+WZErrorPresentationAdditions.h"
#include "Externals/WZFoundation/Windows/WZAction.h"
#include "Externals/WZFoundation/Windows/WZWindow.h"
#include "Externals/WZFoundation/Windows/WZWindowController.h"
#include "Platform/Foundation/Assertions.h"
#include "ScriptedAlertPresenter.h"
#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

class CountingAction : public WZAction
{
public:
    explicit CountingAction(QString name) { setObjectName(name); }
    void activate() override
    {
        WZAction::activate();
        ++activations;
    }
    void deactivate() override
    {
        WZAction::deactivate();
        ++deactivations;
    }
    int activations = 0;
    int deactivations = 0;
};

class NamedResponder : public QObject, public Platform::Responder
{
public:
    explicit NamedResponder(const QString &name) { setObjectName(name); }
    QObject *responderObject() override { return this; }
};

// The names along the chain after the controller, up to the end or 10 links.
QStringList chainAfter(Platform::Responder &start)
{
    QStringList names;
    for (Platform::Responder *r = start.nextResponder(); r && names.size() < 10;
         r = r->nextResponder())
        names.append(r->responderObject()->objectName());
    return names;
}

struct ChainCase
{
    const char *name;
    int actionCount;
    bool assignNextFirst;
    QStringList expected;
};

class ResponderChainTest : public ::testing::TestWithParam<ChainCase>
{
};

TEST_P(ResponderChainTest, ActionsSitBetweenControllerAndItsNextResponder)
{
    const ChainCase &c = GetParam();
    WZWindowController controller;
    NamedResponder next(u"next"_s);
    CountingAction a(u"A"_s), b(u"B"_s);
    QList<WZAction *> actions = QList<WZAction *> { &a, &b }.mid(0, c.actionCount);
    if (c.assignNextFirst)
        controller.setNextResponder(&next);
    controller.setActions(actions);
    if (!c.assignNextFirst)
        controller.setNextResponder(&next);
    EXPECT_EQ(chainAfter(controller), c.expected);
    EXPECT_EQ(controller.originalNextResponder(), &next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResponderChainTest,
    ::testing::Values(ChainCase { "NoActions", 0, true, { u"next"_s } },
                      ChainCase { "OneActionNextFirst", 1, true, { u"A"_s, u"next"_s } },
                      ChainCase { "TwoActionsNextFirst", 2, true, { u"A"_s, u"B"_s, u"next"_s } },
                      ChainCase { "TwoActionsNextLater", 2, false, { u"A"_s, u"B"_s, u"next"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WZWindowController, RemovingAnActionLeavesTheOthersAlone)
{
    WZWindowController controller;
    NamedResponder next(u"next"_s);
    controller.setNextResponder(&next);
    CountingAction a(u"A"_s), b(u"B"_s);
    controller.addAction(&a);
    controller.addActionsFromArray({ &b });
    EXPECT_TRUE(a.isActive());
    EXPECT_EQ(b.windowController(), &controller);

    controller.removeAction(&a);
    EXPECT_FALSE(a.isActive());
    EXPECT_EQ(a.windowController(), nullptr);
    EXPECT_EQ(a.deactivations, 1);
    EXPECT_EQ(b.activations, 1) << "B stays and is not activated again";
    EXPECT_EQ(chainAfter(controller), (QStringList { u"B"_s, u"next"_s }));

    controller.removeAction(nullptr);
    controller.setActions({ &b });
    controller.removeActionsInArray({});
    EXPECT_EQ(controller.actions(), QList<WZAction *> { &b });
    EXPECT_EQ(b.activations, 1);
    EXPECT_EQ(b.deactivations, 0);
}

TEST(WZWindowController, AnActionBelongsToOneControllerAtATime)
{
    WZWindowController first, second;
    CountingAction a(u"A"_s);
    first.addAction(&a);
    try {
        second.addAction(&a);
        FAIL() << "no assertion";
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(), u"Action is already activate"_s);
    }
    EXPECT_THROW(WZAction().deactivate(), Platform::InternalInconsistency);
}

TEST(WZWindow, BlocksQueuedDuringThePassRunInIt)
{
    WZWindow window;
    QStringList ran;
    window.performBeforeDisplayUsingBlock([&] {
        ran.append(u"first"_s);
        window.performBeforeDisplayUsingBlock([&] { ran.append(u"nested"_s); });
    });
    window.performBeforeDisplayUsingBlock([&] { ran.append(u"second"_s); });
    EXPECT_TRUE(ran.isEmpty()) << "queueing runs nothing";
    window.displayIfNeeded();
    EXPECT_EQ(ran, (QStringList { u"first"_s, u"second"_s, u"nested"_s }));
    EXPECT_EQ(window.delayedBlockCount(), 0);
    EXPECT_THROW(window.performBeforeDisplayUsingBlock({}), Platform::InternalInconsistency);
}

class LaterEditor : public WZEditor
{
public:
    void commitEditingWithDelegate(const DidCommit &didCommit, void *contextInfo) override
    {
        m_didCommit = didCommit;
        m_context = contextInfo;
    }
    void answer(bool didCommit, bool deferred)
    {
        WZSendCommitEditingSelector(m_didCommit, m_context, this, didCommit, deferred);
    }

private:
    DidCommit m_didCommit;
    void *m_context = nullptr;
};

TEST(WZEditorAdditions, CompletionGetsTheEditorsLaterAnswer)
{
    for (const bool deferred : { false, true }) {
        LaterEditor editor;
        std::optional<bool> answer;
        WZEditorAdditions::commitEditingWithCompletion(editor, [&](bool did) { answer = did; });
        EXPECT_FALSE(answer.has_value());
        editor.answer(true, deferred);
        EXPECT_EQ(answer.has_value(), !deferred) << "a deferred answer never comes at once";
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer, true);
    }
}

class ErrorPresentationTest : public ::testing::Test
{
protected:
    Platform::Error recoverableError()
    {
        return WZRecovery::errorWithDomain(u"TestDomain"_s, 3, u"The file could not be saved."_s,
                                           u"Try another folder."_s,
                                           { u"Cancel"_s, u"Choose Folder"_s, u"Retry"_s },
                                           [this](const Platform::Error &, quint64 index) {
                                               attempted.append(index);
                                               return index == 1;
                                           });
    }

    KitUITest::ScriptedAlertPresenter presenter;
    QList<quint64> attempted;
};

TEST_F(ErrorPresentationTest, ApplicationModalAnswersAtOnceWithTheChosenOption)
{
    presenter.modalResponse = Platform::Alert::responseForButton(1);
    std::optional<bool> didRecover;
    WZErrorPresentationAdditions::presentError(nullptr, recoverableError(), nullptr,
                                               [&](bool did) { didRecover = did; });
    EXPECT_EQ(didRecover, true);
    EXPECT_EQ(attempted, QList<quint64> { 1 });
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown[0].message, u"The file could not be saved."_s);
    EXPECT_EQ(presenter.shown[0].informative, u"Try another folder."_s);
    EXPECT_EQ(presenter.shown[0].buttons,
              (QStringList { u"Cancel"_s, u"Choose Folder"_s, u"Retry"_s }));
}

TEST_F(ErrorPresentationTest, SheetAnswersAfterTheSheetHasGone)
{
    Platform::Window window;
    std::optional<bool> didRecover;
    WZErrorPresentationAdditions::presentError(nullptr, recoverableError(), &window,
                                               [&](bool did) { didRecover = did; });
    EXPECT_FALSE(didRecover.has_value());
    ASSERT_EQ(presenter.openSheets(), 1);
    EXPECT_EQ(presenter.shown[0].window, &window);
    presenter.finish(2);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return didRecover.has_value(); }));
    EXPECT_EQ(didRecover, false) << "the block's answer for option 2";
    EXPECT_EQ(attempted, QList<quint64> { 2 });
}

TEST_F(ErrorPresentationTest, ErrorWithoutRecoveryShowsOkAndDoesNotRecover)
{
    std::optional<bool> didRecover;
    WZErrorPresentationAdditions::presentError(
        nullptr, WZRecovery::errorWithDomain(u"TestDomain"_s, 1, u"Broken."_s), nullptr,
        [&](bool did) { didRecover = did; });
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown[0].buttons, QStringList { u"OK"_s });
    EXPECT_EQ(didRecover, false);
}

} // namespace
