// The wizard window: creation (refusals, stage 0 shown, layout figures), the button rules with
// and without a delegate, the order of the delegate's questions and notices, the ends (last
// Next, Cancel, Escape with Cancel disabled, the close button, a sheet), two presses during one
// slide, the slide's duration with Shift, the reset, represented objects handed on, and the
// stage list rebuilt when the stages change. Animations run at scale 0, so a slide ends on the
// next pass of the event loop.

#include "ProjectControllerUI/VKTWizardWindow.h"

#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/Assertions.h"

#include "TestSupport/InputState.h"
#include "TestSupport/TavrelTest.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Stages carry their titles as properties, as the wizard reads them; a stage without a short
// title shows its title in the stage list.
class WizardStage : public Platform::ViewController
{
public:
    explicit WizardStage(const QString &title, const QString &shortTitle = {})
    {
        setProperty("title", title);
        if (!shortTitle.isNull())
            setProperty("shortTitle", shortTitle);
    }
    QVariant representedObject() const { return property("representedObject"); }
    void setRepresentedObject(const QVariant &object) { setProperty("representedObject", object); }

protected:
    void loadView() override { setView(new Platform::View(Platform::Rect(0, 0, 400, 300))); }
};

class RecordingWizardDelegate : public Platform::WindowDelegate, public VKTWizardWindowDelegate
{
public:
    bool windowCanContinue(VKTWizardWindow *) override { return canContinue; }
    bool windowCanGoBack(VKTWizardWindow *) override { return canGoBack; }
    bool windowCanCancel(VKTWizardWindow *) override { return canCancel; }
    QString windowTitleForContinueButton(VKTWizardWindow *window) override
    {
        return window->currentStage() == lastStage ? u"Finish"_s : QString();
    }
    bool windowShouldProgressToNextStage(VKTWizardWindow *) override
    {
        calls.append(u"shouldProgress"_s);
        return shouldProgress;
    }
    void windowWillProgressToNextStage(VKTWizardWindow *w) override
    {
        calls.append(u"willProgress %1"_s.arg(w->currentStage()));
        TAVREL_ASSERT(!failsWhenProgressing, u"The stage is inconsistent"_s);
    }
    void windowDidProgressToNextStage(VKTWizardWindow *w) override
    {
        calls.append(u"didProgress %1"_s.arg(w->currentStage()));
    }
    bool windowShouldRevertToPreviousStage(VKTWizardWindow *) override
    {
        calls.append(u"shouldRevert"_s);
        return shouldRevert;
    }
    void windowWillRevertToPreviousStage(VKTWizardWindow *w) override
    {
        calls.append(u"willRevert %1"_s.arg(w->currentStage()));
    }
    void windowDidRevertToPreviousStage(VKTWizardWindow *w) override
    {
        calls.append(u"didRevert %1"_s.arg(w->currentStage()));
    }

    bool canContinue = true;
    bool canGoBack = true;
    bool canCancel = true;
    bool shouldProgress = true;
    bool shouldRevert = true;
    bool failsWhenProgressing = false;
    int lastStage = 2;
    QStringList calls;
};

class ShiftHeld : public Platform::ModifierSource
{
public:
    ShiftHeld() { Platform::ModifierSource::setCurrent(this); }
    ~ShiftHeld() override { Platform::ModifierSource::setCurrent(nullptr); }
    Platform::ModifierFlags currentModifierFlags() const override
    {
        return Platform::ModifierFlags(Platform::ModifierFlag::Shift);
    }
};

class WizardWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        stages.push_back(std::make_unique<WizardStage>(u"Welcome to the tour"_s, u"Intro"_s));
        stages.push_back(std::make_unique<WizardStage>(u"Choose Action"_s, u"Action"_s));
        stages.push_back(std::make_unique<WizardStage>(u"Confirm"_s, u"Confirmation"_s));
        window.reset(make(controllers()));
        ASSERT_TRUE(window);
        TavrelTest::releaseHeldInput(window->windowHandle());
    }

    void TearDown() override
    {
        window.reset();
        stages.clear();
    }

    QList<Platform::ViewController *> controllers() const
    {
        QList<Platform::ViewController *> list;
        for (const auto &stage : stages)
            list.append(stage.get());
        return list;
    }

    VKTWizardWindow *make(const QList<Platform::ViewController *> &list)
    {
        return VKTWizardWindow::makeWithViewControllers(
            list, QGuiApplication::primaryScreen(),
            [this](bool finished) { ends.append(finished); });
    }

    // The views inside the content box once every slide has ended.
    QList<Platform::View *> settledStageViews()
    {
        TavrelTest::processEventsUntil(
            [this] { return window->contentBox()->subviews().size() == 1; });
        return window->contentBox()->subviews();
    }

    std::vector<std::unique_ptr<Platform::ViewController>> stages;
    std::unique_ptr<VKTWizardWindow> window;
    RecordingWizardDelegate delegate;
    QList<bool> ends;
};

TEST_F(WizardWindow, Creation_RefusesEmptyListsAndMissingHandlers)
{
    EXPECT_EQ(
        VKTWizardWindow::makeWithViewControllers({}, QGuiApplication::primaryScreen(), [](bool) {}),
        nullptr);
    EXPECT_EQ(VKTWizardWindow::makeWithViewControllers(controllers(),
                                                       QGuiApplication::primaryScreen(), {}),
              nullptr);
    EXPECT_EQ(TavrelTest::reasonOf([&] {
                  VKTWizardWindow::makeWithViewControllers(controllers(), nullptr, [](bool) {});
              }),
              u"Invalid parameter not satisfying: screen"_s);
}

TEST_F(WizardWindow, Creation_ShowsStageZeroInTheLayout)
{
    EXPECT_EQ(window->currentStage(), 0);
    EXPECT_EQ(window->currentViewController(), stages[0].get());
    EXPECT_EQ(window->size(), QSize(640, 420));
    EXPECT_EQ(window->titleLabel()->text(), u"Welcome to the tour"_s);
    EXPECT_EQ(window->contentBox()->subviews(), QList<Platform::View *> { stages[0]->view() });
    EXPECT_EQ(stages[0]->view()->frame(), window->stageFrame());
    EXPECT_EQ(window->stageFrame().origin.x, 5);

    EXPECT_EQ(window->imageView()->geometry(), QRect(-40, 40, 320, 320));
    EXPECT_EQ(window->titleLabel()->geometry().topLeft(), QPoint(148, 8));
    EXPECT_EQ(window->contentBox()->frame().origin.x, 148);
    EXPECT_EQ(window->contentBox()->frame().maxX(), 620);
    EXPECT_EQ(window->cancelButton()->geometry().left(), 148);
    EXPECT_EQ(window->nextButton()->geometry().right() + 1, 620);
    EXPECT_EQ(window->nextButton()->geometry().bottom() + 1, 400);
    EXPECT_EQ(window->backButton()->geometry().right() + 1 + 8,
              window->nextButton()->geometry().left());

    EXPECT_FALSE(window->backButton()->isEnabled());
    EXPECT_TRUE(window->nextButton()->isEnabled());
    EXPECT_TRUE(window->cancelButton()->isEnabled());
    EXPECT_EQ(window->nextButton()->text(), u"Continue"_s);
    EXPECT_EQ(window->backButton()->text(), u"Back"_s);
    EXPECT_EQ(window->cancelButton()->text(), u"Cancel"_s);
    EXPECT_FALSE(window->canBecomeMainWindow());
}

TEST_F(WizardWindow, OneStage_BackDisabledAndNextFinishes)
{
    std::unique_ptr<VKTWizardWindow> single(make({ stages[1].get() }));
    single->makeKeyAndOrderFront();
    EXPECT_FALSE(single->backButton()->isEnabled());
    single->nextButton()->click();
    EXPECT_EQ(ends, QList<bool> { true });
    EXPECT_FALSE(single->isVisible());
    EXPECT_EQ(single->currentStage(), 0);
}

TEST_F(WizardWindow, Buttons_AskTheDelegate)
{
    delegate.canContinue = false;
    delegate.canCancel = false;
    window->setDelegate(&delegate);
    EXPECT_FALSE(window->nextButton()->isEnabled());
    EXPECT_FALSE(window->cancelButton()->isEnabled());

    delegate.canContinue = true;
    window->updateButtons();
    window->next();
    EXPECT_TRUE(window->backButton()->isEnabled());
    delegate.canGoBack = false;
    window->updateButtons();
    EXPECT_FALSE(window->backButton()->isEnabled());
    EXPECT_EQ(window->nextButton()->text(), u"Continue"_s);
    window->next();
    EXPECT_EQ(window->nextButton()->text(), u"Finish"_s);
}

TEST_F(WizardWindow, Moves_AskAndTellTheDelegateInOrder)
{
    window->setDelegate(&delegate);
    window->next();
    EXPECT_EQ(delegate.calls, (QStringList { u"shouldProgress"_s, u"willProgress 0"_s }));
    settledStageViews();
    EXPECT_EQ(delegate.calls.last(), u"didProgress 1"_s);
    EXPECT_EQ(window->titleLabel()->text(), u"Choose Action"_s);

    delegate.calls.clear();
    window->back();
    settledStageViews();
    EXPECT_EQ(delegate.calls,
              (QStringList { u"shouldRevert"_s, u"willRevert 1"_s, u"didRevert 0"_s }));
    EXPECT_EQ(settledStageViews(), QList<Platform::View *> { stages[0]->view() });
}

TEST_F(WizardWindow, Refusals_KeepTheStage)
{
    window->setDelegate(&delegate);
    window->back();
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_EQ(window->currentStage(), 0);

    delegate.shouldProgress = false;
    window->next();
    EXPECT_EQ(delegate.calls, QStringList { u"shouldProgress"_s });
    EXPECT_EQ(window->currentStage(), 0);

    // The unasked forms move anyway.
    window->progressToNextStage();
    EXPECT_EQ(window->currentStage(), 1);
    delegate.shouldRevert = false;
    window->back();
    EXPECT_EQ(window->currentStage(), 1);
    window->revertToPreviousStage();
    EXPECT_EQ(window->currentStage(), 0);
}

TEST_F(WizardWindow, LastNext_FinishesAfterTheWillNotice)
{
    window->setDelegate(&delegate);
    window->makeKeyAndOrderFront();
    window->next();
    window->next();
    settledStageViews();
    delegate.calls.clear();
    window->next();
    EXPECT_EQ(delegate.calls, (QStringList { u"shouldProgress"_s, u"willProgress 2"_s }));
    EXPECT_EQ(ends, QList<bool> { true });
    EXPECT_FALSE(window->isVisible());
    // Ended once: a further press changes nothing.
    window->cancel();
    EXPECT_EQ(ends, QList<bool> { true });
}

TEST_F(WizardWindow, Escape_CancelsEvenWithCancelDisabled)
{
    delegate.canCancel = false;
    window->setDelegate(&delegate);
    window->makeKeyAndOrderFront();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &escape);
    EXPECT_EQ(ends, QList<bool> { false });
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WizardWindow, Return_PressesNextOnlyWhileEnabled)
{
    window->setDelegate(&delegate);
    delegate.canContinue = false;
    window->updateButtons();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_EQ(window->currentStage(), 0);
    delegate.canContinue = true;
    window->updateButtons();
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_EQ(window->currentStage(), 1);
}

TEST_F(WizardWindow, FailedAssertionDuringAMove_StopsAtTheButtonOrKey)
{
    window->setDelegate(&delegate);
    delegate.failsWhenProgressing = true;
    EXPECT_NO_THROW(window->nextButton()->click());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(window.get(), &enter));
    EXPECT_EQ(window->currentStage(), 0);
    // The wizard goes on working.
    delegate.failsWhenProgressing = false;
    window->nextButton()->click();
    EXPECT_EQ(window->currentStage(), 1);
    EXPECT_TRUE(ends.isEmpty());
}

TEST_F(WizardWindow, CloseButton_EndsWithoutTheHandler)
{
    window->makeKeyAndOrderFront();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_EQ(stages[0]->view()->superview(), nullptr);
}

TEST_F(WizardWindow, AsSheet_EndsTheSheetThenCallsTheHandler)
{
    Platform::Window parent;
    parent.resize(800, 600);
    parent.makeKeyAndOrderFront();
    bool sheetEnded = false;
    parent.beginSheet(window.get(), [&](Platform::ModalResponse response) {
        sheetEnded = true;
        EXPECT_EQ(response, Platform::ModalResponseCancel);
    });
    ASSERT_TRUE(window->isSheet());
    window->cancel();
    EXPECT_FALSE(window->isSheet());
    EXPECT_EQ(ends, QList<bool> { false });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return sheetEnded; }));
}

TEST_F(WizardWindow, TwoPressesDuringOneSlide_MoveOnFromTheUpdatedStage)
{
    window->makeKeyAndOrderFront();
    window->next();
    window->next();
    EXPECT_EQ(window->currentStage(), 2);
    EXPECT_EQ(settledStageViews(), QList<Platform::View *> { stages[2]->view() });
    EXPECT_EQ(stages[2]->view()->frame(), window->stageFrame());
}

TEST_F(WizardWindow, WithoutAnimation_ChangesAtOnce)
{
    window->setAnimates(false);
    window->next();
    EXPECT_EQ(window->contentBox()->subviews(), QList<Platform::View *> { stages[1]->view() });
}

TEST_F(WizardWindow, SlideDuration_ThreeSecondsWithShift)
{
    EXPECT_EQ(VKTWizardWindow::stageChangeDuration(), Platform::AnimationContext::DefaultDuration);
    ShiftHeld shift;
    EXPECT_EQ(VKTWizardWindow::stageChangeDuration(), 3.0);
}

TEST_F(WizardWindow, Reset_JumpsToStageZeroWithoutAsking)
{
    window->next();
    window->next();
    settledStageViews();
    window->setDelegate(&delegate);
    window->resetToZeroStage();
    EXPECT_EQ(delegate.calls, QStringList { u"didProgress 0"_s });
    EXPECT_EQ(window->currentStage(), 0);
    EXPECT_EQ(window->contentBox()->subviews(), QList<Platform::View *> { stages[0]->view() });
    EXPECT_EQ(stages[0]->view()->frame(), Platform::Rect(0, 0, 400, 330));
    EXPECT_FALSE(window->backButton()->isEnabled());

    delegate.calls.clear();
    window->resetToZeroStage();
    EXPECT_TRUE(delegate.calls.isEmpty());
}

TEST_F(WizardWindow, FunnelsRepresentedObjects_WhenAsked)
{
    auto *first = static_cast<WizardStage *>(stages[0].get());
    auto *second = static_cast<WizardStage *>(stages[1].get());
    auto *third = static_cast<WizardStage *>(stages[2].get());
    first->setRepresentedObject(u"library"_s);
    window->next();
    EXPECT_FALSE(second->representedObject().isValid());
    window->setFunnelsRepresentedObjects(true);
    second->setRepresentedObject(u"chosen"_s);
    window->next();
    EXPECT_EQ(third->representedObject(), QVariant(u"chosen"_s));
}

TEST_F(WizardWindow, StageList_MarksTheCurrentStageAndFollowsChanges)
{
    QList<QLabel *> labels = window->shortTitleLabels();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0]->property("fullText").toString(), u"\u2022 Intro"_s);
    EXPECT_TRUE(labels[0]->font().bold());
    EXPECT_FALSE(labels[1]->font().bold());
    EXPECT_EQ(labels[0]->geometry().left(), 10);
    EXPECT_EQ(labels[0]->geometry().right() + 1, 148 - 10);
    EXPECT_EQ(labels[0]->geometry().top(), 100);

    WizardStage extra(u"Summary"_s);
    window->addFinalViewController(&extra);
    EXPECT_EQ(window->shortTitleLabels().size(), 3);
    window->next();
    labels = window->shortTitleLabels();
    ASSERT_EQ(labels.size(), 4);
    EXPECT_EQ(labels[3]->property("fullText").toString(), u"\u2022 Summary"_s);
    EXPECT_FALSE(labels[0]->font().bold());
    EXPECT_TRUE(labels[1]->font().bold());
    for (int i = 1; i < labels.size(); ++i)
        EXPECT_EQ(labels[i]->geometry().top(), labels[i - 1]->geometry().bottom() + 1 + 8) << i;
    EXPECT_NE(labels[0]->palette().color(QPalette::WindowText),
              labels[2]->palette().color(QPalette::WindowText));

    window->removeViewController(stages[1].get()); // the current stage: refused
    window->removeViewController(&extra);
    window->removeViewController(stages[2].get());
    window->back();
    EXPECT_EQ(window->shortTitleLabels().size(), 2);
    EXPECT_EQ(window->shortTitleLabels()[0]->geometry().top(), 100);
}

} // namespace
