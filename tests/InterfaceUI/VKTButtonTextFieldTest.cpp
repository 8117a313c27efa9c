// The button text field and its cell: where the button lands for a text (empty, a marker, a
// text that wraps, the right-edge position, a larger image set afterwards), that the layout is
// reused for the same text and width, what a release over or off the button does (the action,
// nothing, the beep without an action), and that editing starts from the text alone.

#include "InterfaceUI/Controls/VKTButtonTextField.h"
#include "Externals/WZFoundation/Views/WZGrowingTextField.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/ObjectValue.h"
#include "TestSupport/TavrelTest.h"

#include <QMouseEvent>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks the cell on its own through a fixture, then the whole field through simulated mouse
// events. The fixture gives the cell a fixed font and a 10 by 10 image, and puts a counting beep
// sink into the shared application; a responder counts the "follow:" actions, so a release is
// judged by two counters. Tests that click first ask the cell for the button's rectangle and work
// out their points from it, which keeps them free of font metrics. The value and the image must
// therefore be set before the rectangle is read.
QImage buttonTextFieldImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

class ButtonFieldResponder : public QObject, public Platform::Responder
{
public:
    ButtonFieldResponder()
    {
        addActionHandler(u"follow:"_s, [this](QObject *) { ++followed; });
    }
    QObject *responderObject() override { return this; }
    int followed = 0;
};

class ButtonFieldBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

class ButtonTextCellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cell.setFont(QFont(u"DejaVu Sans"_s, 10));
        cell.setButtonImage(buttonTextFieldImage(10));
        Platform::Application::shared().setBeepSink(&beeps);
    }
    // The application outlives each test while the sink is a member of the fixture, so it has to
    // be taken out here; otherwise the application would keep a pointer to a destroyed object.
    void TearDown() override { Platform::Application::shared().setBeepSink(nullptr); }

    VKTButtonTextFieldCell cell;
    ButtonFieldBeeps beeps;
    const Platform::Rect bounds { 0, 0, 200, 100 };
};

TEST_F(ButtonTextCellFixture, AnEmptyStringStillGetsTheSpaceAndTheButton)
{
    cell.setObjectValue(QString());
    ASSERT_TRUE(cell.stringWithAttachment().has_value());
    // No characters of text, plus the space, plus the one character that stands for the
    // attachment: 0 + 1 + 1 = 2.
    EXPECT_EQ(cell.stringWithAttachment()->length(), 2);
    const Platform::Rect button = cell.buttonRectForBounds(bounds);
    EXPECT_EQ(button.size, Platform::Size(10, 10));
    // A range and not an exact number, since the width of the space depends on the font.
    EXPECT_GT(button.origin.x, 2.0) << "one space in";
    EXPECT_LT(button.origin.x, 10.0);
}

TEST_F(ButtonTextCellFixture, AValueThatIsNoTextHasNoButton)
{
    cell.setObjectValue(Platform::bindingMarkerVariant(Platform::BindingMarker::NoSelection));
    EXPECT_FALSE(cell.stringWithAttachment().has_value());
    EXPECT_EQ(cell.buttonRectForBounds(bounds), Platform::Rect());
    // The point lies inside the bounds, so it is the absent button and not a miss of the cell that
    // rules out this pair of flags.
    EXPECT_NE(cell.hitTestForEvent(Platform::Point(1, 1), bounds, nullptr),
              Platform::CellHitContentArea | Platform::CellHitTrackableArea);
}

TEST_F(ButtonTextCellFixture, TheButtonFollowsTheTextAndWrapsWithIt)
{
    cell.setObjectValue(u"Interview"_s);
    const Platform::Rect oneLine = cell.buttonRectForBounds(bounds);
    // Asked twice on purpose: the first call lays the text out, the second must return the same
    // rectangle from the kept layout, leaving the count at 1.
    EXPECT_EQ(cell.buttonRectForBounds(bounds), oneLine);
    EXPECT_EQ(cell.layoutCount(), 1) << "the same text and width reuse the layout";

    // Narrow enough that the button cannot stay on the text's line.
    const double textWidth = oneLine.origin.x;
    // The button's x is the width of the text with its space, because the bounds begin at 0. The
    // button needs 10 more points and gets 6, so it has to move to the next line.
    const Platform::Rect narrow(0, 0, textWidth + 6, 100);
    const Platform::Rect wrapped = cell.buttonRectForBounds(narrow);
    EXPECT_GT(wrapped.origin.y, oneLine.origin.y) << "on the second line";
    EXPECT_LT(wrapped.origin.x, oneLine.origin.x);
    // The other width makes the kept layout unusable, hence exactly one more.
    EXPECT_EQ(cell.layoutCount(), 2);

    // The value is set again after the position, so the rectangle read next does not depend on
    // whether a new position alone renews the layout.
    cell.setButtonPosition(1);
    cell.setObjectValue(u"Interview"_s);
    const Platform::Rect right = cell.buttonRectForBounds(bounds);
    // Bounds 200 wide less the image's 10.
    EXPECT_EQ(right.origin.x, 190.0) << "the right edge";
    EXPECT_EQ(right.origin.y, oneLine.origin.y) << "on the attachment's line";
}

TEST_F(ButtonTextCellFixture, ALargerImageGrowsTheButtonAtOnce)
{
    cell.setObjectValue(u"Doc"_s);
    EXPECT_EQ(cell.buttonRectForBounds(bounds).size, Platform::Size(10, 10));
    // Text and width stay the same here and the value is not set again. A layout reused on those
    // two alone would still answer 10 by 10, so a new image has to reach the rectangle by itself.
    cell.setButtonImage(buttonTextFieldImage(16));
    EXPECT_EQ(cell.buttonRectForBounds(bounds).size, Platform::Size(16, 16));
}

// One release: whether an action is set, where the mouse goes up, and the counts of actions and
// beeps expected afterwards.
struct ButtonReleaseCase
{
    const char *name;
    bool withAction;
    bool releaseOverButton;
    int followed;
    int beeps;
};

class ButtonTextCellRelease : public ButtonTextCellFixture,
                              public ::testing::WithParamInterface<ButtonReleaseCase>
{
};

TEST_P(ButtonTextCellRelease, ActsOnlyOverTheButton)
{
    const ButtonReleaseCase &c = GetParam();
    ButtonFieldResponder target;
    cell.setTarget(&target);
    if (c.withAction)
        cell.setAction(u"follow:"_s);
    // The rectangle follows the text, so the value comes before the points are worked out.
    cell.setObjectValue(u"Doc"_s);
    const Platform::Rect button = cell.buttonRectForBounds(bounds);
    const Platform::Point on(button.origin.x + 5, button.origin.y + 5);
    // The press over the button shows it pressed; a drag off releases it.
    EXPECT_EQ(cell.hitTestForEvent(on, bounds, nullptr), 5u);
    EXPECT_EQ(cell.buttonCell().state(), Platform::CellStateOn);
    EXPECT_NE(cell.hitTestForEvent(Platform::Point(150, 50), bounds, nullptr), 5u);
    EXPECT_EQ(cell.buttonCell().state(), Platform::CellStateOff);
    // The button is already off again at this point, so "DraggedBackOn" shows that the place of
    // the release decides, not the state left by the last hit test.
    const Platform::Point release = c.releaseOverButton ? on : Platform::Point(150, 50);
    // The result is false even when the action was sent, so a caller can't tell from it whether
    // the button was used.
    EXPECT_FALSE(cell.trackMouse(release, bounds, nullptr, true)) << "never a value";
    EXPECT_EQ(target.followed, c.followed);
    EXPECT_EQ(beeps.count, c.beeps);
}

// The case names become part of the test names, where googletest accepts only letters and digits,
// and each must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonTextCellRelease,
                         ::testing::Values(ButtonReleaseCase { "DraggedBackOn", true, true, 1, 0 },
                                           ButtonReleaseCase { "DraggedOff", true, false, 0, 0 },
                                           ButtonReleaseCase { "NoAction", false, true, 0, 1 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ButtonTextCellFixture, CoverAttributeFillsOnlyTheGaps)
{
    Platform::AttributedString text(u"ab"_s);
    // The range is a start and a length, so it covers "a" alone. Covering with blue then leaves
    // "a" red and gives blue to "b", which had no colour.
    text.addAttribute(u"Colour"_s, u"red"_s, Platform::Range(0, 1));
    const Platform::AttributedString covered
        = VKTButtonTextFieldCell::coverAttributeString(text, u"Colour"_s, u"blue"_s);
    EXPECT_EQ(covered.attribute(u"Colour"_s, 0), QVariant(u"red"_s));
    EXPECT_EQ(covered.attribute(u"Colour"_s, 1), QVariant(u"blue"_s));
    // An invalid value adds nothing and the text comes back equal; an empty attribute name, in
    // contrast, is a caller's error and throws.
    EXPECT_EQ(VKTButtonTextFieldCell::coverAttributeString(text, u"Colour"_s, QVariant()), text);
    EXPECT_THROW(VKTButtonTextFieldCell::coverAttributeString(text, QString(), u"x"_s),
                 Platform::InternalInconsistency);
}

TEST(VKTButtonTextField, APressOnTheButtonSendsTheActionAndEditingShowsTheTextAlone)
{
    ButtonFieldResponder target;
    VKTButtonTextField field;
    field.setFrame(Platform::Rect(0, 0, 200, 20));
    field.setButtonImage(buttonTextFieldImage(10));
    field.setObjectValue(u"Document 1"_s);
    field.setTarget(&target);
    field.setAction(u"follow:"_s);
    // Read from the field's own bounds, so the point can go to the click without conversion. Five
    // points in is the middle of the image, and cutting to whole numbers stays inside it.
    const Platform::Rect button = field.cell().buttonRectForBounds(field.bounds());
    QTest::mouseClick(&field, Qt::LeftButton, {},
                      QPoint(int(button.origin.x + 5), int(button.origin.y + 5)));
    EXPECT_EQ(target.followed, 1);
    EXPECT_EQ(field.fieldEditor(), nullptr);
    // The arrow over the button, the I-beam over the text.
    const auto moveTo = [&](const QPointF &point) {
        // Built by hand with no button held, which makes it a hover and not a drag. It is
        // delivered at once, so the cursor can be checked on the following line.
        QMouseEvent move(QEvent::MouseMove, point, field.mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&field, &move);
    };
    moveTo(QPointF(button.origin.x + 5, button.origin.y + 5));
    EXPECT_EQ(field.cursor().shape(), Qt::ArrowCursor);
    moveTo(QPointF(3, 5));
    EXPECT_EQ(field.cursor().shape(), Qt::IBeamCursor);

    // Editing is allowed only from here on; the click at (3, 5), over the text, then opens the
    // field editor.
    field.cell().setEditable(true);
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(3, 5));
    ASSERT_NE(field.fieldEditor(), nullptr);
    EXPECT_EQ(field.fieldEditor()->attributedStringValue().string(), u"Document 1"_s)
        << "no trailing space, no button";
    // Still 1 from the first click: a click on the text starts editing and sends nothing.
    EXPECT_EQ(target.followed, 1);
}

} // namespace
