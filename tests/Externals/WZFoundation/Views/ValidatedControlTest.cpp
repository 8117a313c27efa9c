// The enable rules of validated controls. One table runs the validation rules over the button
// and the pop-up button alike: (action, target answer, control state) -> enabled afterwards,
// starting from the opposite state so that "left unchanged" shows. Further cases cover what
// triggers validation: installing, the notification (only while installed), the weak target's
// going away, and a sheet that freezes the state even against the notification.

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/NSToolbar+WZValidation.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "Externals/WZFoundation/Views/WZValidatedPopUpButton.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Stands in for whatever a control would ask. Being both a QObject and a responder, it can be set
// as the explicit target or hung into a window's responder chain, and it counts how often it was
// asked to validate and how often the action reached it.
class Target : public QObject, public Platform::Responder
{
public:
    explicit Target(bool answer = true)
        : answer(answer)
    {
        // The handler is what makes this object respond to the action. The DoesNotRespond rows
        // take it away again and leave the rest of the object as it was.
        addActionHandler(u"doIt:"_s, [this](QObject *) { ++performed; });
    }
    QObject *responderObject() override { return this; }
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override
    {
        ++validations;
        lastTag = item.tag();
        return answer;
    }
    bool answer;
    int validations = 0;
    int performed = 0;
    // Starts at a value that differs from the tag 7 given by Harness, so a comparison with 7 fails
    // unless validation really passed the control in.
    qint64 lastTag = -1;
};

enum class Control { Button, PopUp };

struct RuleCase
{
    const char *name;
    Control control;
    QString action;
    // Answers, Refuses and DoesNotRespond set the object as the control's explicit target.
    // ChainAnswers leaves the control without a target and makes the object the window's next
    // responder instead.
    enum { Answers, Refuses, DoesNotRespond, ChainAnswers } target;
    enum { Plain, Hidden, InHiddenView, NotAutovalidating, SheetAttached } state;
    bool startEnabled;
    bool expectedEnabled;
};

// Puts one control into a shown window and hides its concrete type behind std::function members,
// so the same test body can drive the button and the pop-up button. The lambdas capture a raw
// pointer to the control and must not be called once that control is gone.
class Harness
{
public:
    explicit Harness(Control kind)
    {
        window.setContentView(new Platform::View);
        // This extra layer between the content view and the control lets a test hide or detach an
        // ancestor while the control itself stays untouched.
        holder = new Platform::View;
        window.contentView()->addSubview(holder);
        if (kind == Control::Button) {
            auto *button = new WZValidatedButton(u"Go"_s, holder);
            widget = button;
            item = button;
            setTarget = [button](Platform::Responder *t) { button->setTarget(t); };
            setAction = [button](const QString &a) { button->setAction(a); };
            setAutovalidates = [button](bool on) { button->setAutovalidates(on); };
            validate = [button] { button->validateButton(); };
            installed = [button] { return button->isInstalled(); };
            invocation
                = [button]() -> WZDelayedInvocation & { return button->delayedInvocation(); };
            button->setTag(7);
        } else {
            auto *popUp = new WZValidatedPopUpButton(holder);
            widget = popUp;
            item = popUp;
            setTarget = [popUp](Platform::Responder *t) { popUp->setTarget(t); };
            setAction = [popUp](const QString &a) { popUp->setAction(a); };
            setAutovalidates = [popUp](bool on) { popUp->setAutovalidates(on); };
            validate = [popUp] { popUp->validateButton(); };
            installed = [popUp] { return popUp->isInstalled(); };
            invocation = [popUp]() -> WZDelayedInvocation & { return popUp->delayedInvocation(); };
            popUp->setTag(7);
        }
        window.resize(200, 100);
        // The window has to be key before a test validates without a target, because the search
        // for a responder starts there.
        window.makeKeyAndOrderFront();
    }
    ~Harness() { window.orderOut(); }

    // Declared before the std::function members and so destroyed after them; their captured
    // pointers refer to a control inside this window.
    Platform::Window window;
    Platform::View *holder = nullptr;
    QWidget *widget = nullptr;
    Platform::UserInterfaceItem *item = nullptr;
    std::function<void(Platform::Responder *)> setTarget;
    std::function<void(const QString &)> setAction;
    std::function<void(bool)> setAutovalidates;
    std::function<void()> validate;
    std::function<bool()> installed;
    std::function<WZDelayedInvocation &()> invocation;
};

class ValidationRuleTest : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(ValidationRuleTest, EnabledStateFollowsTheRules)
{
    const RuleCase &c = GetParam();
    Harness h(c.control);
    // Only Refuses answers no. A DoesNotRespond target would still answer yes, so the disabled
    // state expected there can only come from the missing handler.
    Target target(c.target != RuleCase::Refuses);
    Platform::Window sheet;
    h.setAction(c.action);
    if (c.target == RuleCase::ChainAnswers)
        h.window.setNextResponder(&target); // found from the key window's chain
    else if (c.target == RuleCase::DoesNotRespond) {
        target.removeActionHandler(u"doIt:"_s);
        h.setTarget(&target);
    } else
        h.setTarget(&target);
    switch (c.state) {
    case RuleCase::Plain:
        break;
    case RuleCase::Hidden:
        h.widget->hide();
        break;
    // Hides only the parent; the control's own hidden flag is not set by the test, so this row
    // shows that an ancestor counts too.
    case RuleCase::InHiddenView:
        h.holder->hide();
        break;
    case RuleCase::NotAutovalidating:
        h.setAutovalidates(false);
        break;
    case RuleCase::SheetAttached:
        h.window.beginSheet(&sheet);
        break;
    }
    // Comes after all the other set-up, directly before the validation, so that setting the
    // action, the target or the state cannot decide what the test reads.
    h.widget->setEnabled(c.startEnabled);

    // Calls the control's validation directly. With autovalidation off the table still expects the
    // old state, so that switch holds back this call as well, not just the automatic triggers.
    h.validate();
    EXPECT_EQ(h.widget->isEnabled(), c.expectedEnabled);
    // Selects the rows in which the target must have been asked. Without an action, for instance,
    // nobody is asked and lastTag would still be -1.
    if (c.state == RuleCase::Plain && c.target != RuleCase::DoesNotRespond && !c.action.isEmpty()) {
        EXPECT_EQ(target.lastTag, 7) << "the validator sees the control as the item";
    }
    if (c.state == RuleCase::SheetAttached) {
        Platform::NotificationCenter::defaultCenter().post(WZValidateItemsNotification);
        EXPECT_EQ(h.widget->isEnabled(), c.startEnabled) << "not even the notification";
        h.window.endSheet(&sheet);
    }
}

// The rows that keep their state have no action on purpose. NoAction shows that this alone turns
// an enabled control off (true -> false), so a control that stays enabled while hidden, under a
// sheet or with autovalidation off was left alone by the rule under test.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidationRuleTest,
    ::testing::Values(
        RuleCase {
            "NoAction", Control::Button, {}, RuleCase::Answers, RuleCase::Plain, true, false },
        RuleCase { "TargetAnswersYes", Control::Button, u"doIt:"_s, RuleCase::Answers,
                   RuleCase::Plain, false, true },
        RuleCase { "TargetAnswersNo", Control::Button, u"doIt:"_s, RuleCase::Refuses,
                   RuleCase::Plain, true, false },
        RuleCase { "TargetDoesNotRespond", Control::Button, u"doIt:"_s, RuleCase::DoesNotRespond,
                   RuleCase::Plain, true, false },
        RuleCase { "FoundInChain", Control::Button, u"doIt:"_s, RuleCase::ChainAnswers,
                   RuleCase::Plain, false, true },
        RuleCase { "HiddenKeepsState",
                   Control::Button,
                   {},
                   RuleCase::Answers,
                   RuleCase::Hidden,
                   true,
                   true },
        RuleCase { "InHiddenViewKeepsState",
                   Control::Button,
                   {},
                   RuleCase::Answers,
                   RuleCase::InHiddenView,
                   true,
                   true },
        RuleCase { "NotAutovalidatingKeepsState",
                   Control::Button,
                   {},
                   RuleCase::Answers,
                   RuleCase::NotAutovalidating,
                   true,
                   true },
        RuleCase { "SheetKeepsState",
                   Control::Button,
                   {},
                   RuleCase::Answers,
                   RuleCase::SheetAttached,
                   true,
                   true },
        RuleCase {
            "PopUpNoAction", Control::PopUp, {}, RuleCase::Answers, RuleCase::Plain, true, false },
        RuleCase { "PopUpTargetAnswersNo", Control::PopUp, u"doIt:"_s, RuleCase::Refuses,
                   RuleCase::Plain, true, false },
        RuleCase { "PopUpFoundInChain", Control::PopUp, u"doIt:"_s, RuleCase::ChainAnswers,
                   RuleCase::Plain, false, true },
        RuleCase { "PopUpSheetKeepsState",
                   Control::PopUp,
                   {},
                   RuleCase::Answers,
                   RuleCase::SheetAttached,
                   true,
                   true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ValidatedControl, InstallsWithItsWindowAndHearsTheNotificationOnlyThen)
{
    Harness h(Control::Button);
    // Refuses, so a validation shows as the control becoming disabled.
    Target target(false);
    h.setTarget(&target);
    h.setAction(u"doIt:"_s);
    EXPECT_TRUE(h.installed());
    EXPECT_TRUE(h.invocation().isPending()) << "installing and setting schedule a validation";

    Platform::NotificationCenter::defaultCenter().post(WZValidateItemsNotification);
    // No events are processed between the post and this check, so the delayed invocation cannot be
    // what disabled the control.
    EXPECT_FALSE(h.widget->isEnabled()) << "the notification validates at once";
    // Kept as a reference instead of a fixed number: what matters is that the count does not move
    // after the control has left its window.
    const int validations = target.validations;

    h.holder->removeFromSuperview();
    EXPECT_FALSE(h.installed()) << "leaves the window with the view that holds it";
    EXPECT_FALSE(h.invocation().isPending());
    Platform::NotificationCenter::defaultCenter().post(WZValidateItemsNotification);
    EXPECT_EQ(target.validations, validations);

    // Puts the same holder back, which shows that installing is repeatable and follows the window,
    // not the control's construction.
    h.window.contentView()->addSubview(h.holder);
    EXPECT_TRUE(h.installed());
}

// Never calls validate() or posts the notification. The control starts disabled, so it can only
// become enabled through the validation that the setters scheduled, once the event loop runs.
TEST(ValidatedControl, DelayedValidationRunsAfterScheduling)
{
    Harness h(Control::PopUp);
    Target target(true);
    h.widget->setEnabled(false);
    h.setTarget(&target);
    h.setAction(u"doIt:"_s);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return h.widget->isEnabled(); }));
}

TEST(ValidatedControl, GoneTargetFallsBackToTheResponderChain)
{
    Harness h(Control::Button);
    // The chain answers yes and the explicit target below answers no, so the enabled state tells
    // which of the two was asked.
    Target chain(true);
    h.window.setNextResponder(&chain);
    h.setAction(u"doIt:"_s);
    {
        Target gone(false);
        h.setTarget(&gone);
        h.validate();
        // While the explicit target lives, its refusal wins although the chain would accept.
        EXPECT_FALSE(h.widget->isEnabled());
    }
    // The cast holds because this harness was built with Control::Button.
    auto *button = static_cast<WZValidatedButton *>(h.widget);
    EXPECT_EQ(button->weakTarget(), nullptr);
    h.validate();
    EXPECT_TRUE(h.widget->isEnabled());
    // Needs the validation above, which enabled the button again. The click then shows that the
    // action itself, like the validation, goes to the chain.
    button->click();
    EXPECT_EQ(chain.performed, 1);
}

} // namespace
