// The text view over one shared page. The page's real layout is replaced by a measured layout
// written out here (three paragraphs, the first wrapping after five units, the other two far
// down a tall page), so every rectangle and position is known exactly; the page itself only
// scrolls and reports its view port. Each edge case of the selection, state, scrolling and
// overlay side is one named row of the table; the mouse gestures run through the overlay view's
// own entry points.

#include "TextViewUI/VKTTextView.h"
#include "TextView/VKTNativeTextLoader.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayView.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Positions/VKTTextLocator.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextViewDelegate.h"
#include "TextViewUI/VKTTextViewOverlayDelegate.h"
#include "TextViewUI/VKTTextWebView.h"

#include "LongPages.h"
#include "TestSupport/TavrelTest.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;
using Platform::Point;
using Platform::Rect;

namespace {

constexpr std::chrono::seconds pageWait(30);

// "abcd efghi" wraps after "abcd " (natural 0-10), "klm" (11-14), "nop stuv" (15-23) with "stuv"
// a link. The body is tall, so the page can scroll to the lower paragraphs.
const auto textViewDocument
    = u"<body style=\"margin:0;height:5000px\"><p id=\"1\">abcd efghi</p>"
      "<p id=\"2\">klm</p><p id=\"3\"><span id=\"5\">nop </span><a id=\"4\" "
      "href=\"https://example.org/x\">stuv</a></p></body>"_s;
constexpr double secondTop = 1000;
constexpr double thirdTop = 2000;

QJsonObject measuredLayout(quint64 generation, quint64 layout)
{
    const auto xs = [](int count) {
        QJsonArray array;
        for (int i = 0; i <= count; ++i)
            array.append(i * 10);
        return array;
    };
    return QJsonObject {
        { u"generation"_s, double(generation) },
        { u"layout"_s, double(layout) },
        { u"texts"_s,
          QJsonArray {
              QJsonArray { 1, 0,
                           QJsonArray { QJsonArray { 0, 10, 0, 50 }, QJsonArray { 10, 10, 5, 50 } },
                           QJsonArray { 0, 10, 20, 30, 40, 0, 10, 20, 30, 40, 50 } },
              QJsonArray { 2, 0, QJsonArray { QJsonArray { secondTop, 10, 0, 30 } }, xs(3) },
              QJsonArray { 5, 0, QJsonArray { QJsonArray { thirdTop, 10, 0, 40 } }, xs(4) },
              QJsonArray { 4, 0, QJsonArray { QJsonArray { thirdTop, 10, 0, 80 } },
                           QJsonArray { 40, 50, 60, 70, 80 } },
          } },
    };
}

struct Recorder : VKTTextViewDelegate, VKTTextViewOverlayDelegate
{
    void textViewDidChangeSelection(const Platform::Notification &notification) override
    {
        selectionChanges.append(notification);
    }
    void changingOverlays(VKTTextView *, const VKTOverlayList &) override { ++changing; }
    void didChangeOverlays(VKTTextView *, const VKTOverlayList &) override { ++changed; }
    void didSelectOverlays(VKTTextView *, const VKTOverlayList &overlays) override
    {
        selected.append(overlays);
    }
    void textViewDocumentFrameDidChange(VKTTextView *) override { ++frameChanges; }

    QList<Platform::Notification> selectionChanges;
    QList<VKTOverlayList> selected;
    int changing = 0;
    int changed = 0;
    int frameChanges = 0;
};

class VKTTextViewTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_view = new VKTTextView(Rect(0, 0, 600, 400));
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            textViewDocument, QUrl(), [&] { loaded = true; },
            [](const Platform::Error &error) {
                ADD_FAILURE() << "the page did not load: "
                              << error.localizedDescription().toStdString();
            });
        TavrelTest::processEventsUntil([&] { return loaded; }, pageWait);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] { return s_view->textWebView()->hasCurrentGeometry(); }, pageWait));
    }
    static void TearDownTestSuite()
    {
        delete s_view;
        s_view = nullptr;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_view);
        web()->takeGeometrySnapshot(
            measuredLayout(web()->loadGeneration(), web()->layoutGeneration()));
        s_view->setDelegate(nullptr);
        s_view->setOverlayDelegate(nullptr);
        s_view->setEnabled(true);
        s_view->setContentEditable(false);
        s_view->setOverlays({});
        s_view->setSelectedRange(VKTNaturalRangeMakeNone());
        s_view->scrollToPoint(Point(0, 0));
        s_view->setDelegate(&recorder);
        s_view->setOverlayDelegate(&recorder);
    }
    void TearDown() override
    {
        s_view->setDelegate(nullptr);
        s_view->setOverlayDelegate(nullptr);
    }

    // Shows the view. Showing lays the page out again, and the page's own measurement of that
    // layout would replace the one written here: it is awaited and replaced in turn.
    static void showView()
    {
        if (s_view->isVisible())
            return;
        const quint64 layout = web()->layoutGeneration();
        s_view->show();
        TavrelTest::processEventsUntil(
            [&] { return web()->layoutGeneration() != layout && web()->hasCurrentGeometry(); },
            std::chrono::seconds(5));
        web()->takeGeometrySnapshot(
            measuredLayout(web()->loadGeneration(), web()->layoutGeneration()));
    }

    static VKTTextWebView *web() { return s_view->textWebView(); }
    static VKTOverlayView *overlayView() { return s_view->overlayView(); }
    // The overlay view shows what the page's widget shows: from the view port's origin, the
    // widget's size in the page's pixels (the view port and the scroll bars beside it).
    static void expectOverlayViewShowsTheViewPort()
    {
        const Rect location = overlayView()->locationRect();
        EXPECT_EQ(location.origin, s_view->viewPortBounds().origin);
        const double zoom = web()->textSizeMultiplier();
        EXPECT_EQ(location.size, Platform::Size(web()->width() / zoom, web()->height() / zoom));
        EXPECT_EQ(overlayView()->frame(), Rect(QRectF(web()->geometry())));
    }
    // The overlay view's point for a point of the document.
    static Point inOverlayView(const Point &documentPoint)
    {
        return overlayView()->convertPointFromLocation(documentPoint);
    }
    static std::shared_ptr<VKTTextOverlay> quotation(quint64 location, quint64 length)
    {
        auto overlay = std::make_shared<VKTTextOverlay>();
        overlay->setNaturalRange(VKTNaturalRangeMake(location, length));
        return overlay;
    }

    static VKTTextView *s_view;
    Recorder recorder;
};

VKTTextView *VKTTextViewTest::s_view = nullptr;

QVariant evaluate(VKTTextWebView *view, const QString &script)
{
    bool answered = false;
    QVariant value;
    view->runScript(script, [&](const QVariant &v) {
        answered = true;
        value = v;
    });
    TavrelTest::processEventsUntil([&] { return answered; }, pageWait);
    EXPECT_TRUE(answered);
    return value;
}

TEST_F(VKTTextViewTest, ThePageScrollsOnCommandAndReportsItsOwnScrolls)
{
    ASSERT_GT(s_view->documentBounds().height(), 4000);
    s_view->scrollToPoint(Point(0, 1234));
    EXPECT_EQ(s_view->viewPortBounds().origin.y, 1234);
    expectOverlayViewShowsTheViewPort();
    EXPECT_EQ(evaluate(web(), u"window.scrollY"_s).toDouble(), 1234);

    // A scroll of the page's own (the wheel) comes back as a report; a page reports scrolls
    // only while it is shown.
    showView();
    s_view->scrollToPoint(Point(0, 1234));
    evaluate(web(), u"window.scrollTo(0, 995); ''"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [] { return s_view->viewPortBounds().origin.y == 995; }, pageWait));
    EXPECT_EQ(s_view->lastScrollLocation(), 11u); // the start of the line at 1000
    expectOverlayViewShowsTheViewPort();

    // A report the page made before the program's latest scroll keeps that scroll; a malformed
    // one is dropped.
    s_view->scrollToPoint(Point(0, 2000));
    const Rect shown = s_view->viewPortBounds();
    const auto report = [&](double y, double width) {
        return QJsonObject { { u"scroll"_s, 0 },
                             { u"x"_s, 0 },
                             { u"y"_s, y },
                             { u"width"_s, width },
                             { u"height"_s, shown.height() },
                             { u"documentWidth"_s, 600 },
                             { u"documentHeight"_s, 5000 } };
    };
    web()->takeViewPortReport(report(42, shown.width()));
    EXPECT_EQ(s_view->viewPortBounds(), shown);
    QJsonObject broken = report(42, -1);
    web()->takeViewPortReport(broken);
    broken.insert(u"y"_s, u"x"_s);
    web()->takeViewPortReport(broken);
    EXPECT_EQ(s_view->viewPortBounds(), shown);
    // Past the end of the document: the last view port.
    s_view->scrollToPoint(Point(0, 1e9));
    EXPECT_EQ(s_view->viewPortBounds().origin.y,
              s_view->documentBounds().height() - shown.height());
}

// The page's scroll bars take the pointer: the overlay view lies over the whole widget but takes
// presses only over the view port, so the thumb beside it can be dragged; over the text a press
// is the overlay view's as before.
TEST_F(VKTTextViewTest, ThePagesScrollBarsTakeThePointer)
{
    showView();
    ASSERT_GT(s_view->documentBounds().height(), 4000);
    const double zoom = web()->textSizeMultiplier();
    const Rect port = s_view->viewPortBounds();
    ASSERT_LT(port.width() * zoom, web()->width()) << "the long page shows a vertical scroll bar";
    const auto takes = [](const QPoint &inWeb) {
        QWidget *hit = s_view->childAt(web()->mapTo(s_view, inWeb));
        return hit && (hit == overlayView() || overlayView()->isAncestorOf(hit));
    };
    EXPECT_TRUE(takes(QPoint(10, 10)));
    EXPECT_TRUE(takes(QPoint(int(port.width() * zoom) - 2, web()->height() / 2)));
    EXPECT_FALSE(takes(QPoint(web()->width() - 3, web()->height() / 2)));
    // A drop on the scroll bar is the text view's, which inserts through the host as a drop on
    // the text does: were it the engine's, an editable page would insert the text on its own.
    QWidget *dropTarget = s_view->childAt(web()->mapTo(s_view, QPoint(web()->width() - 3, 10)));
    while (dropTarget && !dropTarget->acceptDrops())
        dropTarget = dropTarget->parentWidget();
    EXPECT_EQ(dropTarget, s_view) << (dropTarget ? dropTarget->metaObject()->className() : "");
    expectOverlayViewShowsTheViewPort();
}

// A long page is measured around its view port first. A scroll past that part, the page's own
// or the program's, is remembered without waiting for the rest (a wait held the program for as
// long as the page measured, seconds at 5,000,000 characters): the line at the top is taken once
// the rest has come, so that a relayout after it keeps that line.
TEST_F(VKTTextViewTest, AScrollPastThePartMeasuredFirstIsRememberedWhenTheRestComes)
{
    showView();
    for (const bool byTheProgram : { false, true }) {
        SCOPED_TRACE(byTheProgram ? "the program's scroll" : "the page's own scroll");
        s_view->scrollToPoint(Point(0, 0));
        const quint64 generation = web()->loadGeneration();
        const quint64 layout = web()->layoutGeneration();
        const QJsonArray texts = measuredLayout(generation, layout).value(u"texts"_s).toArray();
        const auto part = [&](qsizetype from, qsizetype to) {
            QJsonObject snapshot { { u"generation"_s, double(generation) },
                                   { u"layout"_s, double(layout) },
                                   { u"from"_s, double(from) },
                                   { u"to"_s, double(to) },
                                   { u"count"_s, double(texts.size()) } };
            snapshot.insert(
                u"texts"_s,
                QJsonArray::fromVariantList(texts.toVariantList().mid(from, to - from)));
            return snapshot;
        };
        QJsonObject first = part(0, 2);
        first.insert(u"band"_s, QJsonArray { -1000, secondTop + 15 });
        web()->takeGeometrySnapshot(first);
        ASSERT_TRUE(web()->hasCurrentGeometry());
        ASSERT_FALSE(web()->hasWholeGeometry());

        if (byTheProgram) {
            // A wait would run the event loop. The timer goes with its guard when no wait ran
            // it, so that it never fires after this scope.
            bool waited = false;
            QObject timerGuard;
            QTimer::singleShot(0, &timerGuard, [&] { waited = true; });
            s_view->scrollToPoint(Point(0, thirdTop - 5));
            EXPECT_FALSE(waited) << "the scroll waited for the rest of the measurement";
        } else {
            evaluate(web(), u"window.scrollTo(0, %1); ''"_s.arg(thirdTop - 5));
        }
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] { return s_view->viewPortBounds().origin.y == thirdTop - 5; }, pageWait));

        QJsonObject rest = part(2, texts.size());
        rest.insert(u"more"_s, true);
        web()->takeGeometrySnapshot(rest);
        ASSERT_TRUE(web()->hasWholeGeometry());
        const quint64 atTop = web()->naturalLocationForPoint(Point(0, thirdTop - 5));
        ASSERT_NE(atTop, quint64(Platform::NotFound));
        EXPECT_EQ(s_view->lastScrollLocation(), atTop);
    }
    // The page back at its top, measured as the tests after this one expect it.
    s_view->scrollToPoint(Point(0, 0));
    EXPECT_EQ(evaluate(web(), u"window.scrollY"_s).toDouble(), 0);
    web()->takeGeometrySnapshot(measuredLayout(web()->loadGeneration(), web()->layoutGeneration()));
}

// A new text starts at its top whatever the page before was scrolled to, and the page's own
// scrolls keep coming back: the numbers of the program's scrolls start again with each page. A
// scroll asked for while the page loads reaches no page; one asked for on completion does.
TEST_F(VKTTextViewTest, ANewTextStartsAtTheTopAndTheViewFollowsItsPage)
{
    showView();
    s_view->scrollToPoint(Point(0, 1234));
    ASSERT_EQ(evaluate(web(), u"window.scrollY"_s).toDouble(), 1234);

    const auto reload = [](std::function<void()> completion) {
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            textViewDocument, QUrl(),
            [&] {
                loaded = true;
                if (completion)
                    completion();
            },
            [](const Platform::Error &) { ADD_FAILURE() << "the page did not load"; });
        // While the page loads: no page to scroll.
        s_view->scrollToPoint(Point(0, 700));
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, pageWait));
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([] { return web()->hasCurrentGeometry(); }, pageWait));
    };
    reload(nullptr);
    EXPECT_EQ(evaluate(web(), u"window.scrollY"_s).toDouble(), 0);
    EXPECT_EQ(s_view->viewPortBounds().origin.y, 0);
    expectOverlayViewShowsTheViewPort();
    evaluate(web(), u"window.scrollTo(0, 995); ''"_s);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [] { return s_view->viewPortBounds().origin.y == 995; }, pageWait));

    // On completion the document's size is not known yet: the page keeps the scroll inside it.
    reload([] { s_view->scrollToPoint(Point(0, 1500)); });
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [] { return evaluate(web(), u"window.scrollY"_s).toDouble() == 1500; }, pageWait));
    EXPECT_EQ(s_view->viewPortBounds().origin.y, 1500);
    evaluate(web(), u"window.scrollTo(0, 995); ''"_s);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [] { return s_view->viewPortBounds().origin.y == 995; }, pageWait));
}

// The picture of the text is the page with the quotation highlights multiplied over it: white
// paper takes the highlight's colour, and the paper beside it stays white.
TEST_F(VKTTextViewTest, AScreenshotMultipliesTheHighlightsOverThePage)
{
    showView();
    // The page draws its scroll back to the top a frame or more after it has taken it; an
    // earlier test may have left it lower, with a line of text under the probe point.
    const auto pagePoint = [](const QImage &image) {
        return (overlayView()->boundsTransform().map(inOverlayView(Point(25, 5)).toQPointF())
                * image.devicePixelRatio())
            .toPoint();
    };
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            const QImage page = web()->grabImage();
            return !page.isNull() && evaluate(web(), u"window.scrollY"_s).toDouble() == 0
                && page.pixelColor(pagePoint(page)) == QColor(Qt::white);
        },
        pageWait));
    const auto q = quotation(1, 3); // "bcd", x 10 to 40 on the first line
    q->setFillColor(QColor(255, 0, 0));
    s_view->setOverlays({ q });
    overlayView()->reloadOverlays();
    overlayView()->updateView();
    const QImage image = s_view->screenshot();
    ASSERT_FALSE(image.isNull());
    const QPoint inside = pagePoint(image);
    const QColor highlighted = image.pixelColor(inside);
    EXPECT_GT(highlighted.red(), 200);
    EXPECT_LT(highlighted.green(), 60);
    EXPECT_EQ(image.pixelColor(QPoint(300, 300) * image.devicePixelRatio()), QColor(Qt::white));
    const QImage decoded = QImage::fromData(s_view->screenshotPNGData(), "PNG");
    EXPECT_EQ(decoded.size(), image.size());
}

TEST_F(VKTTextViewTest, APressFocusesTheInputViewAndTheSelectionFollowsTheFocus)
{
    showView();
    s_view->activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil([] { return s_view->isActiveWindow(); }, pageWait));
    // The engine never takes the focus; a press on the text gives it to the input view.
    EXPECT_EQ(web()->focusPolicy(), Qt::NoFocus);
    const QPointF at
        = overlayView()->boundsTransform().map(inOverlayView(Point(11, 5)).toQPointF());
    QMouseEvent press(QEvent::MouseButtonPress, at, overlayView()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overlayView(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, overlayView()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overlayView(), &release);
    ASSERT_TRUE(TavrelTest::processEventsUntil([] { return s_view->textInputView()->hasFocus(); },
                                               pageWait));
    EXPECT_EQ(s_view->selectedRange(), VKTNaturalRangeMake(1, 0));
    const Point recorded = overlayView()->convertPointFromView(
        s_view->textInputView()->lastMouseDownLocation(), nullptr);
    EXPECT_NEAR(recorded.x, inOverlayView(Point(11, 5)).x, 0.01);
    ASSERT_TRUE(s_view->selectionTextOverlay()); // the caret

    // Away from the view the caret goes; a selection turns to the secondary colour.
    s_view->setSelectedRange(VKTNaturalRangeMake(1, 3));
    s_view->textInputView()->clearFocus();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [] { return !s_view->textInputView()->isFirstResponder(); }, pageWait));
    QColor secondary = VKTInterfaceColor::secondarySelectedControl();
    secondary.setAlphaF(0.6f);
    ASSERT_TRUE(s_view->selectionTextOverlay());
    EXPECT_EQ(s_view->selectionTextOverlay()->fillColor(), secondary);
}

class LinkLauncher : public Platform::WorkspaceLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    bool startDetached(const QString &, const QStringList &) override { return false; }
    QList<QUrl> opened;
};

TEST_F(VKTTextViewTest, LinksUnderThePointerAreFollowedByTheWorkspace)
{
    LinkLauncher launcher;
    Platform::Workspace::setLauncher(&launcher);
    EXPECT_EQ(web()->linkURLAtPoint(Point(55, thirdTop + 5)), QUrl(u"https://example.org/x"_s));
    EXPECT_TRUE(web()->linkURLAtPoint(Point(15, thirdTop + 5)).isEmpty()); // "nop "
    EXPECT_TRUE(web()->linkURLAtPoint(Point(55, thirdTop + 300)).isEmpty()); // below the text
    s_view->handleClickAtPoint(overlayView(), Point(15, thirdTop + 5));
    EXPECT_TRUE(launcher.opened.isEmpty());
    s_view->handleClickAtPoint(overlayView(), Point(55, thirdTop + 5));
    EXPECT_EQ(launcher.opened, (QList<QUrl> { QUrl(u"https://example.org/x"_s) }));
    Platform::Workspace::setLauncher(nullptr);
    // The page is made editable by the load (the text view decides what an edit does).
    EXPECT_TRUE(evaluate(web(), u"document.body.isContentEditable"_s).toBool());
}

// The page scrolls itself: a wheel over the overlays goes on to the engine's own input widget,
// a shifted one (a sideways scroll of the overlays) stays with the overlay view. The engine
// turns a wheel into a scroll in its own time, frames later, where it would move the page under
// the tests after this one: the wheel is caught on its way in.
TEST_F(VKTTextViewTest, TheWheelGoesOnToThePage)
{
    showView();
    QWidget *proxy = web()->engineFocusProxy();
    ASSERT_TRUE(proxy);
    struct WheelCounter : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::Wheel)
                return false;
            ++wheels;
            return true;
        }
        int wheels = 0;
    } counter;
    proxy->installEventFilter(&counter);
    const QPointF at(100, 100);
    const auto turn = [&](Qt::KeyboardModifiers modifiers) {
        QWheelEvent wheel(at, overlayView()->mapToGlobal(at), QPoint(0, -120), QPoint(0, -120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(overlayView(), &wheel);
    };
    turn(Qt::NoModifier);
    EXPECT_EQ(counter.wheels, 1);
    turn(Qt::ShiftModifier);
    EXPECT_EQ(counter.wheels, 1);
    proxy->removeEventFilter(&counter);
}

TEST_F(VKTTextViewTest, AFailedRequestIsReportedOnce)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    int failures = 0;
    s_view->loadRequestInMainFrame(
        QUrl::fromLocalFile(u"/nonexistent/text.html"_s), nullptr,
        [] { ADD_FAILURE() << "completed"; }, [&](const Platform::Error &) { ++failures; });
    TavrelTest::processEventsUntil([&] { return failures > 0; }, pageWait);
    EXPECT_EQ(failures, 1);
    bool warned = false;
    for (const auto &line : sink.lines())
        warned = warned
            || line.message.startsWith(
                u"Failed to load document with request file:///nonexistent/text.html and text "
                "lookup table (null)"_s);
    EXPECT_TRUE(warned);
    // The page shown before stays.
    EXPECT_EQ(s_view->naturalLength(), 23u);
}

struct EdgeCase
{
    const char *name;
    std::function<void(VKTTextViewTest &, Recorder &)> run;
};

void PrintTo(const EdgeCase &edgeCase, std::ostream *out)
{
    *out << edgeCase.name;
}

class VKTTextViewEdgeCases : public VKTTextViewTest, public ::testing::WithParamInterface<EdgeCase>
{
public:
    using VKTTextViewTest::inOverlayView;
    using VKTTextViewTest::overlayView;
    using VKTTextViewTest::quotation;
    using VKTTextViewTest::web;
    static VKTTextView *view() { return s_view; }
};

TEST_P(VKTTextViewEdgeCases, Holds)
{
    GetParam().run(*this, recorder);
}

using C = VKTTextViewEdgeCases;

const EdgeCase edgeCases[] = {
    { "TheSameSelectionAgainAnnouncesNothing",
      [](VKTTextViewTest &, Recorder &recorder) {
          int observed = 0;
          QVariant observedValue;
          const auto observation = WZBlockObservation::observationWithObject(
              C::view(), u"selectedRange"_s, Platform::KeyValueObservingOptionNew,
              [&](WZBlockObservation &, const Platform::KeyValueChangeRecord &change) {
                  ++observed;
                  observedValue = change.newValue();
              });
          C::view()->setSelectedRange(VKTNaturalRangeMake(3, 2), 1, false);
          ASSERT_EQ(recorder.selectionChanges.size(), 1);
          EXPECT_EQ(observed, 1);
          EXPECT_EQ(observedValue.value<VKTNaturalRange>(), VKTNaturalRangeMake(3, 2));
          EXPECT_EQ(
              VKTNaturalRangeBoxing::naturalRangeValue(
                  recorder.selectionChanges[0].userInfo.value(u"NSOldSelectedCharacterRange"_s)),
              VKTNaturalRangeMakeNone());
          C::view()->setSelectedRange(VKTNaturalRangeMake(3, 2), 1, false);
          EXPECT_EQ(recorder.selectionChanges.size(), 1);
          EXPECT_EQ(observed, 1);
          observation->cancel();
      } },
    { "AnEmptySelectionResetsTheFocus",
      [](VKTTextViewTest &, Recorder &) {
          C::view()->setSelectedRange(VKTNaturalRangeMake(3, 2));
          C::view()->setSelectionFocus(2);
          C::view()->setSelectedRange(VKTNaturalRangeMake(4, 0));
          EXPECT_EQ(C::view()->selectionFocus(), 0u);
      } },
    { "EditingBringsTheSelectionIntoTheText",
      [](VKTTextViewTest &, Recorder &) {
          C::view()->setContentEditable(true); // no selection: the caret at the end
          EXPECT_EQ(C::view()->selectedRange(), VKTNaturalRangeMake(23, 0));
          C::view()->setContentEditable(false);
          C::view()->setSelectedRange(VKTNaturalRangeMake(20, 10));
          C::view()->setContentEditable(true);
          EXPECT_EQ(C::view()->selectedRange(), VKTNaturalRangeMake(20, 3));
      } },
    { "AStaleSelectionIsBroughtIntoTheText",
      [](VKTTextViewTest &, Recorder &) {
          // A selection set while the text was longer reaches past its end.
          Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
          C::view()->setSelectedRange(VKTNaturalRangeMake(20, 10));
          const auto table = C::view()->lookupTable();
          EXPECT_EQ(C::view()->selectedHTMLRange(),
                    table->HTMLRangeForNaturalRange(VKTNaturalRangeMake(20, 3)));
          EXPECT_EQ(C::view()->selectedCodeUnitRange(),
                    table->codeUnitRangeForNaturalRange(VKTNaturalRangeMake(20, 3)));
          EXPECT_EQ(C::view()->scrollRectForNaturalRange(C::view()->selectedRange()),
                    Rect(50, thirdTop, 30, 10));
          EXPECT_EQ(C::view()->scrollRectForNaturalRange(VKTNaturalRangeMake(40, 0)),
                    Rect(80, thirdTop, 0, 10)); // the end of the text
          EXPECT_TRUE(sink.lines().isEmpty());
      } },
    { "AStaleSelectionScrollsBackToItsLastLine",
      [](VKTTextViewTest &, Recorder &) {
          // Restored from a far longer text: its end is far past this one's.
          C::view()->setSelectedRange(VKTNaturalRangeMake(20, 4'000'000'000));
          EXPECT_EQ(C::view()->scrollLineHeightForFirstLine(false, C::view()->selectedRange()), 10);
          C::view()->setSelectionFocus(2);
          C::view()->setSelectionFocusMovement(1);
          C::view()->scrollToPoint(Point(0, thirdTop + 500));
          C::view()->scrollSelectionIntoView();
          EXPECT_EQ(C::view()->viewPortBounds().origin.y, thirdTop);
      } },
    { "DisablingTwiceTintsOnce",
      [](VKTTextViewTest &, Recorder &) {
          C::view()->setContentEditable(true);
          C::view()->setEnabled(false);
          QWidget *tint = C::view()->disabledOverlayView();
          ASSERT_TRUE(tint);
          C::view()->setEnabled(false);
          EXPECT_EQ(C::view()->disabledOverlayView(), tint);
          EXPECT_EQ(C::view()->findChildren<QWidget *>(u"VKTTextViewDisabledOverlay"_s).size(), 1);
          C::view()->setEnabled(true);
          EXPECT_FALSE(C::view()->disabledOverlayView());
          EXPECT_FALSE(C::view()->isContentEditable());
      } },
    { "ScrollingBetweenLocatorsClampsThePosition",
      [](VKTTextViewTest &, Recorder &) {
          const VKTTextLocator later(VKTNaturalRangeMake(15, 3));
          const VKTTextLocator earlier(VKTNaturalRangeMake(11, 2));
          const double half = C::view()->viewPortBounds().height() / 2;
          ASSERT_GT(half, 0);
          const struct
          {
              double position;
              double lineTop;
          } rows[] = { { -0.5, secondTop },
                       { 2.0, thirdTop },
                       { NAN, thirdTop },
                       { 0.5, (secondTop + thirdTop) / 2 } };
          for (const auto &row : rows) {
              C::view()->scrollToPoint(Point(0, 0));
              // Either order of the locators: the earlier one is the start.
              C::view()->scrollToPosition(row.position, later, earlier, false);
              EXPECT_EQ(C::view()->viewPortBounds().origin.y, row.lineTop - half) << row.position;
          }
          Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
          C::view()->scrollToPosition(0.5, VKTTextLocator(VKTNaturalRangeMakeNone()), later, false);
          ASSERT_FALSE(sink.lines().isEmpty());
          EXPECT_EQ(sink.lines().last().message, u"No rectangles"_s);
      } },
    { "ARangeScrollsIntoTheCentre",
      [](VKTTextViewTest &, Recorder &) {
          const auto table = C::view()->lookupTable();
          const double half = C::view()->viewPortBounds().height() / 2;
          const struct
          {
              VKTNaturalRange range;
              double origin;
          } rows[] = {
              { VKTNaturalRangeMake(11, 3), secondTop + 5 - half },
              { VKTNaturalRangeMake(15, 8), thirdTop + 5 - half },
              { VKTNaturalRangeMake(1, 2), 0 }, // the document's top stays in view
          };
          for (const auto &row : rows) {
              C::view()->scrollToPoint(Point(0, 1500));
              C::view()->scrollHTMLRangeIntoCenter(table->HTMLRangeForNaturalRange(row.range),
                                                   false);
              EXPECT_EQ(C::view()->viewPortBounds().origin.y, row.origin) << row.range.location;
          }
          C::view()->scrollToPoint(Point(0, 1500));
          C::view()->scrollHTMLRangeIntoCenter(VKTHTMLRangeMakeNone(), false);
          EXPECT_EQ(C::view()->viewPortBounds().origin.y, 1500);
      } },
    { "ARelayoutKeepsTheLineAtTheTop",
      [](VKTTextViewTest &, Recorder &recorder) {
          C::view()->scrollToPoint(Point(0, secondTop));
          EXPECT_EQ(C::view()->lastScrollLocation(), 11u);
          // At the top of the text the memory is 0: a relayout scrolls nothing.
          C::view()->scrollToPoint(Point(0, 0));
          EXPECT_EQ(C::view()->lastScrollLocation(), 0u);
          C::view()->didChangeDocumentFrame(C::web(), C::view()->documentBounds());
          EXPECT_EQ(C::view()->viewPortBounds().origin.y, 0);
          EXPECT_EQ(recorder.frameChanges, 1);

          // A zoom: the view port moves before the new layout is measured, and the memory
          // stays; the measured layout scrolls back to the remembered line.
          int measured = 0;
          const auto connection
              = QObject::connect(C::web(), &VKTTextWebView::geometryDidChange, [&] { ++measured; });
          C::view()->scrollToPoint(Point(0, secondTop));
          C::web()->setTextSizeMultiplier(1.0);
          C::view()->scrollToPoint(Point(0, 300));
          EXPECT_EQ(C::view()->lastScrollLocation(), 11u);
          C::web()->takeGeometrySnapshot(
              measuredLayout(C::web()->loadGeneration(), C::web()->layoutGeneration()));
          EXPECT_EQ(C::view()->viewPortBounds().origin.y, secondTop);
          EXPECT_EQ(C::view()->lastScrollLocation(), 11u);
          // The page's own measurement of the zoomed layout comes after ours; wait for it so
          // that it replaces no later case's layout.
          EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return measured >= 2; }, pageWait));
          QObject::disconnect(connection);
      } },
    { "AViewPortAtTheTextsEndKeepsTheEnd",
      [](VKTTextViewTest &, Recorder &) {
          const Rect document = C::view()->documentBounds();
          C::view()->scrollToPoint(Point(0, 1e9));
          const Rect atEnd = C::view()->viewPortBounds();
          ASSERT_GT(atEnd.origin.y, thirdTop) << "the text is taller than its view port";
          const auto report = [&](double y, double height) {
              return QJsonObject { { u"scroll"_s, 1e9 },
                                   { u"x"_s, 0 },
                                   { u"y"_s, y },
                                   { u"width"_s, atEnd.width() },
                                   { u"height"_s, height },
                                   { u"documentWidth"_s, document.width() },
                                   { u"documentHeight"_s, document.height() } };
          };
          const auto restore = qScopeGuard(
              [&] { C::web()->takeViewPortReport(report(atEnd.origin.y, atEnd.height())); });
          // A bar above the text takes 22: the page keeps its scroll position in a shorter view
          // port, and the end is scrolled back into it.
          C::web()->takeViewPortReport(report(atEnd.origin.y, atEnd.height() - 22));
          EXPECT_EQ(C::view()->viewPortBounds().origin.y, atEnd.origin.y + 22);
          // A relayout keeps the end, not the line at the top from its top edge.
          C::view()->didChangeDocumentFrame(C::web(), document);
          EXPECT_EQ(C::view()->viewPortBounds().origin.y, atEnd.origin.y + 22);
          // Away from the end a shorter view port keeps its top.
          C::web()->takeViewPortReport(report(secondTop, atEnd.height()));
          C::web()->takeViewPortReport(report(secondTop, atEnd.height() - 22));
          EXPECT_EQ(C::view()->viewPortBounds().origin.y, secondTop);
      } },
    { "TheBoldItemTogglesByItsTag",
      [](VKTTextViewTest &, Recorder &) {
          QAction action;
          Platform::ActionItem::configure(&action, u"addFontTrait:"_s, 2);
          Platform::ActionItem item(&action);
          C::view()->setContentEditable(true);
          const auto typeIn = [](const QString &family, Platform::Font::Traits traits) {
              C::view()->setTypingAttributes(Platform::TextAttributes {
                  { Platform::FontAttributeName,
                    QVariant::fromValue(Platform::Font(family, 12, traits)) } });
          };
          typeIn(u"DejaVu Sans"_s, Platform::Font::BoldTrait);
          EXPECT_TRUE(C::view()->validateUserInterfaceItem(item));
          EXPECT_EQ(Platform::ActionItem::state(&action), Platform::ControlState::On);
          EXPECT_EQ(item.tag(), 4);
          typeIn(u"DejaVu Sans"_s, 0);
          EXPECT_TRUE(C::view()->validateUserInterfaceItem(item));
          EXPECT_EQ(item.tag(), 2);
          // A family of one face cannot flip: disabled; an unknown tag is disabled and off.
          typeIn(u"DejaVu Math TeX Gyre"_s, 0);
          Platform::ActionItem::configure(&action, u"addFontTrait:"_s, 1);
          EXPECT_FALSE(C::view()->validateUserInterfaceItem(item));
          Platform::ActionItem::configure(&action, u"addFontTrait:"_s, 8);
          EXPECT_FALSE(C::view()->validateUserInterfaceItem(item));
          EXPECT_EQ(Platform::ActionItem::state(&action), Platform::ControlState::Off);
          C::view()->setTypingAttributes({});
      } },
    { "ADocumentOverTheScreenshotLimitGivesNoImage",
      [](VKTTextViewTest &, Recorder &) {
          EXPECT_FALSE(C::view()->screenshot().isNull());
          const Rect viewPort = C::view()->viewPortBounds();
          const auto report = [&](double height) {
              return QJsonObject { { u"scroll"_s, 1e9 },
                                   { u"x"_s, viewPort.origin.x },
                                   { u"y"_s, viewPort.origin.y },
                                   { u"width"_s, viewPort.width() },
                                   { u"height"_s, viewPort.height() },
                                   { u"documentWidth"_s, 600 },
                                   { u"documentHeight"_s, height } };
          };
          C::web()->takeViewPortReport(report(1'000'000));
          Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
          EXPECT_TRUE(C::view()->screenshot().isNull());
          EXPECT_TRUE(C::view()->screenshotPNGData().isEmpty());
          C::web()->takeViewPortReport(report(5000));
      } },
    { "SelectingAQuotationEndsTheTextSelection",
      [](VKTTextViewTest &, Recorder &) {
          const auto q = C::quotation(11, 3);
          C::view()->setOverlays({ q });
          C::view()->setSelectedRange(VKTNaturalRangeMake(2, 3));
          ASSERT_TRUE(C::view()->selectionTextOverlay());
          EXPECT_EQ(C::overlayView()->overlays().size(), 2);
          EXPECT_EQ(C::view()->overlays(), (VKTOverlayList { q }));
          C::view()->setSelectedOverlays({ q });
          EXPECT_TRUE(VKTNaturalRangeEqualsNone(C::view()->selectedRange()));
          EXPECT_FALSE(C::view()->selectionTextOverlay());
          EXPECT_EQ(C::overlayView()->overlays(), (VKTOverlayList { q }));
          EXPECT_EQ(C::view()->selectedOverlays(), (VKTOverlayList { q }));
      } },
    { "SelectingTheSelectionOverlayAloneKeepsTheSelection",
      [](VKTTextViewTest &, Recorder &recorder) {
          C::view()->setSelectedRange(VKTNaturalRangeMake(2, 3));
          const VKTOverlayPtr selection = C::view()->selectionTextOverlay();
          C::view()->didSelectOverlays(C::overlayView(), { selection });
          EXPECT_EQ(C::view()->selectedRange(), VKTNaturalRangeMake(2, 3));
          EXPECT_EQ(C::view()->selectionTextOverlay(), selection);
          ASSERT_EQ(recorder.selected.size(), 1);
          // Any other list ends it quietly.
          const auto q = C::quotation(11, 3);
          C::view()->setOverlays({ q });
          const qsizetype notified = recorder.selectionChanges.size();
          C::view()->didSelectOverlays(C::overlayView(), { q });
          EXPECT_TRUE(VKTNaturalRangeEqualsNone(C::view()->selectedRange()));
          EXPECT_FALSE(C::view()->selectionTextOverlay());
          EXPECT_EQ(recorder.selectionChanges.size(), notified);
      } },
    { "ADoubleClickSelectsTheWord",
      [](VKTTextViewTest &, Recorder &) {
          VKTOverlayView *overlays = C::overlayView();
          EXPECT_EQ(VKTNaturalRangeBoxing::naturalRangeValue(
                        C::view()->rangeOfTextOverlayForPoint(overlays, Point(22, 15), 1)),
                    VKTNaturalRangeMake(5, 5));
          // The space between the words has no word.
          EXPECT_FALSE(C::view()->rangeOfTextOverlayForPoint(overlays, Point(41, 5), 1).isValid());
      } },
    { "RangesFromPositionsInEitherOrder",
      [](VKTTextViewTest &, Recorder &) {
          VKTOverlayView *overlays = C::overlayView();
          const QVariant three = QVariant::fromValue(quint64(3));
          const QVariant eight = QVariant::fromValue(quint64(8));
          EXPECT_EQ(C::view()->rangeFromStartPosition(overlays, eight, three),
                    C::view()->rangeFromStartPosition(overlays, three, eight));
          EXPECT_EQ(VKTNaturalRangeBoxing::naturalRangeValue(
                        C::view()->rangeFromStartPosition(overlays, eight, three)),
                    VKTNaturalRangeMake(3, 5));
          EXPECT_FALSE(C::view()
                           ->rangeFromStartPosition(
                               overlays, three, QVariant::fromValue(quint64(Platform::NotFound)))
                           .isValid());
      } },
    { "WithoutTheFocusNoCaretAndTheSecondaryColour",
      [](VKTTextViewTest &, Recorder &) {
          C::view()->setSelectedRange(VKTNaturalRangeMake(4, 0));
          ASSERT_TRUE(C::view()->selectionTextOverlay());
          C::view()->updateSelectionTextOverlayFromSelectedRangeAndFirstResponder(false);
          EXPECT_FALSE(C::view()->selectionTextOverlay());
          EXPECT_TRUE(C::overlayView()->overlays().isEmpty());
          C::view()->setSelectedRange(VKTNaturalRangeMake(4, 3));
          C::view()->updateSelectionTextOverlayFromSelectedRangeAndFirstResponder(false);
          ASSERT_TRUE(C::view()->selectionTextOverlay());
          QColor secondary = VKTInterfaceColor::secondarySelectedControl();
          secondary.setAlphaF(0.6f);
          EXPECT_EQ(C::view()->selectionTextOverlay()->fillColor(), secondary);
      } },
    { "TheAnchorAtTheMidpointIsTheEnd",
      [](VKTTextViewTest &, Recorder &) {
          C::view()->setSelectedRange(VKTNaturalRangeMake(4, 6)); // 4 to 10, midpoint 7
          const auto anchor = [](quint64 at) {
              return C::view()
                  ->selectionAnchorForMousePosition(C::overlayView(), QVariant::fromValue(at))
                  .toULongLong();
          };
          EXPECT_EQ(anchor(7), 10u);
          EXPECT_EQ(anchor(8), 4u);
          EXPECT_EQ(anchor(2), 10u);
      } },
    { "AHandleDragChangesTheQuotationNotTheSelection",
      [](VKTTextViewTest &, Recorder &recorder) {
          const auto q = C::quotation(1, 2); // "bc"
          C::view()->setOverlays({ q });
          C::view()->setSelectedOverlays({ q });
          C::overlayView()->reloadOverlays();
          const QList<Platform::View *> handles = C::overlayView()->handleViewsForOverlay(q.get());
          ASSERT_EQ(handles.size(), 2);
          const Rect end = handles.at(1)->frame();
          const qsizetype notified = recorder.selectionChanges.size();
          C::overlayView()->mouseDownAt({ end.midX(), end.midY() }, 1, {});
          ASSERT_TRUE(C::overlayView()->isTrackingGesture());
          C::overlayView()->mouseDraggedTo(C::inOverlayView(Point(21, 5)));
          C::overlayView()->mouseDraggedTo(C::inOverlayView(Point(39, 5)));
          C::overlayView()->mouseUpAt(C::inOverlayView(Point(39, 5)), {});
          EXPECT_EQ(q->naturalRange(), VKTNaturalRangeMake(1, 3));
          EXPECT_GE(recorder.changing, 2);
          EXPECT_EQ(recorder.changed, 1);
          EXPECT_EQ(recorder.selectionChanges.size(), notified);
          EXPECT_TRUE(VKTNaturalRangeEqualsNone(C::view()->selectedRange()));
      } },
    { "AMouseDragSelectsQuietlyAndAnnouncesOnce",
      [](VKTTextViewTest &, Recorder &recorder) {
          VKTOverlayView *overlays = C::overlayView();
          overlays->mouseDownAt(C::inOverlayView(Point(11, 5)), 1, {});
          ASSERT_TRUE(overlays->isTrackingGesture());
          overlays->mouseDraggedTo(C::inOverlayView(Point(21, 15)));
          EXPECT_TRUE(C::view()->stillSelecting());
          overlays->mouseDraggedTo(C::inOverlayView(Point(31, 15)));
          EXPECT_EQ(C::view()->selectedRange(), VKTNaturalRangeMake(1, 7));
          EXPECT_TRUE(recorder.selectionChanges.isEmpty());
          overlays->mouseUpAt(C::inOverlayView(Point(31, 15)), {});
          EXPECT_FALSE(C::view()->stillSelecting());
          EXPECT_EQ(C::view()->selectedRange(), VKTNaturalRangeMake(1, 7));
          EXPECT_EQ(recorder.selectionChanges.size(), 1);
          EXPECT_EQ(recorder.changing, 0); // the selection is not the owner's overlay
          ASSERT_TRUE(C::view()->selectionTextOverlay());
          EXPECT_TRUE(C::view()->overlays().isEmpty());
      } },
    { "ArrowsDownKeepTheGoalColumnThroughAShortLine",
      [](VKTTextViewTest &, Recorder &) {
          // From x 40 of the first line: the wrapped line, the short "klm" (its end), then
          // x 40 again in the third paragraph.
          C::view()->setSelectedRange(VKTNaturalRangeMake(4, 0), 1, false);
          QList<quint64> carets;
          for (int i = 0; i < 3; ++i) {
              C::view()->doCommandBySelector(u"moveDown:"_s);
              carets.append(C::view()->selectedRange().location);
          }
          EXPECT_EQ(carets, (QList<quint64> { 9, 14, 19 }));
          EXPECT_EQ(C::view()->previousAction(), u"moveDown:"_s);
      } },
    { "LineEndsFollowTheWrap",
      [](VKTTextViewTest &, Recorder &) {
          C::view()->setSelectedRange(VKTNaturalRangeMake(1, 0), 1, false);
          C::view()->doCommandBySelector(u"moveToRightEndOfLine:"_s);
          EXPECT_EQ(C::view()->selectedRange(), VKTNaturalRangeMake(5, 0));
          EXPECT_EQ(C::view()->selectionAffinity(), 0u); // the end of the upper line
          C::view()->setSelectedRange(VKTNaturalRangeMake(7, 0), 1, false);
          C::view()->doCommandBySelector(u"moveToLeftEndOfLine:"_s);
          EXPECT_EQ(C::view()->selectedRange(), VKTNaturalRangeMake(5, 0));
          // Already there: the caret stays.
          C::view()->doCommandBySelector(u"moveToLeftEndOfLine:"_s);
          EXPECT_EQ(C::view()->selectedRange(), VKTNaturalRangeMake(5, 0));
      } },
};

INSTANTIATE_TEST_SUITE_P(Cases, VKTTextViewEdgeCases, ::testing::ValuesIn(edgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// A text view that goes away while its page loads or measures takes its page and its layers
// with it, and none of its blocks runs later.
TEST(VKTTextViewLifetime, AViewGoneWhileItsPageLoadsLeavesNothingBehind)
{
    for (const bool awaitLoad : { false, true }) {
        auto *view = new VKTTextView(Rect(0, 0, 300, 200));
        view->show();
        const QPointer<VKTTextWebView> web = view->textWebView();
        const QPointer<QWidget> overlays = view->overlayView();
        const QPointer<QWidget> input = view->textInputView();
        bool loaded = false;
        bool failed = false;
        view->loadHTMLStringInMainFrame(
            textViewDocument, QUrl(), [&] { loaded = true; },
            [&](const Platform::Error &) { failed = true; });
        if (awaitLoad) {
            // Loaded: the measurement of the layout is still on its way.
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, pageWait));
            view->scrollToPoint(Point(0, 500));
        }
        delete view;
        EXPECT_FALSE(web);
        EXPECT_FALSE(overlays);
        EXPECT_FALSE(input);
        const bool wasLoaded = loaded;
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(500));
        EXPECT_EQ(loaded, wasLoaded) << awaitLoad;
        EXPECT_FALSE(failed) << awaitLoad;
    }
}

} // namespace

namespace {

// A long text's page in a text view, loading from a file, as an editor opens it: answers once
// the view has a measurement (of its loaded part, or of the whole when the load ended first).
struct LoadingLongText
{
    explicit LoadingLongText(const QString &html)
        : view(Rect(0, 0, 600, 400))
    {
        EXPECT_TRUE(native.loadHTMLString(html));
        QFile file(folder.filePath(u"long.html"_s));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(html.toUtf8());
        file.close();
        view.show();
        view.loadRequestInMainFrame(
            QUrl::fromLocalFile(file.fileName()), native.lookupTable(), [this] { loaded = true; },
            [](const Platform::Error &) {});
        web = view.textWebView();
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return loaded || web->hasCurrentGeometry(); }, pageWait));
    }
    // A press, two moves and a release through the overlay view, at document points.
    VKTNaturalRange drag(const Point &from, const Point &to)
    {
        VKTOverlayView *overlay = view.overlayView();
        const auto send = [&](QEvent::Type type, const Point &documentPoint) {
            const QPointF at = overlay->boundsTransform().map(
                overlay->convertPointFromLocation(documentPoint).toQPointF());
            const Qt::MouseButtons buttons
                = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, overlay->mapToGlobal(at), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(overlay, &event);
        };
        view.setSelectedRange(VKTNaturalRangeMakeNone());
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, Point((from.x + to.x) / 2, (from.y + to.y) / 2));
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to);
        TavrelTest::processEventsUntil(
            [&] { return !VKTNaturalRangeEqualsNone(view.selectedRange()); },
            std::chrono::seconds(2));
        return view.selectedRange();
    }
    bool waitForWholeLoad()
    {
        return TavrelTest::processEventsUntil([&] { return loaded && web->hasWholeGeometry(); },
                                              pageWait);
    }

    VKTNativeTextLoader native;
    QTemporaryDir folder;
    VKTTextView view;
    VKTTextWebView *web = nullptr;
    bool loaded = false;
};

} // namespace

// A drag over the first screen of a long text whose page still loads selects the passage under
// it, by offsets into the whole text: the selection the coding commands take is the one the same
// drag gives once the page has loaded. A press below the part measured so far selects nothing.
TEST(VKTTextViewLongTextLoading, ADragOnTheFirstScreenSelectsItsPassageWhileThePageLoads)
{
    LoadingLongText text(TavrelTest::paragraphOfLines(50000));
    ASSERT_FALSE(text.loaded) << "the page was not measured while it loaded";
    VKTTextWebView *web = text.web;
    const Point from(60, 30);
    const Point to(300, 250);
    const quint64 start = web->naturalLocationForPoint(from);
    const quint64 end = web->naturalLocationForPoint(to);
    ASSERT_NE(start, quint64(Platform::NotFound));
    ASSERT_NE(end, quint64(Platform::NotFound));
    ASSERT_LT(start, end);
    const VKTNaturalRange early = text.drag(from, to);
    EXPECT_EQ(early, VKTNaturalRangeMake(start, end - start));
    EXPECT_TRUE(web->loadingOfficialContent()) << "the load ended before the drag";
    // Far below what is measured: no position, so no selection (never one elsewhere).
    EXPECT_EQ(web->naturalLocationForPoint(Point(60, 300000)), quint64(Platform::NotFound));

    ASSERT_TRUE(text.waitForWholeLoad());
    EXPECT_EQ(text.view.selectedRange(), early) << "the load changed the selection";
    EXPECT_EQ(text.drag(from, to), early);
}

// A drag that ends on the screen but below the text settled so far (here a line too long for
// one text node of the page's parser, which waits for the load) selects no more than the
// settled text, from its press: never a passage elsewhere, and the load leaves it as it is.
TEST(VKTTextViewLongTextLoading, ADragEndingBelowTheSettledTextSelectsOnlyWithinIt)
{
    QString html = TavrelTest::paragraphOfLines(50000);
    QString longLine;
    while (longLine.size() < 100000)
        longLine += u"words of a line too long for one node "_s;
    // The sixth line, at about 90 px.
    const qsizetype sixth = html.indexOf(u"Line 00005 of"_s);
    ASSERT_GT(sixth, 0);
    html.insert(sixth, longLine);
    LoadingLongText text(html);
    ASSERT_FALSE(text.loaded) << "the page was not measured while it loaded";
    VKTTextWebView *web = text.web;
    const Point from(60, 12);
    const quint64 start = web->naturalLocationForPoint(from);
    ASSERT_NE(start, quint64(Platform::NotFound));
    const auto table = text.native.lookupTable();
    const quint64 longLineStart
        = quint64(table->substringWithNaturalRange(VKTNaturalRangeMake(0, table->naturalLength()))
                      .indexOf(u"words of a line too long"_s));
    ASSERT_EQ(web->naturalLocationForPoint(Point(300, 250)), quint64(Platform::NotFound));
    const VKTNaturalRange early = text.drag(from, Point(300, 250));
    EXPECT_TRUE(web->loadingOfficialContent()) << "the load ended before the drag";
    if (!VKTNaturalRangeEqualsNone(early)) {
        EXPECT_EQ(early.location, start);
        EXPECT_LE(early.location + early.length, longLineStart);
    }
    ASSERT_TRUE(text.waitForWholeLoad());
    EXPECT_EQ(text.view.selectedRange(), early) << "the load changed the selection";
}
