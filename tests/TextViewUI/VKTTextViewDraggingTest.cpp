// Text dragged onto the text view, on a real page. The overlay view lies over the page and takes
// only the program's objects, so Qt hands a plain-text drag on to the text view behind it: the
// events go to the overlay view, as they do under the pointer. A read-only text refuses the
// drag; an editable one stops the caret's blink while the drag lasts and inserts the dropped
// text as typed text at the character boundary under the pointer.

#include "TextViewUI/VKTTextView.h"

#include "MarginUI/VKTOverlayView.h"
#include "Platform/Foundation/Error.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextTransformationLog.h"
#include "TextViewUI/VKTTextWebView.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds dragPageWait(30);

// Natural text "abcdefgh\nklm".
const auto draggingDocument = u"<body><p id=\"1\">abcdefgh</p><p id=\"2\">klm</p></body>"_s;

class VKTTextViewDraggingTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { s_view = new VKTTextView(Platform::Rect(0, 0, 600, 400)); }
    static void TearDownTestSuite()
    {
        delete s_view;
        s_view = nullptr;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_view);
        s_view->setContentEditable(false);
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            draggingDocument, QUrl(), [&] { loaded = true; },
            [](const Platform::Error &error) {
                ADD_FAILURE() << error.localizedDescription().toStdString();
            });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, dragPageWait));
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] { return s_view->textWebView()->hasCurrentGeometry(); }, dragPageWait));
        s_view->transformationLog()->clear();
        s_view->setSelectedRange(VKTNaturalRangeMake(0, 0), 1, false);
    }

    static QString text() { return s_view->lookupTable()->string(); }
    // The overlay view's widget point at the caret before natural location \a location.
    static QPoint pointBefore(quint64 location)
    {
        VKTOverlayView *overlay = s_view->overlayView();
        const Platform::Rect caret = s_view->textWebView()->rectForNaturalLocation(location, 1);
        const Platform::Point inView = overlay->convertPointFromLocation(
            { caret.origin.x, caret.origin.y + caret.size.height / 2 });
        return overlay->boundsTransform().map(inView.toQPointF()).toPoint();
    }

    static VKTTextView *s_view;
};

VKTTextView *VKTTextViewDraggingTest::s_view = nullptr;

TEST_F(VKTTextViewDraggingTest, PlainTextDroppedOnTheTextIsTypedWhereThePointerIs)
{
    struct Case
    {
        const char *name;
        bool editable;
        const char *mimeType;
        QByteArray data;
        bool held; // input is held: an edit or the owner's saving of the text is running
        bool unselected; // the view has no selection (an overlay of the owner is selected)
        bool entered; // the drag is taken over the text (by the text view or the overlays)
        Qt::DropAction move; // what the move answers
        bool dropped;
        QString after;
    };
    const Case cases[] = {
        { "ReadOnlyRefuses", false, "text/plain", "XY", false, false, true, Qt::IgnoreAction, false,
          u"abcdefgh\nklm"_s },
        { "EditableTakesACopy", true, "text/plain", "XY", false, false, true, Qt::CopyAction, true,
          u"abcdXYefgh\nklm"_s },
        { "OtherDataIsNotTheTextViews", true, "application/x-unknown", "XY", false, false, false,
          Qt::IgnoreAction, false, u"abcdefgh\nklm"_s },
        { "EmptyTextDropsNothing", true, "text/plain", "", false, false, true, Qt::CopyAction,
          false, u"abcdefgh\nklm"_s },
        { "RefusedWhileInputIsHeld", true, "text/plain", "XY", true, false, true, Qt::IgnoreAction,
          false, u"abcdefgh\nklm"_s },
        { "TypedWithoutASelection", true, "text/plain", "XY", false, true, true, Qt::CopyAction,
          true, u"abcdXYefgh\nklm"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        s_view->setContentEditable(c.editable);
        VKTOverlayView *overlay = s_view->overlayView();
        overlay->startCaretTimer();
        QMimeData data;
        data.setData(QString::fromLatin1(c.mimeType), c.data);
        if (c.unselected)
            s_view->setSelectedRange(VKTNaturalRangeMakeNone());
        std::optional<VKTTextView::InputHold> hold;
        if (c.held)
            hold.emplace(s_view);
        const QPoint at = pointBefore(4);

        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(overlay, &enter);
        EXPECT_EQ(enter.isAccepted(), c.entered);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(overlay, &move);
        EXPECT_EQ(move.isAccepted() ? move.dropAction() : Qt::IgnoreAction, c.move);
        EXPECT_EQ(overlay->isCaretTimerRunning(), !c.editable || !c.entered)
            << "the caret stops blinking while text is dragged over editable text";
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(overlay, &drop);
        EXPECT_EQ(drop.isAccepted(), c.dropped);
        if (c.dropped) {
            EXPECT_TRUE(
                TavrelTest::processEventsUntil([&] { return text() == c.after; }, dragPageWait))
                << text().toStdString();
            EXPECT_EQ(s_view->transformationLog()->transformations().size(), 1) << "one insertion";
            EXPECT_EQ(s_view->selectedRange(), VKTNaturalRangeMake(6, 0)) << "after the drop";
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(text(), c.after);
            EXPECT_TRUE(s_view->transformationLog()->transformations().isEmpty());
        }
        hold.reset();
        overlay->stopCaretTimer();
    }
}

} // namespace
