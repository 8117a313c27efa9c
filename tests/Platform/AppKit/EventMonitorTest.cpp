// Local event monitors and the event types behind their masks. The mask table sends one event
// of each kind the kit's mask (0xE101C1E) must tell apart to a window: the mouse buttons down
// and up, drags with and without the other button, plain moves, keys, modifier keys and the
// wheel, so a wrong type number or a wrong button mapping shows as a row. The disposition cases
// check what the widget under the window receives after a pass, a swallow and a replacement,
// and that later handlers see the replacement. Removal is checked from inside a delivery.

#include "Platform/AppKit/EventMonitor.h"

#include "AppKitFixtures.h"
#include "InputFixtures.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Spelled as a number and not built from EventType: a mask made from the enum would change along
// with a wrong enum value, and the comparison below could not notice it.
constexpr EventMask KitMask = 0xE101C1E;

TEST(EventMaskTest, MajorEventMaskIsTheKitsNumber)
{
    EXPECT_EQ(MajorEventMask, KitMask);
}

// Both positions are (5, 5), inside the 200 x 200 test window. button is the one that caused the
// event and buttons those held after it, so a release passes an empty set and a drag passes
// Qt::NoButton with the held button.
std::unique_ptr<QEvent> mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), button, buttons,
                                         Qt::NoModifier);
}

std::unique_ptr<QEvent> key(QEvent::Type type, int code, Qt::KeyboardModifiers modifiers = {})
{
    return std::make_unique<QKeyEvent>(type, code, modifiers);
}

struct MaskCase
{
    const char *name;
    // A factory and not an event: the parameter has to be copyable, which a unique_ptr is not, and
    // the event is built inside the test, after the fixture has set up its application scope.
    std::function<std::unique_ptr<QEvent>()> make;
    EventType type;
    // Whether a monitor registered with KitMask is to be called. The type is checked in either
    // case, so an event outside the mask still has to be classified correctly.
    bool inKitMask;
};

class EventMaskTableTest : public ::testing::TestWithParam<MaskCase>
{
protected:
    AppKitTest::ApplicationScope scope;
};

TEST_P(EventMaskTableTest, TypeAndKitMaskMembership)
{
    const MaskCase &c = GetParam();
    InputTest::ActiveWindow active;
    QList<EventType> seen;
    EventMonitor &monitor = EventMonitor::shared();
    // The handler writes to a local list by reference, while the monitor it is registered with is
    // shared, so it has to be removed before the test returns.
    const EventMonitor::Token token
        = monitor.addLocalMonitorForEvents(KitMask, [&](QEvent &, EventType type) {
              seen.append(type);
              return EventMonitorReply::pass();
          });

    const std::unique_ptr<QEvent> event = c.make();
    // Checked apart from the delivery, so that a wrong type can be told from a wrong mask test.
    EXPECT_EQ(eventTypeOf(*event), c.type);
    // Sent to the QWindow, since an event sent straight to a widget is not offered to monitors
    // (see EventsSentToAWidgetAreNotInput).
    QApplication::sendEvent(active.window->windowHandle(), event.get());
    // Removed before the held input is released, so that nothing sent for the release can end up
    // in seen.
    monitor.removeMonitor(token);
    // A press sent straight to the window leaves its button held for the application.
    TavrelTest::releaseHeldInput(active.window->windowHandle());

    // The whole list is compared, so a double call fails too: LeftDown must give exactly one
    // LeftMouseDown, LeftDragIsNotMajor an empty list.
    EXPECT_EQ(seen, c.inKitMask ? QList<EventType> { c.type } : QList<EventType> {});
}

// Qt has a single MouseMove type, so the held buttons decide those rows: middle held is
// OtherMouseDragged and in the mask, left held is LeftMouseDragged and outside it, none held is
// MouseMoved and outside it. Middle and back button share the Other types, and both press and
// release of a modifier key become FlagsChanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventMaskTableTest,
    ::testing::Values(
        MaskCase { "LeftDown",
                   [] { return mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton); },
                   EventType::LeftMouseDown, true },
        MaskCase {
            "LeftDoubleClickIsADown",
            [] { return mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton); },
            EventType::LeftMouseDown, true },
        MaskCase { "RightUp", [] { return mouse(QEvent::MouseButtonRelease, Qt::RightButton, {}); },
                   EventType::RightMouseUp, true },
        MaskCase {
            "MiddleDown",
            [] { return mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton); },
            EventType::OtherMouseDown, true },
        MaskCase { "BackButtonUp",
                   [] { return mouse(QEvent::MouseButtonRelease, Qt::BackButton, {}); },
                   EventType::OtherMouseUp, true },
        MaskCase { "MiddleDrag",
                   [] { return mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton); },
                   EventType::OtherMouseDragged, true },
        MaskCase { "LeftDragIsNotMajor",
                   [] { return mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton); },
                   EventType::LeftMouseDragged, false },
        MaskCase { "MoveIsNotMajor", [] { return mouse(QEvent::MouseMove, Qt::NoButton, {}); },
                   EventType::MouseMoved, false },
        MaskCase { "KeyDown", [] { return key(QEvent::KeyPress, Qt::Key_A); }, EventType::KeyDown,
                   true },
        MaskCase { "KeyUp", [] { return key(QEvent::KeyRelease, Qt::Key_A); }, EventType::KeyUp,
                   true },
        MaskCase { "ShiftIsFlagsChanged",
                   [] { return key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier); },
                   EventType::FlagsChanged, true },
        MaskCase { "AltReleaseIsFlagsChanged", [] { return key(QEvent::KeyRelease, Qt::Key_Alt); },
                   EventType::FlagsChanged, true },
        MaskCase { "WheelIsNotMajor",
                   []() -> std::unique_ptr<QEvent> {
                       // The angle delta of 120 is 15 degrees, one notch of a common wheel; the
                       // pixel delta stays null.
                       return std::make_unique<QWheelEvent>(
                           QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
                   },
                   EventType::ScrollWheel, false }),
    [](const auto &info) { return std::string(info.param.name); });

// Records the mouse presses and keys that reach it.
class RecordingWidget : public QWidget
{
public:
    QStringList received;

protected:
    void mousePressEvent(QMouseEvent *) override { received.append(u"press"_s); }
    // Keeps the text, which tells an original "a" from a replacement "b". As the base class is not
    // called, the event stays accepted and does not go on to the parent window.
    void keyPressEvent(QKeyEvent *event) override { received.append(event->text()); }
};

class EventMonitorTest : public ::testing::Test
{
protected:
    EventMonitorTest()
    {
        // Owned by the window once setParent() has run, so the raw pointer is valid as long as
        // active is and is not deleted here.
        recorder = new RecordingWidget;
        recorder->setFocusPolicy(Qt::StrongFocus);
        recorder->setParent(active.window.get());
        recorder->setGeometry(0, 0, 200, 200);
        // The window is already visible, and a child added to a visible parent stays hidden until
        // it is shown itself. The focus matters because keys sent to the window go to its focus
        // widget.
        recorder->show();
        recorder->setFocus();
    }
    // The shared monitor outlives the test and the handlers capture the test's locals by
    // reference, so a handler left registered would run on dangling references when a later test
    // sends an event.
    ~EventMonitorTest() override
    {
        for (EventMonitor::Token token : tokens)
            EventMonitor::shared().removeMonitor(token);
    }

    void monitor(EventMask mask, EventMonitor::Handler handler)
    {
        tokens.append(EventMonitor::shared().addLocalMonitorForEvents(mask, std::move(handler)));
    }

    // The key code is the upper-case form of the first character, as Qt's letter keys have the
    // values of the capital letters: "a" gives 'A', which is Qt::Key_A. The text must not be
    // empty.
    void sendKey(const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key(text.at(0).toUpper().unicode()), Qt::NoModifier,
                        text);
        QApplication::sendEvent(active.window->windowHandle(), &press);
    }

    // Declared first, so it is set up before the window and torn down after it.
    AppKitTest::ApplicationScope scope;
    InputTest::ActiveWindow active;
    RecordingWidget *recorder = nullptr;
    QList<EventMonitor::Token> tokens;
};

TEST_F(EventMonitorTest, PassedEventReachesTheWidget)
{
    int calls = 0;
    monitor(eventMaskForType(EventType::KeyDown), [&](QEvent &, EventType) {
        ++calls;
        return EventMonitorReply::pass();
    });
    sendKey(u"a"_s);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(recorder->received, QStringList { u"a"_s });
}

TEST_F(EventMonitorTest, SwallowedEventReachesNoLaterHandlerAndNoWidget)
{
    int later = 0;
    // Registered first on purpose: the second handler can show that a swallow ends the delivery
    // only if it comes after the swallowing one.
    monitor(eventMaskForType(EventType::KeyDown),
            [](QEvent &, EventType) { return EventMonitorReply::swallow(); });
    monitor(EventMaskAny, [&](QEvent &, EventType) {
        ++later;
        return EventMonitorReply::pass();
    });
    sendKey(u"a"_s);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(recorder->received.isEmpty());
}

TEST_F(EventMonitorTest, ReplacementIsDeliveredInsteadAndSeenByLaterHandlers)
{
    QStringList laterSaw;
    monitor(eventMaskForType(EventType::KeyDown), [](QEvent &event, EventType) {
        // Only "a" is replaced. Should the replacement be offered to this handler again, it would
        // pass instead of being replaced without end.
        if (static_cast<QKeyEvent &>(event).text() != u"a"_s)
            return EventMonitorReply::pass();
        return EventMonitorReply::replace(
            std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, u"b"_s));
    });
    monitor(eventMaskForType(EventType::KeyDown), [&](QEvent &event, EventType) {
        laterSaw.append(static_cast<QKeyEvent &>(event).text());
        return EventMonitorReply::pass();
    });
    sendKey(u"a"_s);
    // The "a" becomes "b" in the first handler, so both the second handler and the widget must
    // have seen "b" and no "a".
    EXPECT_EQ(laterSaw, QStringList { u"b"_s });
    EXPECT_EQ(recorder->received, QStringList { u"b"_s }); // and only once
}

TEST_F(EventMonitorTest, RemovedMonitorIsNotCalledEvenLaterInTheSameDelivery)
{
    int second = 0;
    // Captured by reference and filled in after the first handler is registered; the handler reads
    // it at delivery, when it holds the real token.
    EventMonitor::Token secondToken = 0;
    monitor(eventMaskForType(EventType::KeyDown), [&](QEvent &, EventType) {
        EventMonitor::shared().removeMonitor(secondToken);
        return EventMonitorReply::pass();
    });
    // Registered directly and not through monitor(), because the token is needed here. It comes
    // second so that the first handler can remove it before its turn in the same delivery.
    secondToken = EventMonitor::shared().addLocalMonitorForEvents(
        eventMaskForType(EventType::KeyDown), [&](QEvent &, EventType) {
            ++second;
            return EventMonitorReply::pass();
        });
    sendKey(u"a"_s);
    // The first handler now removes a token that is already gone; the key must still reach the
    // widget.
    sendKey(u"b"_s);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(recorder->received, (QStringList { u"a"_s, u"b"_s }));
}

TEST_F(EventMonitorTest, EventsSentToAWidgetAreNotInput)
{
    int calls = 0;
    monitor(EventMaskAny, [&](QEvent &, EventType) {
        ++calls;
        return EventMonitorReply::pass();
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
    // Goes to the widget itself, past the QWindow that sendKey() uses.
    QApplication::sendEvent(recorder, &press);
    EXPECT_EQ(calls, 0);
}

struct ModifierCase
{
    const char *name;
    Qt::KeyboardModifiers qt;
    ModifierFlags flags;
};

class ModifierMappingTest : public ::testing::TestWithParam<ModifierCase>
{
};

TEST_P(ModifierMappingTest, MapsBothWays)
{
    const ModifierCase &c = GetParam();
    EXPECT_EQ(modifierFlagsFromQt(c.qt), c.flags);
    EXPECT_EQ(qtModifiersFromFlags(c.flags), c.qt);
    // An ordinary key, because QKeyEvent::modifiers() adjusts the state when the key is itself a
    // modifier.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_A, c.qt);
    EXPECT_EQ(modifierFlagsOf(event), c.flags);
}

// Control and Command change places: Qt's Control is the kit's Command and Qt's Meta its Control.
// Since each row is checked in both directions, no two Qt modifiers here may share a flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModifierMappingTest,
    ::testing::Values(ModifierCase { "None", {}, {} },
                      ModifierCase { "ControlIsCommand", Qt::ControlModifier,
                                     ModifierFlag::Command },
                      ModifierCase { "AltIsOption", Qt::AltModifier, ModifierFlag::Option },
                      ModifierCase { "MetaIsControl", Qt::MetaModifier, ModifierFlag::Control },
                      ModifierCase { "ShiftAndKeypad", Qt::ShiftModifier | Qt::KeypadModifier,
                                     ModifierFlag::Shift | ModifierFlag::NumericPad }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ModifierSourceTest, InstalledSourceAnswersUntilRemoved)
{
    // Remembered before the fixed source is installed, to compare with after the inner block has
    // destroyed it.
    const ModifierSource *system = &ModifierSource::current();
    {
        InputTest::FixedModifierSource fixed(ModifierFlag::Option | ModifierFlag::Shift);
        EXPECT_EQ(&ModifierSource::current(), &fixed);
        EXPECT_EQ(ModifierSource::currentFlags(), ModifierFlag::Option | ModifierFlag::Shift);
    }
    // The fixed source's destructor sets a null source, which has to bring back this same object.
    EXPECT_EQ(&ModifierSource::current(), system);
}

} // namespace
