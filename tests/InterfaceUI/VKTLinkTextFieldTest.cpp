// The link text field: the text and its editor keep clear of the visible button, a hidden link
// gives the text the whole field, the button tracks the press (a release off it sends nothing,
// a release on it the link action, or the beep without one, never the ordinary action), and
// observers of the field hear link changes made on the cell.

#include "InterfaceUI/Controls/VKTLinkTextField.h"
#include "Platform/AppKit/Application.h"
#include "TestSupport/TavrelTest.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Drives the field with synthetic mouse events and reads the outcome from two recorders: a
// responder that logs each selector it receives and a beep sink that counts. The fixture gives the
// field a 100 × 20 frame and an ordinary action, and lends its sink to the shared application for
// the length of a test. Geometry checks and clicks rely on the same frame: x 95 lies on the
// visible button, x 20 on the text.
class LinkFieldResponder : public QObject, public Platform::Responder
{
public:
    LinkFieldResponder()
    {
        for (const QString &selector : { u"follow:"_s, u"edited:"_s })
            addActionHandler(selector, [this, selector](QObject *) { log.append(selector); });
    }
    QObject *responderObject() override { return this; }
    QStringList log;
};

class LinkFieldBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

class LinkTextFieldFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        field.setFrame(Platform::Rect(0, 0, 100, 20));
        field.setObjectValue(u"Document"_s);
        field.setTarget(&target);
        // The ordinary action is set and logged like the link action, so sending it by mistake
        // shows up in every comparison of the log.
        field.setAction(u"edited:"_s);
        Platform::Application::shared().setBeepSink(&beeps);
    }
    // The shared application outlives the fixture, so its pointer to the sink is taken back before
    // the member is destroyed.
    void TearDown() override { Platform::Application::shared().setBeepSink(nullptr); }

    // The target and the sink are declared before the field, so they are still alive while it is
    // destroyed.
    LinkFieldResponder target;
    LinkFieldBeeps beeps;
    VKTLinkTextField field;
};

TEST_F(LinkTextFieldFixture, TheTextAndItsEditorKeepClearOfTheButton)
{
    const Platform::Rect bounds(0, 0, 100, 20);
    EXPECT_EQ(field.cell().titleRectForBounds(bounds), Platform::Rect(0, 0, 86, 20));
    // The button is 10 wide and ends at the right edge (90 + 10 = 100); the text ends at 86, which
    // leaves a gap of 4 between them.
    EXPECT_EQ(field.cell().linkRectForBounds(bounds), Platform::Rect(90, -1, 10, 20));

    field.cell().setEditable(true);
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(20, 10));
    // Stops here without an editor, since the next lines go through the pointer.
    ASSERT_NE(field.fieldEditor(), nullptr);
    EXPECT_EQ(field.fieldEditor()->geometry().width(), 86);
    EXPECT_EQ(field.fieldEditor()->text(), u"Document"_s);
}

TEST_F(LinkTextFieldFixture, AHiddenLinkGivesTheTextTheWholeField)
{
    field.setLinkVisible(false);
    const Platform::Rect bounds(0, 0, 100, 20);
    EXPECT_EQ(field.cell().titleRectForBounds(bounds), bounds);
    // x 95 is where the visible button would be; the cell must not report exactly this pair of
    // flags there.
    EXPECT_NE(field.cell().hitTestForEvent(Platform::Point(95, 10), bounds, &field),
              Platform::CellHitContentArea | Platform::CellHitTrackableArea);

    field.cell().setEditable(true);
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(95, 10));
    ASSERT_NE(field.fieldEditor(), nullptr) << "a click at the right edge edits the text";
    EXPECT_EQ(field.fieldEditor()->geometry().width(), 100);
    // Opening the editor sends neither the link action nor the ordinary one.
    EXPECT_TRUE(target.log.isEmpty());
}

struct LinkClickCase
{
    const char *name;
    // An empty string stands for a field without a link action.
    QString linkAction;
    // Only the release varies; the press is on the button in every case.
    QPoint release;
    QStringList sent;
    int beeps;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LinkTextFieldClick : public LinkTextFieldFixture,
                           public ::testing::WithParamInterface<LinkClickCase>
{
};

TEST_P(LinkTextFieldClick, SendsTheLinkActionOnlyForAReleaseOverTheButton)
{
    const LinkClickCase &c = GetParam();
    field.setLinkAction(c.linkAction);
    QTest::mousePress(&field, Qt::LeftButton, {}, QPoint(95, 10));
    // Checked between press and release: the button is lit while it is held.
    EXPECT_EQ(field.cell().linkButtonCell().state(), Platform::CellStateOn);
    // The pointer moves first, so that tracking sees it leave the button before the release
    // arrives.
    QTest::mouseMove(&field, c.release);
    QTest::mouseRelease(&field, Qt::LeftButton, {}, c.release);
    // Pressed at 95 and released at 20, the log stays empty with no beep; released at 95 without a
    // link action, the log is empty too but one beep is counted.
    EXPECT_EQ(target.log, c.sent);
    EXPECT_EQ(beeps.count, c.beeps);
    EXPECT_EQ(field.cell().linkButtonCell().state(), Platform::CellStateOff);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkTextFieldClick,
                         ::testing::Values(
                             LinkClickCase {
                                 "OnTheButton", u"follow:"_s, QPoint(95, 10), { u"follow:"_s }, 0 },
                             LinkClickCase { "Outside", u"follow:"_s, QPoint(20, 10), {}, 0 },
                             LinkClickCase { "NoLinkAction", QString(), QPoint(95, 10), {}, 1 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkTextFieldFixture, ObserversHearLinkChangesMadeOnTheCell)
{
    // The spies watch the field while the changes go through its cell, so the cell has to pass
    // them on.
    QSignalSpy visible(&field, &VKTLinkTextField::linkVisibleChanged);
    QSignalSpy action(&field, &VKTLinkTextField::linkActionChanged);
    field.cell().setLinkVisible(false);
    // Setting the same value again must not signal, hence one signal for two calls.
    field.cell().setLinkVisible(false);
    field.cell().setLinkAction(u"follow:"_s);
    EXPECT_EQ(visible.count(), 1);
    EXPECT_EQ(action.count(), 1);
    // The field's getters have to agree with what was set on the cell.
    EXPECT_FALSE(field.isLinkVisible());
    EXPECT_EQ(field.linkAction(), u"follow:"_s);
}

} // namespace
