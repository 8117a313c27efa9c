// The overlay view over a fake document whose text positions are integers (ten characters a
// line, 10 x 20 units each) and whose rect objects are plain rectangles on pages: the coalesced
// update, scrolling without rebuilding, the reuse of a text overlay's views as it shrinks, the
// caret's views and timer, colours and handles by state, an overlay listed twice, the hit order,
// keyboard moves with their clamps and refusals, unusable timestamp rectangles, and the drawing
// views' own rules (marks, timestamp frames, change checks).

#include "MarginUI/VKTOverlayView.h"

#include "Common/VKTInterfaceColor.h"
#include "Margin/VKTOverlayGeometry.h"
#include "Margin/VKTRectOverlay.h"
#include "Margin/VKTSynchroListEntryTextOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayViewDataSource.h"
#include "MarginUI/VKTOverlayViewDelegate.h"
#include "MarginUI/VKTSynchroListEntryTextOverlayView.h"
#include "MarginUI/VKTTextOverlayView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>

#include <functional>
#include <memory>
#include <utility>

#include "TestSupport/LinedDocument.h"
#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

using namespace Qt::StringLiterals;
using Platform::Point;
using Platform::Rect;

namespace {

// Boxes a natural range the way the overlays store it. The documents here read it back with
// naturalRangeValue, so each range a test hands to an overlay has to be made in this form. A
// length of 0 stands for a caret.
QVariant textRange(quint64 location, quint64 length)
{
    return VKTNaturalRangeBoxing::valueWithNaturalRange(VKTNaturalRangeMake(location, length));
}

// Answers the view's questions from arithmetic alone, so a test can work out every rectangle by
// hand. The public members are switches a test sets before the view asks: fixed answers, a drop
// target, and two callbacks that run in the middle of a question to imitate an owner that changes
// the view while answering it. Positions are qint64 values boxed in a QVariant.
class FakeDocument : public VKTOverlayViewDataSource
{
public:
    static constexpr int LineLength = 10;

    // The order matters. The question is counted first, then the callbacks run, and only then is
    // an answer chosen, so whatever a callback changes in this object already shows in the answer.
    // A fixed list is given for every range, timestampRects before textRects; without one the
    // range is laid out in lines of ten characters.
    QList<Rect> overlayRectsForRange(VKTOverlayView *, const QVariant &range, quint64) override
    {
        ++rectQuestions;
        // The callback is taken out of the member before it is called. It usually changes the
        // view, which may ask for rectangles again; with the member already empty, such an inner
        // question cannot start the callback a second time.
        if (whileAnswering)
            std::exchange(whileAnswering, nullptr)();
        // Unlike the callback above, this one stays set and runs at each question about an empty
        // range, until the test clears it.
        if (whilePlacingACaret && VKTNaturalRangeBoxing::naturalRangeValue(range).length == 0)
            whilePlacingACaret();
        if (timestampRects)
            return *timestampRects;
        if (textRects)
            return *textRects;
        const VKTNaturalRange r = VKTNaturalRangeBoxing::naturalRangeValue(range);
        return LinedDocument::rectsForRange(r.location, r.length, LineLength);
    }
    QVariant startPositionForRange(VKTOverlayView *, const QVariant &range) override
    {
        return qint64(VKTNaturalRangeBoxing::naturalRangeValue(range).location);
    }
    // The end is exclusive: location 5 with length 22 ends at 27, the position after the last
    // character. For an empty range the start and the end are equal.
    QVariant endPositionForRange(VKTOverlayView *, const QVariant &range) override
    {
        const VKTNaturalRange r = VKTNaturalRangeBoxing::naturalRangeValue(range);
        return qint64(r.location + r.length);
    }
    // Takes its two positions in either order, as a drag to the left of the press hands them over:
    // 5 and 2 give location 2, length 3, the same as 2 and 5. Equal positions give an empty range,
    // which is a caret.
    QVariant rangeFromStartPosition(VKTOverlayView *, const QVariant &a, const QVariant &b) override
    {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return textRange(quint64(std::min(x, y)), quint64(std::abs(x - y)));
    }
    // Document rectangles and overlay rectangles are the same here, so this method and the next
    // only unbox and box. A test can therefore compare an overlay's stored rectangle directly with
    // the location coordinates it used.
    Rect overlayRectForRect(VKTOverlayView *, const QVariant &rect) override
    {
        return rect.value<Rect>();
    }
    QVariant rectForOverlayRect(VKTOverlayView *, const Rect &rect) override
    {
        return QVariant::fromValue(rect);
    }
    // Has three kinds of answer that the gestures treat differently. A fixed bounds wins over
    // everything; no pages at all gives nullopt, under which the gesture cases are not limited;
    // pages that all miss the point give an empty rectangle, under which a corner drag is refused.
    std::optional<Rect> boundsForRectOverlayForPoint(VKTOverlayView *, const Point &p) override
    {
        if (bounds)
            return bounds;
        if (pages.isEmpty())
            return std::nullopt;
        for (const Rect &page : std::as_const(pages)) {
            if (page.contains(p))
                return page;
        }
        return Rect();
    }

    QVariant positionForRangeFromPoint(VKTOverlayView *, const Point &p) override
    {
        const qint64 line = std::max<qint64>(0, qint64(std::floor(p.y / 20)));
        const qint64 column = std::clamp<qint64>(qint64(std::round(p.x / 10)), 0, LineLength);
        return line * LineLength + column;
    }
    // The point plays no part in the answer. Type 3 gives location 300 and type 6 gives 600, so a
    // test reads from the new overlay's range which unit the view asked for.
    QVariant rangeOfTextOverlayForPoint(VKTOverlayView *, const Point &, quint64 type) override
    {
        return textRange(100 * type, 1); // the type, readable from the range
    }
    QVariant selectionAnchorForMousePosition(VKTOverlayView *, const QVariant &) override
    {
        return anchor;
    }

    // Offers an operation for one overlay and refuses the others, so a test can see the view pass
    // over refused overlays. With dropTarget left null, every real overlay is refused.
    Platform::DragOperation validateDrop(VKTOverlayView *, const Platform::DraggingInfo &,
                                         VKTOverlay *overlay) override
    {
        return overlay == dropTarget ? Platform::DragOperation(1) : Platform::DragOperation(0);
    }
    bool acceptDrop(VKTOverlayView *, const Platform::DraggingInfo &, VKTOverlay *overlay) override
    {
        dropped.append(overlay);
        return true;
    }
    bool answersTextUnits() const override { return textUnits; }

    QList<Rect> pages;
    // Answered for every point when set, whatever the pages.
    std::optional<Rect> bounds;
    // Left invalid unless a test sets it, which tells the view that there is no anchor.
    QVariant anchor;
    VKTOverlay *dropTarget = nullptr;
    QList<VKTOverlay *> dropped;
    bool textUnits = true;
    // Set to an empty list, this still counts as an answer, namely no rectangles; only nullopt
    // lets the question go on to textRects and then to the line layout.
    std::optional<QList<Rect>> timestampRects;
    std::optional<QList<Rect>> textRects;
    int rectQuestions = 0;
    // Run once, from inside the next rectangle question.
    std::function<void()> whileAnswering;
    // Run from inside every question about an empty range (where a caret or a text handle goes).
    std::function<void()> whilePlacingACaret;
};

// Keeps what the view tells its delegate, in order, so that tests can check both that a message
// came and that it came just once. A few members make it act from inside a message, by clearing
// the overlays or running a callback, which is how the tests reach the view in the middle of a
// gesture step.
class Recorder : public VKTOverlayViewDelegate
{
public:
    void didChangeOverlays(VKTOverlayView *, const VKTOverlayList &overlays) override
    {
        changes.append(overlays);
    }
    // Counts before it acts, so the step is on record even when the callback ends the gesture.
    // Clearing the overlays here removes the very overlay the gesture is changing.
    void changingOverlays(VKTOverlayView *view, const VKTOverlayList &) override
    {
        ++changing;
        if (clearWhileChanging)
            view->setOverlays({});
        if (whileChanging)
            whileChanging(view);
    }
    void didAddOverlay(VKTOverlayView *, VKTOverlay *overlay) override { added.append(overlay); }
    // Comes before the new overlay is kept and selected. Emptying the list at this point makes the
    // view cope with an overlay that is already gone when it goes on to add it.
    void willAddOverlay(VKTOverlayView *view, VKTOverlay *) override
    {
        if (clearWhileAdding)
            view->setOverlays({});
    }
    void didSelectOverlays(VKTOverlayView *, const VKTOverlayList &overlays) override
    {
        selections.append(overlays);
    }
    void handleClickAtPoint(VKTOverlayView *, const Point &point) override { clicks.append(point); }
    // Decides whether a plain click on an overlay that is already selected takes it out of the
    // selection. False by default, so such a click leaves the selection as it is.
    bool shouldDeselectOverlay(VKTOverlayView *, VKTOverlay *) override { return deselect; }
    VKTTextOverlay *topmostNonCollapsedTextOverlayAtPoint(VKTOverlayView *, const Point &) override
    {
        return topmost;
    }
    void didDoubleClickOverlay(VKTOverlayView *, VKTOverlay *overlay) override
    {
        doubleClicked.append(overlay);
    }
    void didRemoveOverlays(VKTOverlayView *, const VKTOverlayList &overlays) override
    {
        removals.append(overlays);
    }
    void didHighlightOverlay(VKTOverlayView *, VKTOverlay *overlay) override
    {
        highlights.append(overlay);
    }

    QList<VKTOverlayList> removals;
    QList<VKTOverlay *> highlights;

    QList<VKTOverlayList> changes;
    QList<VKTOverlayList> selections;
    QList<VKTOverlay *> added;
    QList<VKTOverlay *> doubleClicked;
    QList<Point> clicks;
    int changing = 0;
    bool clearWhileChanging = false;
    bool clearWhileAdding = false;
    std::function<void(VKTOverlayView *)> whileChanging;
    bool deselect = false;
    VKTTextOverlay *topmost = nullptr;
};

// Gives each test a view in a host view, with a fake document and a recorder attached. Tests
// mostly call the view's own entry points (mouseDownAt, updateView, caretTimerFired) instead of
// sending events or waiting for timers, so each step happens at a known moment.
class OverlayViewTest : public ::testing::Test
{
protected:
    // The frame and the location rectangle are both 200 x 100, so one location unit is one point
    // and the numbers in the tests serve as both. Flipped, y grows downwards as the lines of the
    // fake document do. The update at the end brings the view to rest before a test begins.
    void SetUp() override
    {
        view.setFlipped(true);
        view.setDataSource(&document);
        view.setDelegate(&recorder);
        view.setLocationRect(Rect(0, 0, 200, 100));
        view.updateView();
    }

    std::shared_ptr<VKTTextOverlay> text(quint64 location, quint64 length)
    {
        auto overlay = std::make_shared<VKTTextOverlay>();
        overlay->setRange(textRange(location, length));
        return overlay;
    }
    std::shared_ptr<VKTRectOverlay> rect(const Rect &r)
    {
        auto overlay = std::make_shared<VKTRectOverlay>();
        overlay->setRect(QVariant::fromValue(r));
        return overlay;
    }

    // The order of these members matters at the end of a test, when they are destroyed from the
    // last to the first. The view has to go before its host, since a host destroyed first would
    // delete its child widget, which is not on the heap. The document and the recorder outlive
    // both.
    FakeDocument document;
    Recorder recorder;
    WZView host { Rect(0, 0, 200, 100) };
    VKTOverlayView view { Rect(0, 0, 200, 100), &host };
};

// Three changes in a row (the list, a colour, the selection) leave one update waiting, and a
// single pass through the event loop brings the views up to date. Characters 3 to 7 of the first
// line become (30, 0, 40, 20).
TEST_F(OverlayViewTest, CoalescesAndScrollsWithoutRebuilding)
{
    auto overlay = text(3, 4);
    view.setOverlays({ overlay });
    overlay->setFillColor(Qt::red);
    view.setSelectedOverlays({ overlay });
    EXPECT_TRUE(view.isUpdateScheduled());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !view.isUpdateScheduled(); }));
    const QList<Platform::View *> views = view.overlayViewsForOverlay(overlay.get());
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0]->frame(), Rect(30, 0, 40, 20));

    // Frame 200 x 50 over 100 x 100: scale 2 and 0.5.
    view.setFrame(Rect(0, 0, 200, 50));
    view.setLocationRect(Rect(0, 0, 100, 100));
    EXPECT_EQ(view.convertPointFromLocation({ 10, 10 }), Point(20, 5));
    // From here on only the origin of the location rectangle changes, not its size. The bounds
    // origin then moves by the scale, 50 * 2 = 100 and 20 * 0.5 = 10, while the drawing views keep
    // their frames. The count of rectangle questions must therefore stay the same.
    const int asked = document.rectQuestions;
    view.setLocationRect(Rect(50, 20, 100, 100));
    EXPECT_EQ(view.bounds().origin, Point(100, 10));
    EXPECT_EQ(view.convertPointFromLocation({ 60, 30 }), Point(120, 15));
    EXPECT_EQ(document.rectQuestions, asked);
    EXPECT_EQ(view.overlayViewsForOverlay(overlay.get()),
              view.overlayViewsForOverlay(overlay.get()));
    EXPECT_EQ(view.overlayViewsForOverlay(overlay.get()).first(), views[0]);
    // Below the tolerance nothing happens at all.
    view.setLocationRect(Rect(50.00001, 20, 100, 100));
    EXPECT_EQ(view.locationRect(), Rect(50, 20, 100, 100));
}

// Drawing views only near what shows: the visible part widened by its own height above and
// below, here 100 high. The view scrolls as an owner lays it (a new location rectangle over a
// view as large as the visible part) or inside a clip view (as its document view, or inside one).
struct ShownRegionCase
{
    const char *name;
    // Owner moves the location rectangle over a small view. DocumentView makes the overlay view
    // itself the clip view's document, and InsideDocument puts it into a larger document view, so
    // that the clip view scrolls an ancestor and not the overlay view.
    enum Layout { Owner, DocumentView, InsideDocument } layout;
};

class OverlayShownRegion : public ::testing::TestWithParam<ShownRegionCase>
{
};

// The visible part is 100 high, so at scroll position 0 views are wanted for -100 to 200, at 100
// for 0 to 300 and at 1950 for 1850 to 2150. The overlay at 250 is thus out at first and in after
// the first scroll, while the one at -90 to -70 goes the other way.
TEST_P(OverlayShownRegion, ScrollingBringsViewsInAndDropsFarOnes)
{
    const ShownRegionCase &c = GetParam();
    // Declared before the clip view and the host, so it is destroyed after them and after the
    // overlay view that asks it.
    FakeDocument document;
    Platform::ClipView clip;
    clip.setFrame(Rect(0, 0, 200, 100));
    WZView host(Rect(0, 0, 200, 100));
    // Needed in one layout only. The other two delete it, since it has no parent there that would
    // do so. Where it is used it becomes the clip view's document view.
    auto *pages = new WZView(Rect(0, 0, 200, 3000));
    pages->setFlipped(true);
    const Rect whole(0, 0, 200, 3000);
    // For Owner the view is as large as the visible part and its location rectangle moves. For the
    // other layouts it covers the whole 3000 points, its location rectangle stays put, and what
    // shows follows from the clip view alone.
    auto *view
        = new VKTOverlayView(c.layout == ShownRegionCase::Owner ? Rect(0, 0, 200, 100) : whole);
    view->setFlipped(true);
    view->setDataSource(&document);
    if (c.layout == ShownRegionCase::Owner) {
        delete pages;
        host.addSubview(view);
        view->setLocationRect(Rect(0, 0, 200, 100));
    } else {
        view->setLocationRect(whole);
        if (c.layout == ShownRegionCase::DocumentView) {
            clip.setDocumentView(view);
            delete pages;
        } else {
            pages->addSubview(view);
            clip.setDocumentView(pages);
        }
    }
    const auto scrollTo = [&](double y) {
        if (c.layout == ShownRegionCase::Owner)
            view->setLocationRect(Rect(0, y, 200, 100));
        else
            clip.scrollToPoint({ 0, y });
    };
    auto r = [](double y) {
        auto overlay = std::make_shared<VKTRectOverlay>();
        overlay->setRect(QVariant::fromValue(Rect(10, y, 40, 20)));
        return overlay;
    };
    auto near = r(10);
    auto stays = r(150);
    auto below = r(250); // comes in at 100
    auto above = r(-90); // leaves at 100
    auto far = std::make_shared<VKTTextOverlay>();
    far->setRange(textRange(1000, 5)); // line 100, at 2000
    view->setOverlays({ near, stays, below, above, far });
    const auto drawn
        = [&](const VKTOverlayPtr &o) { return !view->overlayViewsForOverlay(o.get()).isEmpty(); };
    view->updateView();
    EXPECT_EQ((std::vector { drawn(near), drawn(stays), drawn(below), drawn(above), drawn(far) }),
              (std::vector { true, true, false, true, false }));
    // Kept as a plain pointer because it is only compared with the later one: the overlay that
    // stays in the region must keep the same view and not get a new one. The view that has to go
    // is held in a QPointer, which turns null when the view is deleted.
    Platform::View *kept = view->overlayViewsForOverlay(stays.get()).value(0);
    QPointer<Platform::View> gone = view->overlayViewsForOverlay(above.get()).value(0);

    scrollTo(100);
    // The overlay at 250 enters the widened region but not the visible part, 100 to 200, so
    // nothing on screen lacks a view yet and the update may wait for the event loop. The jump
    // further down is the other case, where the update has to run within the scroll.
    EXPECT_TRUE(view->isUpdateScheduled());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !view->isUpdateScheduled(); }));
    EXPECT_EQ((std::vector { drawn(near), drawn(stays), drawn(below), drawn(above), drawn(far) }),
              (std::vector { true, true, true, false, false }));
    EXPECT_EQ(view->overlayViewsForOverlay(stays.get()).value(0), kept);
    EXPECT_EQ(kept->frame(), Rect(10, 150, 40, 20));
    EXPECT_FALSE(gone);

    // A jump puts the far overlay into the visible part itself: its views are there before the
    // part is next painted, with no update left to wait for.
    scrollTo(1950);
    EXPECT_FALSE(view->isUpdateScheduled());
    EXPECT_EQ((std::vector { drawn(near), drawn(stays), drawn(below), drawn(above), drawn(far) }),
              (std::vector { false, false, false, false, true }));
    EXPECT_EQ(view->blendedViewsContainerView()->subviews(),
              view->overlayViewsForOverlay(far.get()));
    if (c.layout == ShownRegionCase::Owner)
        delete view;
}

// GoogleTest puts the string returned by the last argument into the test's name, so case names
// have to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    OverlayView, OverlayShownRegion,
    ::testing::Values(ShownRegionCase { "Owner", ShownRegionCase::Owner },
                      ShownRegionCase { "DocumentView", ShownRegionCase::DocumentView },
                      ShownRegionCase { "InsideDocument", ShownRegionCase::InsideDocument }),
    [](const auto &info) { return std::string(info.param.name); });

// A view laid over one page of a scrolled document shows nothing while its page is out of
// sight; the scroll that brings the page into sight brings its overlays' views with it.
TEST(OverlayShownRegionPage, APageScrolledIntoSightIsDrawnAtOnce)
{
    FakeDocument document;
    Platform::ClipView clip;
    clip.setFrame(Rect(0, 0, 200, 100));
    auto *pages = new WZView(Rect(0, 0, 200, 3000));
    pages->setFlipped(true);
    // The view covers the document from 1000 to 1200, while the clip view shows 0 to 100. Even
    // widened by 100 points the visible part ends at 200, far above the page, so the first update
    // makes no drawing view.
    auto *view = new VKTOverlayView(Rect(0, 1000, 200, 200));
    view->setFlipped(true);
    view->setDataSource(&document);
    view->setLocationRect(Rect(0, 0, 200, 200));
    pages->addSubview(view);
    clip.setDocumentView(pages);
    auto overlay = std::make_shared<VKTRectOverlay>();
    overlay->setRect(QVariant::fromValue(Rect(10, 10, 40, 20)));
    view->setOverlays({ overlay });
    view->updateView();
    EXPECT_TRUE(view->overlayViewsForOverlay(overlay.get()).isEmpty());

    clip.scrollToPoint({ 0, 950 }); // the page's top 50 points come into sight
    EXPECT_FALSE(view->isUpdateScheduled());
    const QList<Platform::View *> views = view->overlayViewsForOverlay(overlay.get());
    ASSERT_EQ(views.size(), 1);
    // The frame is in the overlay view's own coordinates, so it stays at (10, 10) although the
    // overlay lies at 1010 in the document. The visible part is 950 to 1050 by then, which is why
    // no update was left waiting.
    EXPECT_EQ(views[0]->frame(), Rect(10, 10, 40, 20));
}

// Only a scroll that can bring an overlay in runs an update; until one runs, the views of
// overlays gone out stay where they are.
TEST_F(OverlayViewTest, AScrollThatBringsNothingInTouchesNothing)
{
    // Both lie in the first region, -100 to 200. At a location of 300 the region is 200 to 500,
    // which holds neither, and nothing new comes in. The old views are therefore left alone until
    // some other change runs an update.
    auto a = rect(Rect(10, 10, 40, 20));
    auto b = rect(Rect(10, 150, 40, 20));
    view.setOverlays({ a, b });
    view.updateView();
    Platform::View *kept = view.overlayViewsForOverlay(a.get()).value(0);
    const int asked = document.rectQuestions;
    view.setLocationRect(Rect(0, 300, 200, 100)); // a and b far above
    EXPECT_FALSE(view.isUpdateScheduled());
    EXPECT_EQ(view.overlayViewsForOverlay(a.get()).value(0), kept);

    auto far = text(1000, 5); // at 2000
    // Setting the list schedules an update of its own, and this is what finally drops the views of
    // a and b, now far outside the region.
    view.setOverlays({ a, b, far });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !view.isUpdateScheduled(); }));
    EXPECT_TRUE(view.overlayViewsForOverlay(a.get()).isEmpty());
    view.setLocationRect(Rect(0, 1000, 200, 100)); // [900, 1200]: still nothing
    EXPECT_FALSE(view.isUpdateScheduled());
    // The overlay at 2000 is inside the widened region but below the visible part, 1850 to 1950,
    // so the update is scheduled. Going back to 0 puts a into the visible part itself, and there
    // the update has already run when the call returns.
    view.setLocationRect(Rect(0, 1850, 200, 100)); // [1750, 2050]: far comes in
    EXPECT_TRUE(view.isUpdateScheduled());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !view.isUpdateScheduled(); }));
    EXPECT_EQ(view.overlayViewsForOverlay(far.get()).size(), 1);
    view.setLocationRect(Rect(0, 0, 200, 100)); // back to a and b, into the visible part
    EXPECT_FALSE(view.isUpdateScheduled());
    EXPECT_EQ(view.overlayViewsForOverlay(a.get()).size(), 1);
    EXPECT_GT(document.rectQuestions, asked);
}

// Far outside what shows and without views, overlays are still hit, moved, listed and removed.
TEST_F(OverlayViewTest, OverlaysWithoutViewsStillAnswer)
{
    auto far = rect(Rect(0, 2000, 40, 20));
    auto line = text(1003, 4); // line 100: (30, 2000, 40, 20)
    auto stamp = std::make_shared<VKTSynchroListEntryTextOverlay>();
    stamp->setRange(textRange(3004, 0)); // a caret at (40, 6000), drawn 7 points to its left
    view.setOverlays({ far, line, stamp });
    view.setSelectedOverlays({ far });
    view.updateView();
    for (const VKTOverlayPtr &o : view.overlays()) {
        EXPECT_TRUE(view.overlayViewsForOverlay(o.get()).isEmpty());
        EXPECT_TRUE(view.handleViewsForOverlay(o.get()).isEmpty());
    }
    EXPECT_EQ(view.overlaysForLocationPoint({ 10, 2010 }), (VKTOverlayList { far }));
    // The caret stands at x 40 from y 6000 on, so (35, 5999) misses the caret itself. It lies
    // inside the wider area the timestamp is drawn in, 33 to 47 by 5998 to 6020, and that area is
    // what counts for the hit even with no view to ask.
    EXPECT_EQ(view.overlaysForLocationPoint({ 35, 5999 }), (VKTOverlayList { stamp }));
    EXPECT_EQ(view.handleIndexForOverlay(far.get(), { 0, 2000 }), 0);
    EXPECT_EQ(view.textSelectionRects(), (QList<Rect> { Rect(30, 2000, 40, 20) }));

    view.performAction(u"moveDown:"_s, nullptr);
    EXPECT_EQ(far->rect().value<Rect>(), Rect(0, 2001, 40, 20));
    EXPECT_EQ(recorder.changes, (QList<VKTOverlayList> { { far } }));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !view.isUpdateScheduled(); }));
    EXPECT_TRUE(view.overlayViewsForOverlay(far.get()).isEmpty());

    // Scrolled to, the timestamp is hit where its view now is.
    view.setLocationRect(Rect(0, 5950, 200, 100));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !view.isUpdateScheduled(); }));
    const QList<Platform::View *> views = view.overlayViewsForOverlay(stamp.get());
    ASSERT_EQ(views.size(), 1);
    // The drawing view's frame is turned back to location coordinates to compare it with the hit
    // area tested above: the caret (40, 6000) moved 7 to the left and 2 up, 14 wide and 20 + 2
    // high.
    EXPECT_EQ(view.convertRectToLocation(views[0]->frame()), Rect(33, 5998, 14, 22));

    QKeyEvent forward(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &forward);
    EXPECT_EQ(view.overlays(), (VKTOverlayList { line, stamp }));
    EXPECT_EQ(recorder.removals, (QList<VKTOverlayList> { { far } }));
}

// The overlays a gesture changes keep their views wherever the pointer takes them.
TEST_F(OverlayViewTest, ARectangleDraggedOutOfTheShownRegionKeepsItsViews)
{
    auto a = rect(Rect(10, 10, 40, 20));
    view.setOverlays({ a });
    view.setSelectedOverlays({ a });
    view.updateView();
    // The press is inside the selected rectangle, so a move starts. The pointer then goes 500
    // down, which takes the rectangle to 510, far below the region's end at 200. Without the
    // exception for a gesture's overlays the update would take away the view being dragged.
    view.mouseDownAt({ 20, 20 }, 1, {});
    view.mouseDraggedTo({ 20, 520 });
    EXPECT_EQ(a->rect().value<Rect>(), Rect(10, 510, 40, 20));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !view.isUpdateScheduled(); }));
    const QList<Platform::View *> views = view.overlayViewsForOverlay(a.get());
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0]->frame(), Rect(10, 510, 40, 20));
    EXPECT_FALSE(views[0]->isHidden());
    // Released there, it is as far outside as any other overlay.
    view.mouseUpAt({ 20, 520 }, {});
    EXPECT_EQ(recorder.changes.size(), 1);
    EXPECT_TRUE(view.overlayViewsForOverlay(a.get()).isEmpty());
}

// A caret outside has no view to blink; it gets one, blinking, when it is scrolled to, and a
// caret reloaded out of the region hides its view at once.
TEST_F(OverlayViewTest, ACaretOutsideTheShownRegion)
{
    auto caret = text(2000, 0); // line 200, at 4000
    view.setOverlays({ caret });
    view.reloadOverlays();
    EXPECT_TRUE(view.overlayViewsForOverlay(caret.get()).isEmpty());
    EXPECT_TRUE(view.caretOverlays().isEmpty());
    EXPECT_FALSE(view.isCaretTimerRunning());
    // The timer is started although there is no caret view, so the next line checks that a tick
    // finds nothing to toggle and does not create a view either.
    view.startCaretTimer(); // as the text view does when it gains the focus
    view.caretTimerFired(); // nothing to toggle
    EXPECT_TRUE(view.blendedViewsContainerView()->subviews().isEmpty());

    view.setLocationRect(Rect(0, 3950, 200, 100));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !view.isUpdateScheduled(); }));
    const QList<Platform::View *> views = view.overlayViewsForOverlay(caret.get());
    ASSERT_EQ(views.size(), 1);
    EXPECT_FALSE(views[0]->isHidden());
    EXPECT_EQ(view.caretOverlays().size(), 1);
    EXPECT_TRUE(view.isCaretTimerRunning());

    QPointer<Platform::View> old = views[0];
    caret->setRange(textRange(12, 0));
    const int asked = document.rectQuestions;
    view.reloadOverlay(caret.get());
    // One question is enough: it tells the view where the caret now lies, and nothing more is
    // needed for an overlay that gets no view.
    EXPECT_EQ(document.rectQuestions, asked + 1);
    EXPECT_TRUE(view.overlayViewsForOverlay(caret.get()).isEmpty());
    ASSERT_TRUE(old);
    // The old view is hidden so that no caret stays behind at the former place, but it still
    // exists. Deleting it is left to the next full update, which the last two lines check.
    EXPECT_TRUE(old->isHidden());
    EXPECT_TRUE(view.caretOverlays().isEmpty());
    EXPECT_FALSE(view.isCaretTimerRunning());
    view.reloadOverlays();
    EXPECT_FALSE(old);
}

// Characters 5 to 27 take three lines and three views. Only the first view carries the start mark
// and only the last one the end mark. After the range shrinks to 5 to 15 the second view, unmarked
// until then, is the last and must gain the end mark without being replaced.
TEST_F(OverlayViewTest, TextViewsAreReusedAsTheOverlayShrinks)
{
    auto overlay = text(5, 22); // 5-10, 10-20, 20-27: three lines
    overlay->setBorderColor(Qt::blue);
    view.setOverlays({ overlay });
    view.reloadOverlays();
    const QList<Platform::View *> views = view.overlayViewsForOverlay(overlay.get());
    ASSERT_EQ(views.size(), 3);
    // Returns the two marks as a pair for comparison. The cast holds because the test passes in
    // only the drawing views of a plain text overlay.
    auto mark = [](Platform::View *v) {
        auto *t = qobject_cast<VKTTextOverlayView *>(v);
        return std::pair { t->markStart(), t->markEnd() };
    };
    EXPECT_EQ(mark(views[0]), std::pair(true, false));
    EXPECT_EQ(mark(views[1]), std::pair(false, false));
    EXPECT_EQ(mark(views[2]), std::pair(false, true));
    // Text views live in the blending container below the view.
    EXPECT_EQ(views[0]->superview(), view.blendedViewsContainerView());
    EXPECT_EQ(host.subviews().indexOf(view.blendedViewsContainerView()) + 1,
              host.subviews().indexOf(&view));

    QPointer<Platform::View> third = views[2];
    overlay->setRange(textRange(5, 10)); // two lines
    view.reloadOverlay(overlay.get());
    QList<Platform::View *> now = view.overlayViewsForOverlay(overlay.get());
    ASSERT_EQ(now.size(), 2);
    EXPECT_EQ(now[0], views[0]);
    EXPECT_EQ(now[1], views[1]);
    EXPECT_EQ(mark(now[1]), std::pair(false, true));
    EXPECT_TRUE(third); // stays until the next full update
    view.reloadOverlays();
    EXPECT_FALSE(third);
    // The full update has to leave the two reused views in the container and nothing else. A
    // leftover third view would still be painted below the overlay view.
    EXPECT_EQ(view.blendedViewsContainerView()->subviews(), now);
    EXPECT_EQ(view.textSelectionRects(),
              (QList<Rect> { Rect(50, 0, 50, 20), Rect(0, 20, 50, 20) }));
}

TEST_F(OverlayViewTest, CaretBlinksAndStopsWhenRemoved)
{
    auto caret = text(12, 0);
    view.setOverlays({ caret });
    view.setSelectedOverlays({ caret });
    view.reloadOverlays();
    const QList<Platform::View *> views = view.overlayViewsForOverlay(caret.get());
    ASSERT_EQ(views.size(), 1);
    auto *v = qobject_cast<VKTTextOverlayView *>(views[0]);
    EXPECT_EQ(v->frame(), Rect(20, 20, 1, 20));
    EXPECT_EQ(v->backgroundColor(), VKTInterfaceColor::black());
    EXPECT_FALSE(v->markStart() || v->markEnd());
    EXPECT_TRUE(view.handleViewsForOverlay(caret.get()).isEmpty());
    EXPECT_EQ(view.caretOverlays().size(), 1);
    EXPECT_TRUE(view.isCaretTimerRunning());
    EXPECT_FALSE(v->isHidden());
    view.caretTimerFired();
    EXPECT_TRUE(v->isHidden());
    view.caretTimerFired();
    EXPECT_FALSE(v->isHidden());

    view.setOverlays({});
    EXPECT_FALSE(view.isCaretTimerRunning());
}

// Puts one rectangle into each state: a highlighted, b selected, and one selected but not
// changeable. Highlighting switches both colours, a selected rectangle keeps its normal ones and
// gets four corner handles, and an overlay that cannot be changed gets no handles even when
// selected.
TEST_F(OverlayViewTest, ColoursAndHandlesByState)
{
    auto a = rect(Rect(10, 10, 40, 20));
    auto b = rect(Rect(100, 10, 40, 20));
    auto fixed = rect(Rect(10, 50, 40, 20));
    fixed->setCanBeChanged(false);
    for (const auto &o : { a, b, fixed }) {
        o->setBorderColor(Qt::blue);
        o->setHighlightBorderColor(Qt::red);
    }
    view.setOverlays({ a, b, fixed });
    view.setHighlightedOverlays({ a });
    view.setSelectedOverlays({ b, fixed });
    view.reloadOverlays();
    auto *va = qobject_cast<WZView *>(view.overlayViewsForOverlay(a.get()).first());
    auto *vb = qobject_cast<WZView *>(view.overlayViewsForOverlay(b.get()).first());
    EXPECT_EQ(va->backgroundColor(), a->highlightFillColor());
    EXPECT_EQ(va->borderColor(), QColor(Qt::red));
    EXPECT_EQ(vb->backgroundColor(), b->fillColor());
    EXPECT_EQ(vb->borderColor(), QColor(Qt::blue));
    const QList<Platform::View *> handles = view.handleViewsForOverlay(b.get());
    ASSERT_EQ(handles.size(), 4);
    // Handles are 7 x 7 and centred on the corner points inside the rectangle. For b, which spans
    // 100 to 140, the first handle covers 97 to 104 around 100.5 and the last covers 136 to 143
    // around 139.5.
    EXPECT_EQ(handles[0]->frame(), Rect(97, 7, 7, 7));
    EXPECT_EQ(handles[3]->frame(), Rect(136, 26, 7, 7));
    EXPECT_TRUE(view.handleViewsForOverlay(fixed.get()).isEmpty());
    // Handles lie above every drawing view.
    EXPECT_EQ(view.subviews().mid(3), handles);
    // (99, 9) lies outside the rectangle, which starts at (100, 10), but inside the first handle's
    // 97 to 104. The centre of the rectangle touches no handle.
    EXPECT_EQ(view.handleIndexForOverlay(b.get(), { 99, 9 }), 0);
    EXPECT_EQ(view.handleIndexForOverlay(b.get(), { 120, 20 }), VKTOverlayGeometry::NotFound);

    view.setInResizeMode(true);
    for (Platform::View *h : handles)
        EXPECT_TRUE(h->isHidden());
    view.setInResizeMode(false);
    for (Platform::View *h : view.handleViewsForOverlay(b.get()))
        EXPECT_FALSE(h->isHidden());
}

TEST_F(OverlayViewTest, AFullUpdateWhileAHandleIsPlacedLeavesNoViewBehind)
{
    // A caret becomes a selection and is reloaded; asked where its handles go, the owner lays
    // the page out again, which runs a full update in between. The handles the view keeps are
    // its children, and no handle is left without a parent (a window nobody deletes).
    auto selection = text(3, 0);
    view.setOverlays({ selection });
    view.setSelectedOverlays({ selection });
    view.reloadOverlays();
    ASSERT_TRUE(view.handleViewsForOverlay(selection.get()).isEmpty());
    // A widget without a parent counts as a top-level one, so comparing this number at the end
    // shows whether the nested update left a handle behind.
    const qsizetype windows = QApplication::topLevelWidgets().size();

    selection->setRange(textRange(3, 14));
    document.whilePlacingACaret = [&] { view.reloadOverlays(); };
    view.reloadOverlay(selection.get());
    document.whilePlacingACaret = nullptr;
    view.reloadOverlays();

    const QList<Platform::View *> handles = view.handleViewsForOverlay(selection.get());
    ASSERT_EQ(handles.size(), 2);
    for (Platform::View *h : handles)
        EXPECT_FALSE(h->isHidden());
    // The handles are the view's only children here, since the drawing views of a text overlay
    // live in the blending container. A stray handle from the interrupted placement would appear
    // as an extra child.
    EXPECT_EQ(view.subviews(), handles);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
}

TEST_F(OverlayViewTest, AnOverlayListedTwiceIsKeptOnce)
{
    // Catches the reported assertion so the test can check it. The report does not stop the
    // program: the call goes on and keeps the overlay once.
    Platform::CapturingDiagnosticsSink sink;
    auto a = rect(Rect(10, 10, 40, 20));
    view.setOverlays({ a, a });
    EXPECT_EQ(view.overlays().size(), 1);
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_TRUE(sink.lines().first().message.contains(u"FAILED ASSERTION"_s));
    view.setOverlays({});
}

// The areas are 100 for small, 30 x 20 = 600 for the text and 10000 for large, and hits come in
// that order whatever the order in the list. At x 20 the small one is no longer hit, because its
// right edge, 10 + 10, does not belong to it.
TEST_F(OverlayViewTest, HitsTheSmallestFirst)
{
    auto large = rect(Rect(0, 0, 100, 100));
    auto small = rect(Rect(10, 10, 10, 10));
    auto line = text(0, 3);
    view.setOverlays({ large, small, line });
    EXPECT_EQ(view.overlaysForLocationPoint({ 12, 12 }), (VKTOverlayList { small, line, large }));
    EXPECT_EQ(view.overlaysForLocationPoint({ 20, 15 }), (VKTOverlayList { line, large }));
    EXPECT_EQ(view.overlaysForLocationPoint({ 50, 50 }), (VKTOverlayList { large }));
}

// A case for moving the whole selection by an offset. With moved false, nothing may happen at all:
// the rectangles stay and the delegate hears nothing.
struct MoveCase
{
    const char *name;
    std::vector<Rect> rects;
    Point offset;
    bool moved;
    std::vector<Rect> after;
};

class OverlayKeyboardMove : public OverlayViewTest, public ::testing::WithParamInterface<MoveCase>
{
};

// Lays out two pages with a gap between them, 0 to 100 and 110 to 210. All rectangles are selected
// and moved in one call, so a successful move of several still gives one message to the delegate.
TEST_P(OverlayKeyboardMove, Moves)
{
    const MoveCase &c = GetParam();
    document.pages = { Rect(0, 0, 200, 100), Rect(0, 110, 200, 100) };
    VKTOverlayList overlays;
    for (const Rect &r : c.rects)
        overlays.append(rect(r));
    view.setOverlays(overlays);
    view.setSelectedOverlays(overlays);
    EXPECT_EQ(view.moveOverlayByOffset(c.offset), c.moved);
    std::vector<Rect> after;
    for (const auto &o : overlays)
        after.push_back(static_cast<VKTRectOverlay *>(o.get())->rect().value<Rect>());
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(recorder.changes.size(), c.moved ? 1 : 0);
}

// A step that goes too far is shortened, not refused: from x 5 by -10 the rectangle stops at 0.
// When nothing is left of the step, as from x 0, the result is false and no change is told.
// Rectangles at y 5 and y 120 belong to different pages, so even one unit is refused for both.
INSTANTIATE_TEST_SUITE_P(
    OverlayView, OverlayKeyboardMove,
    ::testing::Values(
        MoveCase { "OneUnit", { { 5, 5, 10, 10 } }, { 1, 0 }, true, { { 6, 5, 10, 10 } } },
        MoveCase { "TenUnitsUp", { { 5, 50, 10, 10 } }, { 0, -10 }, true, { { 5, 40, 10, 10 } } },
        MoveCase {
            "ClampedMinusFive", { { 5, 5, 10, 10 } }, { -10, 0 }, true, { { 0, 5, 10, 10 } } },
        MoveCase {
            "ClampedToNothing", { { 0, 5, 10, 10 } }, { -10, 0 }, false, { { 0, 5, 10, 10 } } },
        MoveCase { "AcrossPagesRefused",
                   { { 5, 5, 10, 10 }, { 5, 120, 10, 10 } },
                   { 1, 0 },
                   false,
                   { { 5, 5, 10, 10 }, { 5, 120, 10, 10 } } }),
    [](const auto &info) { return std::string(info.param.name); });

// One text overlay in the selection is enough to refuse the move for all of it; the rectangle must
// not move alone.
TEST_F(OverlayViewTest, KeyboardMovesOnlyRectSelections)
{
    auto r = rect(Rect(5, 5, 10, 10));
    auto t = text(0, 3);
    view.setOverlays({ r, t });
    view.setSelectedOverlays({ r, t });
    EXPECT_FALSE(view.moveOverlayByOffset({ 1, 0 }));
    EXPECT_EQ(r->rect().value<Rect>(), Rect(5, 5, 10, 10));
    EXPECT_TRUE(recorder.changes.isEmpty());
}

TEST_F(OverlayViewTest, UnusableTimestampRectsAreSkipped)
{
    Platform::CapturingDiagnosticsSink sink;
    auto stamp = std::make_shared<VKTSynchroListEntryTextOverlay>();
    stamp->setRange(textRange(4, 0));
    stamp->setBorderColor(Qt::black);
    // Four rectangles for one timestamp: one at the origin, one without height, one 120 high and
    // one ordinary caret. The first three are skipped with a message each, and the last becomes
    // (100 - 7, 50 - 2, 14, 16 + 2).
    document.timestampRects = QList<Rect> { Rect(0, 0, 1, 16), Rect(40, 20, 1, 0),
                                            Rect(40, 20, 1, 120), Rect(100, 50, 1, 16) };
    view.setOverlays({ stamp });
    view.reloadOverlays();
    const QList<Platform::View *> views = view.overlayViewsForOverlay(stamp.get());
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0]->frame(), Rect(93, 48, 14, 18));
    int skipped = 0;
    for (const auto &line : sink.lines())
        skipped += line.message == u"zero rect for synchro point overlay"_s;
    EXPECT_EQ(skipped, 3);
    // Selected, it shows its time label above the caret.
    view.setSelectedOverlays({ stamp });
    view.reloadOverlays();
    auto *v = qobject_cast<VKTSynchroListEntryTextOverlayView *>(
        view.overlayViewsForOverlay(stamp.get()).first());
    EXPECT_TRUE(v->showTime());
    // A selected timestamp takes the highlight fill colour, unlike a selected rectangle, which
    // keeps its normal one. The frame now starts above 48 because the time label needs room on top
    // of the caret.
    EXPECT_EQ(v->backgroundColor(), stamp->highlightFillColor());
    EXPECT_LT(v->frame().minY(), 48);
}

// Runs with QT_SCALE_FACTOR=2 (the suite's "2x" test); at another scale it has nothing to show.
TEST_F(OverlayViewTest, OverlayViewAtTwoXSnapsToDevicePixels)
{
    if (view.backingScaleFactor() != 2)
        GTEST_SKIP() << "needs two pixels per point";
    auto r = rect(Rect(10.3, 10.3, 20.4, 20.4));
    auto t = text(0, 1);
    // The line layout would give whole numbers, on which rounding cannot be seen, so the text
    // overlay is given a fractional rectangle too.
    document.textRects = QList<Rect> { Rect(10.3, 10.3, 20.4, 20.4) };
    view.setOverlays({ r, t });
    view.reloadOverlays();
    // At two pixels per point, positions go in halves. The rectangle runs from 10.3 to 30.7 and
    // grows outwards to 10 and 31, a size of 21. The text rounds each edge to the nearest half,
    // 10.5 and 30.5, a size of 20.
    EXPECT_EQ(view.overlayViewsForOverlay(r.get()).first()->frame(), Rect(10, 10, 21, 21));
    EXPECT_EQ(view.overlayViewsForOverlay(t.get()).first()->frame(), Rect(10.5, 10.5, 20, 20));
}

// --- Mouse ---------------------------------------------------------------------------------

TEST(OverlayViewMouse, ClickCountsSelectWordSentenceParagraphDocument)
{
    // The list starts at two clicks, hence the index clicks - 2. The four units repeat: the sixth
    // click begins again with the unit of the second, and the seventh gives that of the third.
    const std::vector<quint64> types { 1, 3, 4, 6, 1, 3 };
    for (int clicks = 2; clicks <= 7; ++clicks)
        EXPECT_EQ(VKTOverlayView::textSelectionTypeForClickCount(clicks), types[clicks - 2]);
}

// Three clicks ask the fake document for unit type 3, which it answers with location 300. The
// overlay is made by the press alone, then kept, selected and told to the delegate without waiting
// for a drag or a release.
TEST_F(OverlayViewTest, MultipleClicksCreateTextUnits)
{
    view.setAllowCreatingTextOverlays(true);
    view.mouseDownAt({ 15, 5 }, 3, {});
    ASSERT_EQ(view.overlays().size(), 1);
    auto *made = static_cast<VKTTextOverlay *>(view.overlays().first().get());
    EXPECT_EQ(made->naturalRange(), VKTNaturalRangeMake(300, 1)); // a sentence
    EXPECT_EQ(view.selectedOverlays(), view.overlays());
    EXPECT_EQ(recorder.added, (QList<VKTOverlay *> { made }));

    // On an overlay that can be double-clicked the delegate alone hears of it.
    auto stamp = std::make_shared<VKTSynchroListEntryTextOverlay>();
    stamp->setRange(textRange(1, 0));
    view.setOverlays({ stamp });
    view.reloadOverlays();
    const Rect frame = view.overlayViewsForOverlay(stamp.get()).first()->frame();
    // Creating text overlays is still allowed here, so elsewhere this double click would make a
    // word overlay. On the timestamp it makes none, and the list still holds one overlay.
    view.mouseDownAt({ frame.midX(), frame.midY() }, 2, {});
    EXPECT_EQ(recorder.doubleClicked, (QList<VKTOverlay *> { stamp.get() }));
    EXPECT_EQ(view.overlays().size(), 1);
}

TEST_F(OverlayViewTest, DraggingSelectsTextFromThePress)
{
    view.setAllowCreatingTextOverlays(true);
    view.mouseDownAt({ 0, 5 }, 1, {});
    ASSERT_TRUE(view.isTrackingGesture());
    ASSERT_EQ(view.overlays().size(), 1); // the caret at the press
    auto *made = static_cast<VKTTextOverlay *>(view.overlays().first().get());
    EXPECT_TRUE(made->isCollapsible());
    EXPECT_TRUE(view.inResizeMode());
    view.mouseDraggedTo({ 30, 5 });
    view.mouseDraggedTo({ 50, 25 });
    view.mouseUpAt({ 50, 25 }, {});
    EXPECT_FALSE(view.isTrackingGesture());
    EXPECT_FALSE(view.inResizeMode());
    EXPECT_EQ(made->naturalRange(), VKTNaturalRangeMake(0, 15));
    // Two drags, two changes: the release is at the point of the last drag and adds no further
    // step. No click is reported either, because the pointer moved.
    EXPECT_EQ(recorder.changing, 2);
    EXPECT_EQ(recorder.added, (QList<VKTOverlay *> { made }));
    EXPECT_TRUE(recorder.clicks.isEmpty());
}

TEST_F(OverlayViewTest, AClickOnAQuotationSelectsItUnlessAlt)
{
    auto quotation = text(0, 5);
    quotation->setCanBecomeSelected(false); // the text view's quotations are not hit here
    view.setOverlays({ quotation });
    view.setAllowCreatingTextOverlays(true);
    recorder.topmost = quotation.get();
    // The press first makes a caret at position 2. Released on the same spot it was only a click,
    // so the view asks the delegate for the quotation there, selects it and drops the caret again.
    // That is why nothing is told as added and no caret blinks.
    view.mouseDownAt({ 20, 5 }, 1, {});
    view.mouseUpAt({ 20, 5 }, {});
    EXPECT_EQ(recorder.clicks, (QList<Point> { Point(20, 5) }));
    EXPECT_EQ(view.selectedOverlays(), (VKTOverlayList { quotation }));
    EXPECT_TRUE(recorder.added.isEmpty());
    EXPECT_FALSE(view.isCaretTimerRunning());

    // With Alt at the release the caret stays.
    view.mouseDownAt({ 20, 5 }, 1, {});
    view.mouseUpAt({ 20, 5 }, Qt::AltModifier);
    EXPECT_EQ(recorder.added.size(), 1);
}

// Drags the end handle of characters 2 to 5. At x 20 the position is 2, equal to the start, which
// would leave an empty range, so this step is ignored. At x 40 the position is 4 and the length
// becomes 2. The gesture ends with one change message.
TEST_F(OverlayViewTest, ATextHandleNeverEmptiesTheOverlay)
{
    auto selection = text(2, 3); // 2-5 on the first line
    view.setOverlays({ selection });
    view.setSelectedOverlays({ selection });
    view.reloadOverlays();
    const Rect end = view.handleViewsForOverlay(selection.get()).at(1)->frame();
    view.mouseDownAt({ end.midX(), end.midY() }, 1, {});
    ASSERT_TRUE(view.isTrackingGesture());
    view.mouseDraggedTo({ 20, 5 }); // onto the start: ignored
    EXPECT_EQ(selection->naturalRange(), VKTNaturalRangeMake(2, 3));
    view.mouseDraggedTo({ 40, 5 });
    EXPECT_EQ(selection->naturalRange(), VKTNaturalRangeMake(2, 2));
    view.mouseUpAt({ 40, 5 }, {});
    EXPECT_EQ(recorder.changes.size(), 1);
}

TEST_F(OverlayViewTest, RectanglesAreDrawnMovedAndEndOnGrabLoss)
{
    view.setAllowCreatingRectOverlays(true);
    view.mouseDownAt({ 10, 10 }, 1, {});
    // A rectangle needs an extent in both directions. As long as the pointer has moved along one
    // axis only, no overlay exists and the delegate is told nothing.
    view.mouseDraggedTo({ 30, 10 }); // a line: nothing yet
    EXPECT_TRUE(view.overlays().isEmpty());
    view.mouseDraggedTo({ 30, 40 });
    view.mouseUpAt({ 30, 40 }, {});
    ASSERT_EQ(view.overlays().size(), 1);
    auto *made = static_cast<VKTRectOverlay *>(view.overlays().first().get());
    EXPECT_EQ(made->rect().value<Rect>(), Rect(10, 10, 20, 30));
    EXPECT_EQ(recorder.added.size(), 1);
    EXPECT_EQ(view.selectedOverlays(), view.overlays());

    // A press inside the selected rectangle moves it; losing the grab ends the move once.
    view.mouseDownAt({ 20, 20 }, 1, {});
    view.mouseDraggedTo({ 25, 22 });
    EXPECT_EQ(made->rect().value<Rect>(), Rect(15, 12, 20, 30));
    // Ends the move as a release would, with one change message and the rectangle left where the
    // last drag put it, 10 + 5 and 10 + 2. The button coming up later finds no gesture and must
    // neither move the rectangle nor tell the change again.
    view.endGesture();
    EXPECT_FALSE(view.isTrackingGesture());
    EXPECT_EQ(recorder.changes.size(), 1);
    view.mouseUpAt({ 90, 90 }, {});
    EXPECT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(made->rect().value<Rect>(), Rect(15, 12, 20, 30));
}

// A rectangle's drawing view made while the overlay view is on screen is shown with it (a
// widget made inside a shown parent stays hidden until shown itself).
TEST_F(OverlayViewTest, ARectangleAddedWhileShownIsDrawn)
{
    // The host has to be on screen before the rectangle is added, otherwise the drawing view would
    // become visible together with its parents and the test would show nothing.
    host.show();
    ASSERT_TRUE(view.isVisible());
    view.setOverlays({ rect(Rect(10, 10, 20, 30)) });
    view.updateView();
    const QList<QWidget *> drawn = view.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(drawn.isEmpty());
    for (const QWidget *child : drawn)
        EXPECT_TRUE(child->isVisible()) << child->metaObject()->className();
}

// The three rectangle gestures as the paged editors will drive them: drawn, moved and resized
// inside the bounds the data source gives per point (its pages), rounded to whole units when
// fractions are off, and refused before anything happens where the bounds forbid it.
struct RectGestureCase
{
    const char *name;
    QList<Rect> pages;
    std::optional<Rect> bounds; // answered for every point when set
    QList<Rect> selected; // rect overlays, all selected; none: a new rectangle is drawn
    bool fractions;
    Point press;
    QList<Point> drags; // the last one is also where the button comes up
    QList<Rect> expected; // every overlay's rectangle after the release
    int changing; // changingOverlays: calls
    int changes; // didChangeOverlays: calls
    bool warned; // "Overlay rect … in not in bounds …"
};

// Combines the fixture with a parameter, so every case starts with a fresh view, document and
// recorder.
class OverlayRectGesture : public OverlayViewTest,
                           public ::testing::WithParamInterface<RectGestureCase>
{
};

// Plays one gesture and compares the rectangles with the delegate messages. An empty selection
// turns on drawing; otherwise the press lands on a selected rectangle or one of its corners. The
// change counts are checked apart from the rectangles, since a rectangle can end where it began
// and still be told as changed.
TEST_P(OverlayRectGesture, KeepsToTheBounds)
{
    const RectGestureCase &c = GetParam();
    document.pages = c.pages;
    document.bounds = c.bounds;
    view.setAllowFractions(c.fractions);
    view.setAllowCreatingRectOverlays(c.selected.isEmpty());
    VKTOverlayList overlays;
    for (const Rect &r : c.selected)
        overlays.append(rect(r));
    view.setOverlays(overlays);
    view.setSelectedOverlays(overlays);
    const Qt::CursorShape cursorBefore = view.cursor().shape();

    Platform::CapturingDiagnosticsSink sink;
    view.mouseDownAt(c.press, 1, {});
    // This combination marks the cases refused at the press: there was something to change, yet no
    // change is expected. Drawing cases are left out because they too expect zero changes while a
    // gesture is running.
    if (c.changing == 0 && c.changes == 0 && !c.selected.isEmpty()) {
        EXPECT_FALSE(view.isTrackingGesture()) << "refused at the press";
        EXPECT_EQ(view.cursor().shape(), cursorBefore) << "a refusal changes no cursor";
    }
    for (const Point &p : c.drags)
        view.mouseDraggedTo(p);
    view.mouseUpAt(c.drags.isEmpty() ? c.press : c.drags.last(), {});
    EXPECT_FALSE(view.isTrackingGesture());

    QList<Rect> rects;
    for (const VKTOverlayPtr &o : view.overlays())
        rects.append(static_cast<VKTRectOverlay *>(o.get())->rect().value<Rect>());
    // Corner cases keep the corner opposite the dragged one. From (10, 10, 20, 20) the pointer at
    // (0, 40) flips the width to 0 to 10 and gives a height of 30. Exactly on the fixed edge, x
    // 10, the old width of 20 stays; pushed there by bounds that begin at 10, the rectangle
    // becomes one unit wide.
    EXPECT_EQ(rects, c.expected);
    EXPECT_EQ(recorder.changing, c.changing);
    EXPECT_EQ(recorder.changes.size(), c.changes);
    // A new rectangle is told once, and only if the gesture made one; the drag that stays within
    // one whole unit makes none.
    EXPECT_EQ(recorder.added.size(), c.selected.isEmpty() && !c.expected.isEmpty() ? 1 : 0);
    bool warned = false;
    for (const auto &line : sink.lines())
        warned = warned || line.message.contains(u"in not in bounds"_s);
    EXPECT_EQ(warned, c.warned);
}

const Rect wholeView(0, 0, 200, 100);
// Two pages that meet at y 50 without a gap, so a drag can cross directly from one into the other.
const Rect upperPage(0, 0, 200, 50);
const Rect lowerPage(0, 50, 200, 50);

// Drawing keeps to the page of the press: from (10, 10) to (40, 80) the height ends at 50, which
// gives 40. With fractions off, 10.4 rounds to 10 and makes nothing, while 10.6 rounds to 11 and
// makes one unit. A group moves by one shared offset: asked for -35, it gets -10, since its left
// member starts at 10, and the spacing stays.
INSTANTIATE_TEST_SUITE_P(
    OverlayViewTest, OverlayRectGesture,
    ::testing::Values(
        // Drawing.
        RectGestureCase { "DrawnFromOutsideTheBoundsStartsAtTheirNearestPoint",
                          {},
                          Rect(50, 20, 100, 60),
                          {},
                          true,
                          { 10, 10 },
                          { { 80, 50 } },
                          { Rect(50, 20, 30, 30) },
                          0,
                          0,
                          false },
        RectGestureCase { "DrawnPastThePageEndsAtItsEdge",
                          { upperPage, lowerPage },
                          std::nullopt,
                          {},
                          true,
                          { 10, 10 },
                          { { 30, 30 }, { 40, 80 } },
                          { Rect(10, 10, 30, 40) },
                          1,
                          0,
                          false },
        RectGestureCase { "WholeUnitsMakeTheSmallestRectangleOneUnitSquare",
                          {},
                          std::nullopt,
                          {},
                          false,
                          { 10.2, 10.2 },
                          { { 10.4, 10.4 }, { 10.6, 10.6 } },
                          { Rect(10, 10, 1, 1) },
                          0,
                          0,
                          false },
        RectGestureCase { "AClickWithoutADragDrawsNothing",
                          {},
                          std::nullopt,
                          {},
                          false,
                          { 10, 10 },
                          { { 10.3, 10.3 } },
                          {},
                          0,
                          0,
                          false },
        // Moving the selection.
        RectGestureCase { "AMoveAcrossTwoPagesIsRefused",
                          { upperPage, lowerPage },
                          std::nullopt,
                          { Rect(10, 10, 10, 10), Rect(10, 60, 10, 10) },
                          true,
                          { 15, 15 },
                          { { 25, 20 } },
                          { Rect(10, 10, 10, 10), Rect(10, 60, 10, 10) },
                          0,
                          0,
                          true },
        RectGestureCase { "AGroupStopsAtTheEdgeOfItsPage",
                          { wholeView },
                          std::nullopt,
                          { Rect(10, 10, 10, 10), Rect(50, 10, 10, 10) },
                          true,
                          { 15, 15 },
                          { { -20, 15 } },
                          { Rect(0, 10, 10, 10), Rect(40, 10, 10, 10) },
                          1,
                          1,
                          false },
        RectGestureCase { "AGroupMovesTogether",
                          { wholeView },
                          std::nullopt,
                          { Rect(10, 10, 10, 10), Rect(50, 10, 10, 10) },
                          true,
                          { 15, 15 },
                          { { 20, 20 }, { 25, 35 } },
                          { Rect(20, 30, 10, 10), Rect(60, 30, 10, 10) },
                          2,
                          1,
                          false },
        RectGestureCase { "APressReleasedWithoutMovingStillTellsTheChange",
                          { wholeView },
                          std::nullopt,
                          { Rect(10, 10, 10, 10) },
                          true,
                          { 15, 15 },
                          {},
                          { Rect(10, 10, 10, 10) },
                          0,
                          1,
                          false },
        // Dragging a corner of (10, 10, 20, 20): handle 3 is the bottom right, 0 the top left.
        RectGestureCase { "ACornerPastTheOppositeEdgeFlipsTheRectangle",
                          {},
                          std::nullopt,
                          { Rect(10, 10, 20, 20) },
                          true,
                          { 30, 30 },
                          { { 0, 40 } },
                          { Rect(0, 10, 10, 30) },
                          1,
                          1,
                          false },
        RectGestureCase { "ACornerOntoTheFixedEdgeKeepsThatExtent",
                          {},
                          std::nullopt,
                          { Rect(10, 10, 20, 20) },
                          true,
                          { 30, 30 },
                          { { 10, 40 } },
                          { Rect(10, 10, 20, 30) },
                          1,
                          1,
                          false },
        RectGestureCase { "ACornerPushedPastTheBoundsOntoTheFixedEdgeIsOnePixelWide",
                          {},
                          Rect(10, 0, 100, 100),
                          { Rect(10, 10, 20, 20) },
                          true,
                          { 30, 30 },
                          { { 5, 40 } },
                          { Rect(10, 10, 1, 30) },
                          1,
                          1,
                          false },
        RectGestureCase { "ACornerOfARectangleOnNoPageIsRefused",
                          { lowerPage },
                          std::nullopt,
                          { Rect(10, 10, 20, 20) },
                          true,
                          { 30, 30 },
                          { { 60, 40 } },
                          { Rect(10, 10, 20, 20) },
                          0,
                          0,
                          false }),
    [](const auto &info) { return std::string(info.param.name); });

// The delegate empties the list while it hears of the first step. That step still counts, moving
// the rectangle by 5 and giving one change message, and then the gesture is over. The second drag
// must not touch the overlay, which the test still holds.
TEST_F(OverlayViewTest, AGestureEndsWhenItsOverlayIsRemoved)
{
    auto r = rect(Rect(10, 10, 20, 20));
    view.setOverlays({ r });
    view.setSelectedOverlays({ r });
    recorder.clearWhileChanging = true;
    view.mouseDownAt({ 20, 20 }, 1, {});
    view.mouseDraggedTo({ 25, 25 });
    EXPECT_FALSE(view.isTrackingGesture());
    EXPECT_EQ(recorder.changes.size(), 1);
    view.mouseDraggedTo({ 40, 40 });
    EXPECT_EQ(r->rect().value<Rect>(), Rect(15, 15, 20, 20));
}

// The delegate clears the list just before the new overlay goes in. The view may then neither keep
// it nor select it, and no selection is told for an overlay nobody can see. The next drag finds
// the overlay missing and ends the gesture.
TEST_F(OverlayViewTest, AnOverlayTakenOutWhileBeingAddedIsNotSelected)
{
    view.setAllowCreatingRectOverlays(true);
    recorder.clearWhileAdding = true;
    view.mouseDownAt({ 10, 10 }, 1, {});
    view.mouseDraggedTo({ 30, 30 });
    EXPECT_TRUE(view.overlays().isEmpty());
    EXPECT_TRUE(view.selectedOverlays().isEmpty());
    EXPECT_TRUE(recorder.selections.isEmpty());
    view.mouseDraggedTo({ 40, 40 });
    EXPECT_FALSE(view.isTrackingGesture());
}

TEST_F(OverlayViewTest, AGestureEndsWhenTheDataSourceGoes)
{
    auto r = rect(Rect(10, 10, 20, 20));
    view.setOverlays({ r });
    view.setSelectedOverlays({ r });
    view.mouseDownAt({ 20, 20 }, 1, {});
    ASSERT_TRUE(view.isTrackingGesture());
    // Clearing the data source does not end the gesture by itself; the next step finds it missing
    // and ends it, with one change message and the rectangle unmoved. A data source that is
    // destroyed ends the gesture at once and without a message, as a later test shows.
    view.setDataSource(nullptr);
    view.mouseDraggedTo({ 25, 25 });
    EXPECT_FALSE(view.isTrackingGesture());
    EXPECT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(r->rect().value<Rect>(), Rect(10, 10, 20, 20));

    // A press through Qt without a data source is left to the default handling.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    EXPECT_FALSE(view.isTrackingGesture());
}

TEST_F(OverlayViewTest, AGestureEndedByItsOwnStepsCallbackEndsOnce)
{
    // The owner moves the focus or hides the view while it hears of a change: the gesture ends
    // there, as a release, and the step that called out finishes on a live gesture.
    auto r = rect(Rect(10, 10, 20, 20));
    view.setOverlays({ r });
    view.setSelectedOverlays({ r });
    // Ends the gesture from inside the step that is being reported. The view has already worked
    // out this step, so the rectangle keeps the 5 units, and the end must be told once and not
    // again when the step returns.
    recorder.whileChanging = [](VKTOverlayView *v) { v->endGesture(); };
    view.mouseDownAt({ 20, 20 }, 1, {});
    ASSERT_TRUE(view.isTrackingGesture());
    view.mouseDraggedTo({ 25, 25 });
    EXPECT_FALSE(view.isTrackingGesture());
    EXPECT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(r->rect().value<Rect>(), Rect(15, 15, 20, 20));

    // The same during the release's last step: the release adds nothing.
    recorder.changes.clear();
    view.mouseDownAt({ 20, 20 }, 1, {});
    ASSERT_TRUE(view.isTrackingGesture());
    // The release lies 10 units from the press, so it first makes a last step, and the callback
    // ends the gesture during that step. The rectangle goes from 15 to 25, and the rest of the
    // release may not tell a second change.
    view.mouseUpAt({ 30, 30 }, {});
    EXPECT_FALSE(view.isTrackingGesture());
    EXPECT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(r->rect().value<Rect>(), Rect(25, 25, 20, 20));
}

// Whoever waits for the end of a gesture (the text view holds the keys typed meanwhile) hears
// of it once, however it ends.
TEST_F(OverlayViewTest, EveryEndOfAGestureIsToldOnce)
{
    // Each entry ends a running gesture in another way, and the checks after it are the same for
    // all. Cases that take something away go on with a drag, because the view notices the loss at
    // its next step.
    const struct
    {
        const char *name;
        std::function<void()> end;
    } cases[] = {
        { "Released",
          [this] {
              view.mouseUpAt({ 30, 30 }, {});
          } },
        { "Ended", [this] { view.endGesture(); } },
        { "EndedByItsOwnStep",
          [this] {
              recorder.whileChanging = [](VKTOverlayView *v) { v->endGesture(); };
              view.mouseUpAt({ 30, 30 }, {});
          } },
        { "OverlayRemoved",
          [this] {
              view.setOverlays({});
              view.mouseDraggedTo({ 25, 25 });
          } },
        { "DataSourceCleared",
          [this] {
              view.setDataSource(nullptr);
              view.mouseDraggedTo({ 25, 25 });
          } },
        { "DataSourceDestroyed",
          [this] {
              // A copy takes the document's place during the gesture and is then destroyed, so the
              // gesture ends through the destruction and the fixture's own document stays usable
              // for other cases.
              auto other = std::make_unique<FakeDocument>(document);
              view.setDataSource(other.get());
              other.reset();
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = rect(Rect(10, 10, 20, 20));
        // The earlier cases may have removed the data source, the overlays or the selection, and
        // one leaves a callback that ends gestures, so all of it is set up again for each case.
        view.setDataSource(&document);
        view.setOverlays({ r });
        view.setSelectedOverlays({ r });
        recorder.whileChanging = nullptr;
        int told = 0;
        const QMetaObject::Connection connection
            = QObject::connect(&view, &VKTOverlayView::gestureDidEnd, [&] { ++told; });
        view.mouseDownAt({ 20, 20 }, 1, {});
        ASSERT_TRUE(view.isTrackingGesture());
        EXPECT_EQ(told, 0);
        c.end();
        EXPECT_FALSE(view.isTrackingGesture());
        EXPECT_EQ(told, 1);
        view.mouseUpAt({ 40, 40 }, {});
        EXPECT_EQ(told, 1) << "a release after the end tells nothing";
        // The connected function refers to the counter of this round of the loop. Left connected,
        // it would write to a variable that no longer exists when the next case ends its gesture.
        QObject::disconnect(connection);
    }
}

// Destroys a data source and then a delegate while the view still uses them. The view has to
// forget both on its own, since nobody sets them to null here, and it has to stay usable with a
// new one.
TEST_F(OverlayViewTest, ADataSourceOrDelegateDestroyedFirstIsForgotten)
{
    auto r = rect(Rect(10, 10, 20, 20));
    auto t = text(3, 4);
    view.setOverlays({ r, t });
    view.setSelectedOverlays({ r });
    view.updateView();

    // The data source goes in the middle of a move: the gesture is dropped as it stands, and
    // nothing that follows asks the data source again.
    auto source = std::make_unique<FakeDocument>();
    view.setDataSource(source.get());
    view.mouseDownAt({ 20, 20 }, 1, {});
    ASSERT_TRUE(view.isTrackingGesture());
    view.mouseDraggedTo({ 25, 25 });
    source.reset();
    EXPECT_EQ(view.dataSource(), nullptr);
    EXPECT_FALSE(view.isTrackingGesture());
    EXPECT_FALSE(view.inResizeMode());
    // The move had already reached (15, 15), and the rectangle stays there, but no change is told:
    // the gesture is dropped and not finished as at a release.
    EXPECT_TRUE(recorder.changes.isEmpty());
    view.mouseDraggedTo({ 40, 40 });
    view.mouseUpAt({ 40, 40 }, {});
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_TRUE(view.overlaysForLocationPoint({ 20, 20 }).isEmpty());
    view.updateView();
    // An update without a data source cannot learn where overlays lie, so it leaves them without
    // views. The overlays themselves remain in the view, as the moves further down show.
    EXPECT_TRUE(view.overlayViewsForOverlay(r.get()).isEmpty());
    EXPECT_EQ(r->rect().value<Rect>(), Rect(15, 15, 20, 20));

    // A delegate that goes is no longer told anything; the view goes on with its data source.
    view.setDataSource(&document);
    auto listener = std::make_unique<Recorder>();
    view.setDelegate(listener.get());
    listener.reset();
    EXPECT_EQ(view.delegate(), nullptr);
    view.mouseDownAt({ 20, 20 }, 1, {});
    view.mouseDraggedTo({ 30, 30 });
    view.mouseUpAt({ 30, 30 }, {});
    // With no delegate left, the move works as before: 15 plus the 10 units from press to release
    // gives 25.
    EXPECT_EQ(r->rect().value<Rect>(), Rect(25, 25, 20, 20));

    // Through Qt's events: the tracking loop runs on to the release and finds no gesture.
    host.show();
    auto late = std::make_unique<FakeDocument>();
    view.setDataSource(late.get());
    // Sends a mouse event with a matching global position to the view, so the view's own event
    // handling takes part. The last argument is the set of buttons held after the event, hence
    // none at a release.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, { 30, 30 }, Qt::LeftButton);
    ASSERT_TRUE(view.isTrackingGesture());
    late.reset();
    send(QEvent::MouseMove, { 40, 40 }, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, { 40, 40 }, Qt::NoButton);
    EXPECT_FALSE(view.isTrackingGesture());
    EXPECT_EQ(r->rect().value<Rect>(), Rect(25, 25, 20, 20));

    // A view that goes first leaves nothing behind in its data source or delegate.
    {
        VKTOverlayView other(Rect(0, 0, 10, 10));
        other.setDataSource(&document);
        other.setDelegate(&recorder);
    }
    // The copy is taken from a document that a view destroyed just before had used. Being local,
    // it also goes before the fixture's view, which has to forget it at the end of the test.
    FakeDocument copy = document;
    view.setDataSource(&copy);
}

TEST_F(OverlayViewTest, AnOwnerSettingOverlaysWhileAnsweringBreaksNoLoop)
{
    // The owner replaces the lists while the full update and the hit test ask it for
    // rectangles: both finish on the lists they started with, and the next update shows the
    // new one.
    auto a = text(0, 5);
    auto b = text(10, 5);
    auto c = text(20, 5);
    view.setOverlays({ a, b });
    view.setSelectedOverlays({ a });
    // The callback runs at the first rectangle question, while the view is going through a and b,
    // and replaces both the list and the selection. A loop over the live list would lose its place
    // there.
    document.whileAnswering = [&] {
        view.setOverlays({ c });
        view.setSelectedOverlays({});
    };
    view.updateView();
    EXPECT_EQ(view.overlays(), VKTOverlayList { c });
    view.updateView();
    EXPECT_TRUE(view.overlayViewsForOverlay(a.get()).isEmpty());
    EXPECT_EQ(view.overlayViewsForOverlay(c.get()).size(), 1);

    view.setOverlays({ a, b });
    document.whileAnswering = [&] { view.setOverlays({}); };
    const VKTOverlayList hits = view.overlaysForLocationPoint({ 5, 5 });
    ASSERT_EQ(hits.size(), 1);
    // The list is already empty when the hit test returns, yet a is reported, since the test ran
    // to its end on the overlays it began with. The returned list shares ownership of them.
    EXPECT_EQ(hits.first(), a);
}

// Draws the same rectangle as the direct calls do, but through Qt's events, which checks that
// press, move and release reach the same gesture and that the release ends it.
TEST_F(OverlayViewTest, QtMouseEventsDrawARectangle)
{
    view.setAllowCreatingRectOverlays(true);
    host.show();
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, { 10, 10 }, Qt::LeftButton);
    send(QEvent::MouseMove, { 30, 40 }, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, { 30, 40 }, Qt::NoButton);
    EXPECT_FALSE(view.isTrackingGesture());
    ASSERT_EQ(view.overlays().size(), 1);
    EXPECT_EQ(static_cast<VKTRectOverlay *>(view.overlays().first().get())->rect().value<Rect>(),
              Rect(10, 10, 20, 30));
    EXPECT_EQ(recorder.added.size(), 1);
}

// One click on a pair of timestamps. The lists hold indexes of the two overlays, and told says
// whether the delegate hears of a new selection, which it must not when the click changes nothing.
struct SelectionCase
{
    const char *name;
    int press; // index of the overlay pressed, -1 for empty space
    std::vector<int> selectedBefore;
    Qt::KeyboardModifiers modifiers;
    bool multiple;
    bool delegateDeselects;
    std::vector<int> selectedAfter;
    bool told;
};

class OverlaySelectionClick : public OverlayViewTest,
                              public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P(OverlaySelectionClick, Selects)
{
    const SelectionCase &c = GetParam();
    // Timestamps are hit and selected without a move or creation loop.
    VKTOverlayList all;
    for (int i = 0; i < 2; ++i) {
        auto stamp = std::make_shared<VKTSynchroListEntryTextOverlay>();
        // Positions 2 and 6 put the carets at x 20 and 60. Drawn 7 to each side they cover 13 to
        // 27 and 53 to 67, and the empty-space point at (150, 90) is far from both.
        stamp->setRange(textRange(quint64(2 + 4 * i), 0));
        all.append(stamp);
    }
    document.timestampRects.reset();
    view.setOverlays(all);
    view.setAllowsMultipleSelection(c.multiple);
    recorder.deselect = c.delegateDeselects;
    VKTOverlayList before;
    for (int i : c.selectedBefore)
        before.append(all[i]);
    // A selection set from code is not reported to the delegate, so the count checked at the end
    // comes from the click alone.
    view.setSelectedOverlays(before);
    view.reloadOverlays();
    Point at(150, 90);
    if (c.press >= 0) {
        const Rect f = view.overlayViewsForOverlay(all[c.press].get()).first()->frame();
        // Two points above the lower edge the press is on the caret's part of the frame. A
        // selected timestamp also has a time label, but that takes up the top of the frame.
        at = Point(f.midX(), f.maxY() - 2);
    }
    view.mouseDownAt(at, 1, c.modifiers);
    // Released without modifiers on purpose: what counts for the selection is the state at the
    // press.
    view.mouseUpAt(at, {});
    VKTOverlayList expected;
    for (int i : c.selectedAfter)
        expected.append(all[i]);
    EXPECT_EQ(view.selectedOverlays(), expected);
    EXPECT_EQ(recorder.selections.size(), c.told ? 1 : 0);
}

// With several allowed, Shift on 1 turns {0} into {0, 1}; without, it gives {1}. Shift or Control
// on a selected overlay takes it out. A plain click on the one selected overlay keeps it unless
// the delegate allows deselecting, and a click on empty space is told only if there was a
// selection to clear.
INSTANTIATE_TEST_SUITE_P(
    OverlayView, OverlaySelectionClick,
    ::testing::Values(
        SelectionCase { "EmptyClears", -1, { 0 }, {}, false, false, {}, true },
        SelectionCase { "EmptyWithoutSelection", -1, {}, {}, false, false, {}, false },
        SelectionCase { "ShiftRemoves", 0, { 0 }, Qt::ShiftModifier, false, false, {}, true },
        SelectionCase {
            "ControlRemoves", 0, { 0, 1 }, Qt::ControlModifier, true, false, { 1 }, true },
        SelectionCase { "PlainKeeps", 0, { 0 }, {}, false, false, { 0 }, false },
        SelectionCase { "PlainDeselectsWhenTold", 0, { 0 }, {}, false, true, {}, true },
        SelectionCase {
            "ShiftAddsWithMultiple", 1, { 0 }, Qt::ShiftModifier, true, false, { 0, 1 }, true },
        SelectionCase { "ShiftReplacesWithoutMultiple",
                        1,
                        { 0 },
                        Qt::ShiftModifier,
                        false,
                        false,
                        { 1 },
                        true },
        SelectionCase { "PlainSelects", 1, { 0 }, {}, true, false, { 1 }, true }),
    [](const auto &info) { return std::string(info.param.name); });

// --- Keyboard, menu, drops --------------------------------------------------------------------

class Beeps : public Platform::BeepSink
{
public:
    // Counts beeps for as long as it lives. It registers itself with the shared application object
    // and clears the entry when destroyed, so no pointer to a local object stays behind for the
    // next test. It does not bring back an earlier sink, so two of them should not overlap.
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// A menu item reduced to its action name, which is what the tests need to ask the view whether the
// command is available.
class Item : public Platform::UserInterfaceItem
{
public:
    explicit Item(QString action)
        : m_action(std::move(action))
    { }
    QString action() const override { return m_action; }

private:
    QString m_action;
};

TEST_F(OverlayViewTest, DeleteKeys)
{
    Beeps beeps;
    auto a = rect(Rect(10, 10, 20, 20));
    auto b = rect(Rect(50, 10, 20, 20));
    view.setOverlays({ a, b });

    // Nothing selected and removing allowed: nothing happens, no beep.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &backspace);
    EXPECT_EQ(beeps.count, 0);
    EXPECT_EQ(view.overlays().size(), 2);

    // Removed, told once, and no selection message although the selection is gone.
    view.setSelectedOverlays({ a });
    QKeyEvent forward(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &forward);
    EXPECT_EQ(view.overlays(), (VKTOverlayList { b }));
    EXPECT_TRUE(view.selectedOverlays().isEmpty());
    // The deletion is told through the removal message alone. An owner that follows the selection
    // has to take this message into account too, because no selection message comes with it.
    EXPECT_EQ(recorder.removals, (QList<VKTOverlayList> { { a } }));
    EXPECT_TRUE(recorder.selections.isEmpty());

    // Removing not allowed: the key is passed on (nobody takes it here: a beep).
    view.setAllowRemovingOverlays(false);
    view.setSelectedOverlays({ b });
    QCoreApplication::sendEvent(&view, &backspace);
    EXPECT_EQ(view.overlays().size(), 1);
    EXPECT_EQ(beeps.count, 1);
}

TEST_F(OverlayViewTest, SelectAllDeselectAllAndValidation)
{
    Beeps beeps;
    auto a = rect(Rect(10, 10, 20, 20));
    view.setOverlays({ a });
    Item selectAll(u"selectAll:"_s);
    Item deselectAll(u"deselectAll:"_s);
    Item moveLeft(u"moveLeft:"_s);

    // A text document: select all makes one overlay over the whole text.
    EXPECT_TRUE(view.validateUserInterfaceItem(selectAll));
    // Without multiple selection the command does not select what is there but adds a text overlay
    // for the whole document, next to the rectangle. The fake document answers unit type 6 with
    // location 600.
    view.performAction(u"selectAll:"_s, nullptr);
    ASSERT_EQ(view.overlays().size(), 2);
    auto *all = static_cast<VKTTextOverlay *>(view.overlays().last().get());
    EXPECT_EQ(all->naturalRange(), VKTNaturalRangeMake(600, 1)); // type 6: the document
    EXPECT_EQ(recorder.added.size(), 1);

    // With multiple selection every overlay is selected.
    view.setAllowsMultipleSelection(true);
    view.performAction(u"selectAll:"_s, nullptr);
    EXPECT_EQ(view.selectedOverlays(), view.overlays());
    // With everything selected already the command would change nothing, so its item is off.
    EXPECT_FALSE(view.validateUserInterfaceItem(selectAll));

    // Deselect all always tells the delegate; its item is off without a selection.
    const auto told = recorder.selections.size();
    view.performAction(u"deselectAll:"_s, nullptr);
    view.performAction(u"deselectAll:"_s, nullptr);
    EXPECT_EQ(recorder.selections.size(), told + 2);
    EXPECT_FALSE(view.validateUserInterfaceItem(deselectAll));
    EXPECT_FALSE(view.validateUserInterfaceItem(moveLeft));

    // An image document without text units: the item is left to later responders and the
    // action is passed on.
    view.setAllowsMultipleSelection(false);
    document.textUnits = false;
    EXPECT_FALSE(view.validateUserInterfaceItem(selectAll));
    EXPECT_EQ(beeps.count, 0);
}

// The rectangle goes from (10, 10) one unit right and one unit up to (11, 9). With text selected
// the view does not handle the arrow, and since no one further along takes it either, it ends in
// one beep.
TEST_F(OverlayViewTest, ArrowsMoveRectsOrPassOn)
{
    Beeps beeps;
    auto a = rect(Rect(10, 10, 20, 20));
    auto t = text(0, 3);
    view.setOverlays({ a, t });
    view.setSelectedOverlays({ a });
    view.performAction(u"moveRight:"_s, nullptr);
    view.performAction(u"moveUp:"_s, nullptr);
    EXPECT_EQ(a->rect().value<Rect>(), Rect(11, 9, 20, 20));
    EXPECT_EQ(beeps.count, 0);
    view.setSelectedOverlays({ t });
    view.performAction(u"moveLeft:"_s, nullptr);
    EXPECT_EQ(beeps.count, 1);
}

TEST_F(OverlayViewTest, AContextClickSelectsWhatLiesThere)
{
    auto a = rect(Rect(10, 10, 20, 20));
    auto b = rect(Rect(50, 10, 20, 20));
    view.setAllowsMultipleSelection(true);
    view.setOverlays({ a, b });
    view.setSelectedOverlays({ a, b });
    // No menu comes back, yet the selection changes: the context click narrows two selected
    // overlays to the one under the pointer before any menu would open. On empty space the same
    // call clears the selection.
    EXPECT_EQ(view.menuForViewPoint({ 15, 15 }), nullptr);
    EXPECT_EQ(view.selectedOverlays(), (VKTOverlayList { a }));
    EXPECT_EQ(recorder.selections.size(), 1);
    view.menuForViewPoint({ 15, 15 }); // already the only one: no message
    EXPECT_EQ(recorder.selections.size(), 1);
    view.menuForViewPoint({ 150, 90 });
    EXPECT_TRUE(view.selectedOverlays().isEmpty());
    EXPECT_EQ(recorder.selections.size(), 2);
}

TEST_F(OverlayViewTest, DropsGoToTheFirstOverlayThatTakesThem)
{
    auto large = rect(Rect(0, 0, 100, 100));
    auto small = rect(Rect(10, 10, 10, 10));
    small->setCanBecomeHighlighted(false);
    view.setOverlays({ large, small });
    Platform::DraggingInfo info;
    document.dropTarget = large.get();
    // The small overlay lies first but cannot be highlighted: the large one takes the drop.
    EXPECT_EQ(view.dragUpdatedAt({ 12, 12 }, info), Platform::DragOperation(1));
    EXPECT_EQ(view.dragTargetOverlay(), large.get());
    EXPECT_EQ(view.highlightedOverlays(), (VKTOverlayList { large }));
    // The drop does not look for a target again. It goes to the overlay found by the last drag
    // update, which is why a performed drop clears that target and a refused update leaves nothing
    // to drop on.
    EXPECT_TRUE(view.performDragOperation(info));
    EXPECT_EQ(document.dropped, (QList<VKTOverlay *> { large.get() }));
    EXPECT_EQ(view.dragTargetOverlay(), nullptr);

    // Refused everywhere: the hover highlight is cleared again and nothing is offered.
    document.dropTarget = nullptr;
    EXPECT_EQ(view.dragUpdatedAt({ 50, 50 }, info), Platform::DragOperation(0));
    EXPECT_TRUE(view.highlightedOverlays().isEmpty());
    EXPECT_EQ(recorder.highlights.last(), nullptr);
    EXPECT_FALSE(view.performDragOperation(info));
}

// Records, in window coordinates, what every widget of the window is asked to repaint.
class PaintedArea : public QObject
{
public:
    explicit PaintedArea(QWidget *window)
        : m_window(window)
    {
        // Installed on the application, the filter sees the paint events of every widget,
        // including the container below the overlay view and the content view, where an oversized
        // repaint would show up.
        qApp->installEventFilter(this);
    }
    ~PaintedArea() override { qApp->removeEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    // Adds the bounding rectangle of each paint event, moved into window coordinates, and returns
    // false so that the widget still paints. Taking the bounding rectangle can make the area
    // larger than what was painted but not smaller, so the check for staying inside the caret is
    // the strict one.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(object);
        if (event->type() == QEvent::Paint && widget && widget->window() == m_window) {
            const QRect r = static_cast<QPaintEvent *>(event)->region().boundingRect();
            painted += QRect(widget->mapTo(m_window, r.topLeft()), r.size());
            ++paints;
        }
        return false;
    }

private:
    QWidget *m_window;
};

TEST_F(OverlayViewTest, ACaretBlinkRepaintsOnlyTheCaret)
{
    Platform::Window window;
    auto *content = new WZView(Rect(0, 0, 200, 100));
    auto *shown = new VKTOverlayView(Rect(0, 0, 200, 100));
    content->addSubview(shown);
    window.setContentView(content);
    window.resize(200, 100);
    shown->setFlipped(true);
    shown->setDataSource(&document);
    shown->setDelegate(&recorder);
    shown->setLocationRect(Rect(0, 0, 200, 100));
    auto other = text(3, 4);
    auto caret = text(12, 0);
    shown->setOverlays({ other, caret });
    shown->setSelectedOverlays({ caret });
    shown->reloadOverlays();
    window.show();
    ASSERT_TRUE(TavrelTest::processEventsUntil([shown] { return shown->isInstalled(); }));
    // Lets the first paints of the new window finish, so that they are not counted as part of a
    // blink.
    QCoreApplication::processEvents();
    const QList<Platform::View *> views = shown->overlayViewsForOverlay(caret.get());
    ASSERT_EQ(views.size(), 1);
    QWidget *caretView = views[0];
    const QRect caretArea(caretView->mapTo(caretView->window(), QPoint(0, 0)), caretView->size());

    // Two ticks cover both directions: the first hides the caret, which makes what lies beneath
    // repaint, and the second shows it again. Each has a recorder of its own, so one blink cannot
    // cover up for the other.
    for (int blink = 0; blink < 2; ++blink) {
        PaintedArea area(caretView->window());
        shown->caretTimerFired();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area.paints > 0; }));
        // Waiting for the first paint is not enough, since a repaint that is too large might come
        // in a later event. The remaining events are therefore handled before the area is checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(caretArea.contains(area.painted.boundingRect()))
            << "blink " << blink << ": painted " << area.painted.boundingRect().x() << ","
            << area.painted.boundingRect().y() << " " << area.painted.boundingRect().width() << "x"
            << area.painted.boundingRect().height();
    }
    // The window goes with the caret still blinking; its content view may delete the drawing
    // views' container before the overlay view.
}

// A view taken out of its window while its caret blinks, an update waits and a rectangle is being
// drawn: the caret stops, and the mouse, key and timer events that still reach it break nothing.
TEST_F(OverlayViewTest, EventsAfterLeavingTheWindowBreakNothing)
{
    Platform::Window window;
    auto *content = new WZView(Rect(0, 0, 200, 100));
    auto *shown = new VKTOverlayView(Rect(0, 0, 200, 100));
    content->addSubview(shown);
    window.setContentView(content);
    window.show();
    ASSERT_TRUE(TavrelTest::processEventsUntil([shown] { return shown->isInstalled(); }));
    shown->setFlipped(true);
    shown->setDataSource(&document);
    shown->setDelegate(&recorder);
    shown->setLocationRect(Rect(0, 0, 200, 100));
    shown->setAllowCreatingRectOverlays(true);
    auto caret = text(12, 0);
    shown->setOverlays({ caret });
    shown->setSelectedOverlays({ caret });
    shown->reloadOverlays();
    ASSERT_TRUE(shown->isCaretTimerRunning());
    // Starts the rectangle away from the caret at (20, 20). Together with the colour change below,
    // the view then has a gesture, a blinking caret and a waiting update all at once when it
    // leaves its window.
    shown->mouseDownAt({ 100, 60 }, 1, {});
    shown->mouseDraggedTo({ 130, 80 });
    caret->setFillColor(Qt::red);
    ASSERT_TRUE(shown->isUpdateScheduled());

    // Leaving the window stops the caret timer and drops the waiting update at once. The view
    // itself lives on without a parent, so the window will not delete it and the test does so at
    // the end.
    shown->removeFromSuperview();
    EXPECT_FALSE(shown->isInstalled());
    EXPECT_FALSE(shown->isCaretTimerRunning());
    EXPECT_FALSE(shown->isUpdateScheduled());

    // From here on come the events that may still be on their way when a view is taken out: a
    // drag, a move, a release through Qt, another release and a key. The gesture has to be over
    // afterwards, and the caret must not start again.
    shown->mouseDraggedTo({ 140, 90 });
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shown, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 40), QPointF(40, 40),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shown, &release);
    shown->mouseUpAt({ 140, 90 }, {});
    EXPECT_FALSE(shown->isTrackingGesture());
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(shown, &backspace);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown->isCaretTimerRunning());
    delete shown;
}

TEST(OverlayDrawingViews, MarksAreBracketsWithFeetAtTopAndBottom)
{
    VKTTextOverlayView view(Rect(0, 0, 40, 20));
    view.setMarkColor(Qt::red);
    // Tests for red with some room, so that blended edge pixels still count, while a white or grey
    // background fails on its green part.
    auto red = [](const QImage &image, int x, int y) {
        return image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 80;
    };
    // Nothing set: nothing drawn.
    QImage image = view.grab().toImage();
    EXPECT_FALSE(red(image, 0, 10));

    view.setMarkStart(true);
    image = view.grab().toImage();
    EXPECT_TRUE(red(image, 0, 10)); // along the left edge
    EXPECT_TRUE(red(image, 5, 0)); // its foot along the top edge on screen
    EXPECT_FALSE(red(image, 5, 19));
    // The view is 20 high, so the foot of a mark is 10 long and x 15 lies beyond it. The end mark
    // mirrors this on the right: its edge is at x 39 and its foot covers x 30 to 40, which
    // includes 34.
    EXPECT_FALSE(red(image, 15, 0)); // the foot is half the height long

    view.setMarkStart(false);
    view.setMarkEnd(true);
    image = view.grab().toImage();
    EXPECT_TRUE(red(image, 39, 10));
    EXPECT_TRUE(red(image, 34, 19)); // along the bottom edge
    EXPECT_FALSE(red(image, 34, 0));
}

// Setters must compare before they act, since each reload sets all properties of a reused view
// again. Four calls with two real changes may ask for two redraws and no more.
TEST(OverlayDrawingViews, ChangeChecks)
{
    VKTTextOverlayView text(Rect(0, 0, 50, 20));
    EXPECT_EQ(text.tickLength(), 10);
    const int before = text.redrawRequestCount();
    text.setMarkStart(true);
    text.setMarkStart(true);
    text.setMarkColor(Qt::red);
    text.setMarkColor(Qt::red);
    EXPECT_EQ(text.redrawRequestCount(), before + 2); // the repeated values redraw nothing

    // The view takes the caret's rectangle and makes its own frame from it: 7 to the left, 2 up,
    // 14 wide and 2 higher than the caret. Handing it the same caret again must not move it or
    // redraw it.
    VKTSynchroListEntryTextOverlayView stamp(Rect(100, 50, 1, 16), Platform::MediaTime());
    EXPECT_EQ(stamp.frame(), Rect(93, 48, 14, 18));
    const int redraws = stamp.redrawRequestCount();
    stamp.setCaretRect(Rect(100, 50, 1, 16));
    stamp.setShowTime(false);
    EXPECT_EQ(stamp.redrawRequestCount(), redraws);
    EXPECT_EQ(stamp.frame(), Rect(93, 48, 14, 18));
    // A new time asks for a redraw, but the frame stays the same as long as the label is hidden.
    stamp.setTime(Platform::MediaTime::make(90, 1));
    EXPECT_EQ(stamp.redrawRequestCount(), redraws + 1);
    EXPECT_EQ(stamp.frame(), Rect(93, 48, 14, 18));
    stamp.setShowTime(true);
    const Platform::Size label = VKTSynchroListEntryTextOverlayView::labelSizeForString(
        VKTSynchroListEntryTextOverlayView::stringForTime(stamp.time()));
    // With the label shown the frame keeps its left edge and grows upwards by the label's height,
    // and its width follows the label with 8 as the least. A label of 30 x 12 would give (93, 38,
    // 32, 28).
    EXPECT_EQ(stamp.frame(),
              Rect(93, 50 - label.height, std::max(8.0, label.width + 2), 16 + label.height));
}

} // namespace
