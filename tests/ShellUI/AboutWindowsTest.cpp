// The About window's text and toggling, the acknowledgments resource, and the feedback drag
// window's presses and modal end.

#include "DialogTestSupport.h"
#include "LibraryUI/VKTFeedbackDragFileWindowController.h"
#include "Platform/Foundation/Bundle.h"
#include "ShellUI/VKTAboutWindowController.h"
#include "ShellUI/VKTAcknowledgmentsWindowController.h"
#include "TestSupport/TavrelTest.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextBrowser>

using namespace Qt::StringLiterals;

namespace {

// Drives each window controller through its public actions and reads the outcome back from its
// widgets. The About tests make a controller of their own each time, so a count or pointer from
// one never carries over to the next. The feedback tests share a fixture that shows the window,
// puts a recorder in place of the drag and counts beeps, so a press is judged by the recorded
// paths, the recorded point and the beep count.
TEST(AboutWindowTest, TextHoldsNameVersionBuildCreditsAndCopyrightInOrder)
{
    VKTAboutWindowController about;
    about.showAboutWindow(nullptr);
    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    const QString text = about.textView()->toPlainText();
    const QString version
        = u"Version %1 (%2)"_s.arg(bundle.shortVersionString(), bundle.bundleVersion());
    // indexOf gives -1 for text that is absent, so the chain of comparisons below proves presence
    // as well as order. With missing credits, for instance, -1 is not greater than the version's
    // position and the check fails.
    const qsizetype name = text.indexOf(bundle.bundleName());
    const qsizetype versionAt = text.indexOf(version);
    const qsizetype credits = text.indexOf(u"qualitative data analysis"_s);
    const qsizetype copyright = text.indexOf(VKTAboutWindowController::humanReadableCopyright());
    EXPECT_EQ(name, 0);
    EXPECT_GT(versionAt, name);
    EXPECT_GT(credits, versionAt);
    EXPECT_GT(copyright, credits);
    EXPECT_FALSE(about.imageView()->pixmap().isNull());
    // The window opens on the name, not scrolled to the copyright at the end.
    EXPECT_EQ(about.textView()->textCursor().position(), 0);
    EXPECT_EQ(about.textView()->verticalScrollBar()->value(), 0);

    // A show that filled the view again would leave the name and credits in it twice, and the text
    // would no longer equal the first reading.
    about.showAboutWindow(nullptr);
    EXPECT_EQ(about.textView()->toPlainText(), text) << "the text is built once";
    about.hideAboutWindow(nullptr);
}

TEST(AboutWindowTest, ToggleFromVisibleButNotKey)
{
    VKTAboutWindowController about;
    Platform::Window other;
    about.showAboutWindow(nullptr);
    // Takes the key status away while the About window stays on screen. The two assertions after
    // it make sure the toggle really starts from that state.
    other.makeKeyAndOrderFront();
    ASSERT_TRUE(about.window()->isVisible());
    ASSERT_FALSE(about.window()->isKeyWindow());

    // Three toggles walk the states: visible but not key comes to the front, visible and key
    // hides, hidden shows again as key. A toggle that looked at visibility alone would hide the
    // window at the first step.
    about.toggleAboutWindow(nullptr);
    EXPECT_TRUE(about.window()->isVisible());
    EXPECT_TRUE(about.window()->isKeyWindow());
    about.toggleAboutWindow(nullptr);
    EXPECT_FALSE(about.window()->isVisible());
    about.toggleAboutWindow(nullptr);
    EXPECT_TRUE(about.window()->isVisible());
    EXPECT_TRUE(about.window()->isKeyWindow());
    about.hideAboutWindow(nullptr);
    other.orderOut();
}

TEST(AboutWindowTest, AcknowledgmentsNameTheLinkedComponentsAndAreKept)
{
    VKTAboutWindowController about;
    about.showAcknowledgments(nullptr);
    VKTAcknowledgmentsWindowController *acknowledgments = about.acknowledgmentsWindowController();
    ASSERT_NE(acknowledgments, nullptr);
    const QString text = acknowledgments->textView()->toPlainText();
    for (const QString &component :
         { u"Qt 6"_s, u"SQLite"_s, u"ICU"_s, u"libplist"_s, u"Poppler"_s, u"Gumbo"_s, u"minizip"_s,
           u"FFmpeg"_s, u"libheif"_s, u"QtKeychain"_s, u"OpenStreetMap"_s, u"world-countries"_s,
           u"Blue Marble"_s })
        EXPECT_TRUE(text.contains(component)) << component.toStdString();
    about.showAcknowledgments(nullptr);
    EXPECT_EQ(about.acknowledgmentsWindowController(), acknowledgments);
    acknowledgments->cancelOperation(nullptr);
    EXPECT_FALSE(acknowledgments->window()->isVisible());
}

class FeedbackDragTest : public ::testing::Test
{
protected:
    FeedbackDragTest()
    {
        window.setDragStarter([this](const QStringList &paths, const QPoint &point) {
            dragged = paths;
            at = point;
        });
        window.showWindow(nullptr);
    }
    // The destructor body runs before the members go, so the window closes while the lists the
    // recorder writes to still exist.
    ~FeedbackDragTest() override { window.close(); }
    QPoint iconCentre() { return window.dragIcon()->geometry().center(); }

    ShellUIDialogTest::BeepCounter beeps;
    VKTFeedbackDragFileWindowController window { { u"/tmp/a.txt"_s, u"/tmp/b.zip"_s } };
    QStringList dragged;
    QPoint at;
};

TEST_F(FeedbackDragTest, PressOnTheIconDragsTheListedPaths)
{
    window.mouseDown(iconCentre());
    EXPECT_EQ(dragged, (QStringList { u"/tmp/a.txt"_s, u"/tmp/b.zip"_s }));
    // The starter gets a point 16 left of and 16 above the press: a press at (50, 40) would be
    // recorded as (34, 24).
    EXPECT_EQ(at, iconCentre() - QPoint(16, 16));
    EXPECT_EQ(beeps.count, 0);
}

TEST_F(FeedbackDragTest, PressOutsideTheIconOrWithoutFilesBeepsAndDragsNothing)
{
    window.mouseDown(QPoint(2, 2));
    EXPECT_EQ(beeps.count, 1);
    // With an empty list even a press on the icon is refused. The beep count is cumulative, so it
    // goes from 1 to 2.
    window.setFilelist({});
    window.mouseDown(iconCentre());
    EXPECT_EQ(beeps.count, 2);
    EXPECT_TRUE(dragged.isEmpty());
}

TEST_F(FeedbackDragTest, ClosingEndsAModalRunWithOne)
{
    // The modal run blocks its caller, so the closing action is handed over as a separate function
    // to run while the other one waits.
    ShellUIDialogTest::scriptThenShow(
        [&] { window.okPressedAction(nullptr); },
        [&] {
            EXPECT_EQ(Platform::Application::shared().runModalForWindow(window.window()),
                      Platform::ModalResponseOK);
        });
    EXPECT_FALSE(window.window()->isVisible());
}

} // namespace
