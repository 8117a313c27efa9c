// User-interface validation. The rule table covers each way an item ends up on or off: no
// action, no target, a target that says no, a target without an opinion, an explicit target, and
// any of these while a modal session runs. Validators that hide, check, mix and retitle are
// checked on the QAction they change. The triggers are checked by what they leave behind: a
// menu's actions validated when it is about to show, every known action validated at once on a
// shortcut override, and once, later, after a mouse press.

#include "Platform/AppKit/UserInterfaceValidation.h"

#include "AppKitFixtures.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <utility>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

const QString Probe = u"probe:"_s;

// The application's next responder plays the chain.
class ValidationFixture
{
public:
    ValidationFixture()
        : chain(u"chain"_s)
    {
        Application::shared().setNextResponder(&chain);
    }
    AppKitTest::TestResponder chain;
};

enum class TargetKind { None, ChainYes, ChainNo, ExplicitYes, ExplicitNotAnswering };

struct RuleCase
{
    const char *name;
    QString selector;
    TargetKind target;
    bool modal;
    bool expectedEnabled;
};

class ValidationRuleTest : public ::testing::TestWithParam<RuleCase>
{
protected:
    AppKitTest::ApplicationScope scope;
};

TEST_P(ValidationRuleTest, EnablesExactlyWhenTheRulesAllow)
{
    const RuleCase &c = GetParam();
    ValidationFixture f;
    AppKitTest::TestResponder explicitTarget(u"explicit"_s);
    QAction action;
    action.setEnabled(!c.expectedEnabled);
    ActionItem::configure(&action, c.selector);
    switch (c.target) {
    case TargetKind::None:
        break;
    case TargetKind::ChainYes:
        f.chain.answer(Probe);
        break;
    case TargetKind::ChainNo:
        f.chain.answer(Probe);
        f.chain.validationAnswer = false;
        break;
    case TargetKind::ExplicitYes:
        explicitTarget.answer(Probe);
        ActionItem::setTarget(&action, &explicitTarget);
        break;
    case TargetKind::ExplicitNotAnswering:
        f.chain.answer(Probe); // the chain is not consulted for an explicit target
        ActionItem::setTarget(&action, &explicitTarget);
        break;
    }
    RunLoop::ModalSession session = 0;
    Window modalWindow;
    if (c.modal)
        session = RunLoop::main().beginModalSession(&modalWindow);
    EXPECT_EQ(UserInterfaceValidation::validateAction(&action), c.expectedEnabled);
    EXPECT_EQ(action.isEnabled(), c.expectedEnabled);
    if (c.modal)
        RunLoop::main().endModalSession(session);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ValidationRuleTest,
    ::testing::Values(
        RuleCase { "NoAction", {}, TargetKind::ChainYes, false, false },
        RuleCase { "NoTarget", Probe, TargetKind::None, false, false },
        RuleCase { "TargetSaysYes", Probe, TargetKind::ChainYes, false, true },
        RuleCase { "TargetSaysNo", Probe, TargetKind::ChainNo, false, false },
        RuleCase { "ExplicitTarget", Probe, TargetKind::ExplicitYes, false, true },
        RuleCase { "ExplicitTargetNotAnswering", Probe, TargetKind::ExplicitNotAnswering, false,
                   false },
        RuleCase { "ModalTurnsEverythingOff", Probe, TargetKind::ChainYes, true, false },
        RuleCase { "ModalExplicitTargetOff", Probe, TargetKind::ExplicitYes, true, false }),
    [](const auto &info) { return std::string(info.param.name); });

class ValidationTest : public ::testing::Test
{
protected:
    AppKitTest::ApplicationScope scope;
    ValidationFixture f;
};

TEST_F(ValidationTest, TargetWithoutValidatorIsEnabled)
{
    class Plain : public QObject, public Responder
    {
    public:
        QObject *responderObject() override { return this; }
    } plain;
    plain.addActionHandler(Probe, [](QObject *) {});
    Application::shared().setNextResponder(&plain);
    QAction action;
    ActionItem::configure(&action, Probe);
    EXPECT_TRUE(UserInterfaceValidation::validateAction(&action));
}

TEST_F(ValidationTest, ValidatorHidesChecksAndRetitles)
{
    f.chain.answer(Probe);
    f.chain.hideItem = true;
    f.chain.stateToSet = ControlState::On;
    f.chain.titleToSet = u"Hide Navigator"_s;
    QAction action(u"Show Navigator"_s);
    ActionItem::configure(&action, Probe, 7);
    UserInterfaceValidation::validateAction(&action);
    EXPECT_FALSE(action.isVisible());
    EXPECT_TRUE(action.isChecked());
    EXPECT_EQ(ActionItem::state(&action), ControlState::On);
    EXPECT_EQ(action.text(), u"Hide Navigator"_s);
}

TEST_F(ValidationTest, MixedStateSurvivesOnTheAction)
{
    f.chain.answer(Probe);
    f.chain.stateToSet = ControlState::Mixed;
    QAction action;
    ActionItem::configure(&action, Probe);
    UserInterfaceValidation::validateAction(&action);
    EXPECT_EQ(ActionItem::state(&action), ControlState::Mixed);
    ActionItem(&action).setState(ControlState::Off);
    EXPECT_EQ(ActionItem::state(&action), ControlState::Off);
}

TEST_F(ValidationTest, ItemCarriesTagAndRepresentedObject)
{
    QAction action;
    ActionItem::configure(&action, Probe, 4365876);
    ActionItem::setRepresentedObject(&action, u"layer"_s);
    const ActionItem item(&action);
    EXPECT_EQ(item.action(), Probe);
    EXPECT_EQ(item.tag(), 4365876);
    EXPECT_EQ(item.representedObject(), QVariant(u"layer"_s));
}

TEST_F(ValidationTest, TriggeringSendsTheSelectorWithTheActionAsSender)
{
    QObject *sender = nullptr;
    QAction action;
    ActionItem::configure(&action, Probe);
    ActionItem::configure(&action, Probe); // connects once only
    int performed = 0;
    f.chain.addActionHandler(Probe, [&](QObject *s) {
        sender = s;
        ++performed;
    });
    action.trigger();
    EXPECT_EQ(sender, &action);
    EXPECT_EQ(performed, 1);
}

TEST_F(ValidationTest, MenuValidatesItsActionsBeforeItShows)
{
    f.chain.answer(Probe);
    f.chain.validationAnswer = false;
    QMenu menu;
    QAction *item = ActionItem::configure(menu.addAction(u"Probe"_s), Probe);
    QAction *plain = menu.addAction(u"Plain"_s);
    UserInterfaceValidation::shared().watchMenu(&menu);
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_EQ(f.chain.validations, 1);
}

// A validator may change the menu it is asked about: an item it removes before the menu reaches
// it is not validated (it is gone, and its memory with it).
TEST_F(ValidationTest, MenuSkipsAnItemAnEarlierValidationDeleted)
{
    const QString first = u"first:"_s;
    class Remover : public AppKitTest::TestResponder
    {
    public:
        using TestResponder::TestResponder;
        bool validateUserInterfaceItem(UserInterfaceItem &item) override
        {
            if (item.action() == u"first:"_s)
                delete std::exchange(doomed, nullptr);
            return TestResponder::validateUserInterfaceItem(item);
        }
        QAction *doomed = nullptr;
    } remover(u"remover"_s);
    remover.answer(first);
    remover.answer(Probe);
    Application::shared().setNextResponder(&remover);
    QMenu menu;
    ActionItem::configure(menu.addAction(u"First"_s), first);
    const QPointer<QAction> later = ActionItem::configure(menu.addAction(u"Probe"_s), Probe);
    remover.doomed = later;
    UserInterfaceValidation::shared().watchMenu(&menu);
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(later);
    EXPECT_EQ(remover.validations, 1) << "only the first item was validated";
}

TEST_F(ValidationTest, ShortcutOverrideValidatesBeforeTheEquivalentFires)
{
    f.chain.answer(Probe);
    QAction action;
    ActionItem::configure(&action, Probe);
    action.setEnabled(false); // a stale answer
    UserInterfaceValidation::shared().addAction(&action);
    QWidget target;
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_J, Qt::ControlModifier);
    QApplication::sendEvent(&target, &override);
    EXPECT_TRUE(action.isEnabled());
}

TEST_F(ValidationTest, MajorEventValidatesOnceOnALaterPass)
{
    f.chain.answer(Probe);
    QAction action;
    ActionItem::configure(&action, Probe);
    action.setEnabled(false);
    UserInterfaceValidation::shared().addAction(&action);
    QWidget target;
    for (int i = 0; i < 3; ++i) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
    }
    EXPECT_FALSE(action.isEnabled()); // not inside the event
    EXPECT_TRUE(UserInterfaceValidation::shared().isValidationScheduled());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return action.isEnabled(); }));
    EXPECT_EQ(f.chain.validations, 1);
}

// An item with a key equivalent is known to the scheduler. While it is destroyed its menu hears
// of the removal; a validation run there (by a save pumping the event loop, in the program)
// must not reach the half-destroyed item.
TEST_F(ValidationTest, AnItemBeingDestroyedIsNoLongerValidated)
{
    f.chain.answer(Probe);
    QMenu menu;
    auto *item = new MenuItem(u"Probe"_s, Probe, u"j"_s);
    menu.addAction(item);
    UserInterfaceValidation::shared().validateAll();
    ASSERT_EQ(f.chain.validations, 1) << "the item is known";

    class ValidateOnRemoval : public QObject
    {
    public:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::ActionRemoved)
                UserInterfaceValidation::shared().validateAll();
            return false;
        }
    } filter;
    menu.installEventFilter(&filter);
    delete item;
    EXPECT_EQ(f.chain.validations, 1);
}

} // namespace
