// The media editor over an opened project: quotations made by dragging over ruler and margin
// and from the in point to the playhead, and a quotation's start and end moved with its handles,
// land in the project's store through the action pipeline; undo takes them back.
#include "MediaEditorInProject.h"

#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"

#include <QElapsedTimer>
#include <QToolBar>
#include <QWindow>

namespace {

// Records the alerts the actions would show, answering the first button.
class RecordingAlerts : public Platform::AlertPresenter
{
public:
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        messages.append(alert.messageText());
        return Platform::ModalResponseFirstButton;
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        messages.append(alert.messageText());
        if (done)
            done(Platform::ModalResponseFirstButton);
    }
    QStringList messages;
};

// Within one point of the margin (pixels per second × the time).
void expectRange(const Platform::MediaTimeRange &range, double start, double end, double tolerance)
{
    EXPECT_NEAR(range.start().seconds(), start, tolerance);
    EXPECT_NEAR(range.end().seconds(), end, tolerance);
}

} // namespace

// A drag down from 2 s to 6 s over the margin is a quotation of 2–6 s, selected with its
// handles shown; a drag up from 8 s to 7 s the same way; a press without movement and a drag
// wholly beyond the end make none; undo takes the last one back.
TEST_F(MediaEditorInProject, DraggingOverTheMarginCreatesQuotations)
{
    EXPECT_EQ(window->firstResponder(), editor->mainView()) << "installed, it takes the keys";
    const double point = 1.0 / editor->pixelsPerSecond();
    dragSeconds(2, 6);
    ASSERT_EQ(storedRanges().size(), 1);
    expectRange(storedRanges().first(), 2, 6, point);
    ASSERT_EQ(editor->selectedQuotations().size(), 1);
    EXPECT_EQ(editor->editedQuotation(), editor->selectedQuotations().first());
    ASSERT_TRUE(editor->quotationEditTopHandle());
    EXPECT_TRUE(editor->quotationEditTopHandle()->isVisible());
    EXPECT_FALSE(editor->isEditingQuotation());
    EXPECT_EQ(editor->quotationCreationView(), nullptr);
    EXPECT_NEAR(editor->quotationEditTopLabel()->time().seconds(), 2, point);
    EXPECT_NEAR(editor->quotationEditBottomLabel()->time().seconds(), 6, point);
    EXPECT_NEAR(editor->quotationEditDurationLabel()->time().seconds(), 4, 2 * point);

    dragSeconds(8, 7);
    ASSERT_EQ(storedRanges().size(), 2);
    expectRange(storedRanges().last(), 7, 8, point);

    // A press without movement makes none; the keys go to the main view after it.
    window->makeFirstResponder(nullptr);
    mouse(QEvent::MouseButtonPress, surfaceYOf(3));
    mouse(QEvent::MouseButtonRelease, surfaceYOf(3));
    EXPECT_EQ(window->firstResponder(), editor->mainView());
    EXPECT_EQ(storedRanges().size(), 2);
    EXPECT_TRUE(editor->selectedQuotations().isEmpty());
    EXPECT_FALSE(editor->quotationEditTopHandle() && editor->quotationEditTopHandle()->isVisible());

    // The whole medium shows: beyond its end the band stops at the end, a range of no length.
    editor->zoomFitInSize(nullptr);
    editor->setSecondsInMargin(editor->duration().seconds() * 2);
    editor->updateMarginSize();
    const double d = editor->duration().seconds();
    // The quotation action would refuse a range of no length with an alert: none is asked for.
    RecordingAlerts alerts;
    Platform::Alert::setPresenter(&alerts);
    dragSeconds(d + 2, d + 5);
    Platform::Alert::setPresenter(nullptr);
    EXPECT_EQ(storedRanges().size(), 2) << "a range of no length is no quotation";
    EXPECT_EQ(alerts.messages, QStringList()) << "no quotation action was asked for";

    ASSERT_TRUE(controller->undoManager()->canUndo());
    controller->undoManager()->undo();
    EXPECT_EQ(storedRanges().size(), 1);
}

// The out-point: from the in point to the playhead, the in point moving there; pressed again at
// the same playhead it makes nothing; an out-point before the in point makes the range the other
// way round.
// The editor's toolbar shown in its window, as the project window shows it: the quotation a drag
// makes is selected and Add Coding is enabled for it without a further event, whatever validated
// the toolbar while the quotation was being made.
TEST_F(MediaEditorInProject, AddCodingIsEnabledForTheQuotationADragMakes)
{
    Platform::Toolbar toolbar(u"Editor"_s);
    for (Platform::ToolbarItem *item : editor->toolbarItems())
        toolbar.addItem(item);
    toolbar.widget()->setParent(window->contentView());
    toolbar.widget()->setGeometry(0, 0, 900, 40);
    toolbar.widget()->show();
    toolbar.setWindow(window.get());
    QWidget *addCoding = editor->toolbarItemWithIdentifier(u"CodingFromSelection"_s)->view();
    const auto settle = [] {
        QElapsedTimer timer;
        timer.start();
        TavrelTest::processEventsUntil([&] { return timer.elapsed() > 400; },
                                       std::chrono::seconds(2));
    };
    settle();
    EXPECT_FALSE(addCoding->isEnabled()) << "nothing is selected";

    // Through the window, where the application's event monitors see the mouse first.
    VKTScrollForwardingView *surface = editor->quotationCreationContainerView();
    QWindow *handle = window->windowHandle();
    ASSERT_TRUE(handle);
    const auto mouse = [&](QEvent::Type type, double seconds) {
        const QPointF at(surface->width() - 20.0, surface->bounds().height() - surfaceYOf(seconds));
        const QPointF global = surface->mapToGlobal(at);
        const QPointF inWindow = handle->mapFromGlobal(global);
        QMouseEvent event(type, inWindow, inWindow, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &event);
        QCoreApplication::processEvents();
    };
    mouse(QEvent::MouseButtonPress, 2);
    mouse(QEvent::MouseMove, 4);
    mouse(QEvent::MouseMove, 6);
    mouse(QEvent::MouseButtonRelease, 6);
    ASSERT_EQ(storedRanges().size(), 1);
    ASSERT_EQ(editor->selectedQuotations().size(), 1);
    settle();
    EXPECT_TRUE(addCoding->isEnabled());
}

TEST_F(MediaEditorInProject, OutPointCreatesFromTheInPoint)
{
    editor->setCurrentTime(Platform::MediaTime::make(30000, 10000));
    editor->inPointButtonClicked(nullptr);
    editor->setCurrentTime(Platform::MediaTime::make(50000, 10000));
    editor->outPointButtonClicked(nullptr);
    ASSERT_EQ(storedRanges().size(), 1);
    expectRange(storedRanges().first(), 3, 5, 1e-9);
    EXPECT_EQ(editor->inPointTime().seconds(), 5.0);
    editor->outPointButtonClicked(nullptr);
    EXPECT_EQ(storedRanges().size(), 1);
    editor->setCurrentTime(Platform::MediaTime::make(10000, 10000));
    editor->outPointButtonClicked(nullptr);
    ASSERT_EQ(storedRanges().size(), 2);
    expectRange(storedRanges().last(), 1, 5, 1e-9);
}

// The handles of the selected quotation: dragging the end handle shows the new range through a
// shadow locator (the store unchanged), the release saves it with one update; dragging the start
// handle below the end turns it into the end; undo puts the saved range back.
TEST_F(MediaEditorInProject, HandlesMoveTheBoundaries)
{
    editor->setCurrentTime(Platform::MediaTime::make(20000, 10000));
    editor->inPointButtonClicked(nullptr);
    editor->setCurrentTime(Platform::MediaTime::make(40000, 10000));
    editor->outPointButtonClicked(nullptr);
    ASSERT_EQ(storedRanges().size(), 1);
    VKTQuotation *quotation = layer->quotations().first();
    ASSERT_EQ(editor->editedQuotation(), quotation);
    VKTMultimediaResizingHandleView *end = editor->quotationEditBottomHandle();
    VKTMultimediaResizingHandleView *start = editor->quotationEditTopHandle();
    ASSERT_TRUE(end && start);
    const double point = 1.0 / editor->pixelsPerSecond();
    const auto handleYOf = [&](double seconds) {
        VKTMarginView *margin = editor->marginView();
        const double pps = editor->pixelsPerSecond();
        const double marginY = (seconds - margin->scrollLocation() / pps) * pps;
        return editor->view() ? static_cast<Platform::View *>(editor->view())
                                    ->convertPointFromView(Platform::Point(0, marginY), margin)
                                    .y
                              : 0.0;
    };
    end->dragTo(handleYOf(6));
    EXPECT_TRUE(editor->isEditingQuotation());
    expectRange(editor->editTimeRange(), 2, 6, 2 * point);
    expectRange(storedRanges().first(), 2, 4, 1e-9);
    const VKTLocationRange shown
        = editor->marginViewLocationRangeForQuotation(editor->marginView(), quotation);
    EXPECT_NEAR(shown.maximum, 6, 2 * point);
    editor->resizingHandleDidEndResizing(end);
    EXPECT_FALSE(editor->isEditingQuotation());
    EXPECT_FALSE(editor->hasShadowLocators());
    expectRange(storedRanges().first(), 2, 6, 2 * point);

    // The start dragged below the end (later than 6 s): the range runs from the old end on.
    start->dragTo(handleYOf(8));
    expectRange(editor->editTimeRange(), storedRanges().first().end().seconds(), 8, 2 * point);
    editor->resizingHandleDidEndResizing(start);
    expectRange(storedRanges().first(), 6, 8, 3 * point);

    controller->undoManager()->undo();
    expectRange(storedRanges().first(), 2, 6, 2 * point);
}

// The handles stay above the quotation-drawing surface for the mouse when the editor is laid out
// anew (a taller window, another magnification), so that a press on one moves it.
TEST_F(MediaEditorInProject, HandlesStayAboveTheSurfaceAfterALayout)
{
    dragSeconds(2, 6);
    ASSERT_EQ(storedRanges().size(), 1);
    window->resize(900, 650);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->mainView()->height() > 500 && editor->lastViewHeight() > 0; }));
    editor->magnifyVisibleRectWithFactor(0.5);
    for (VKTMultimediaResizingHandleView *handle :
         { editor->quotationEditTopHandle(), editor->quotationEditBottomHandle() }) {
        ASSERT_TRUE(handle && handle->isVisible());
        QWidget *top = handle->window();
        const QPoint centre = handle->mapTo(top, QPoint(100, handle->height() / 2));
        EXPECT_EQ(top->childAt(centre), handle) << handle->objectName().toStdString();
    }
}

// "," marks the start at the playhead and "." makes the quotation to it, on the keys' real
// releases.
TEST_F(MediaEditorInProject, CommaAndPeriodKeys)
{
    QWidget *main = editor->mainView();
    const auto key = [&](QEvent::Type type, int code, const QString &text, bool repeat = false) {
        QKeyEvent event(type, code, Qt::NoModifier, text, repeat);
        QCoreApplication::sendEvent(main, &event);
    };
    editor->setCurrentTime(Platform::MediaTime::make(10000, 10000));
    key(QEvent::KeyPress, Qt::Key_Comma, u","_s);
    key(QEvent::KeyRelease, Qt::Key_Comma, u","_s);
    EXPECT_EQ(editor->inPointTime().seconds(), 1.0);
    editor->setCurrentTime(Platform::MediaTime::make(25000, 10000));
    key(QEvent::KeyPress, Qt::Key_Period, u"."_s);
    key(QEvent::KeyRelease, Qt::Key_Period, u"."_s, true);
    EXPECT_TRUE(storedRanges().isEmpty());
    key(QEvent::KeyRelease, Qt::Key_Period, u"."_s);
    ASSERT_EQ(storedRanges().size(), 1);
    expectRange(storedRanges().first(), 1, 2.5, 1e-9);
}

// A drag that comes back to where it started creates the last range that differed; a handle may
// not go above time zero nor below the end, the end's position being the furthest legal one.
TEST_F(MediaEditorInProject, DragBackToTheStartAndHandleLimits)
{
    const double point = 1.0 / editor->pixelsPerSecond();
    mouse(QEvent::MouseButtonPress, surfaceYOf(3));
    mouse(QEvent::MouseMove, surfaceYOf(4));
    mouse(QEvent::MouseMove, surfaceYOf(3));
    mouse(QEvent::MouseButtonRelease, surfaceYOf(3));
    ASSERT_EQ(storedRanges().size(), 1);
    expectRange(storedRanges().first(), 3, 4, point);

    VKTMultimediaResizingHandleView *end = editor->quotationEditBottomHandle();
    ASSERT_TRUE(end);
    VKTMarginView *margin = editor->marginView();
    const double height = margin->frame().height();
    // Positions count from the margin's bottom.
    const auto positionOf = [&](double seconds) {
        const double pps = editor->pixelsPerSecond();
        return height - (seconds - margin->scrollLocation() / pps) * pps;
    };
    double furthest = -1;
    EXPECT_TRUE(editor->resizingHandleCanMoveToPosition(end, positionOf(5), &furthest));
    EXPECT_FALSE(editor->resizingHandleCanMoveToPosition(end, positionOf(-1), &furthest));
    EXPECT_NEAR(furthest, positionOf(0), 1e-6);
    const double d = editor->duration().seconds();
    EXPECT_FALSE(editor->resizingHandleCanMoveToPosition(end, positionOf(d + 1), &furthest));
    EXPECT_NEAR(furthest, positionOf(d), 1e-6);
}

// The surface that draws quotations lies over the margin, but for the mouse the margin's bars
// lie above it: over a bar the pointer goes through to the margin, whose click selects the bar's
// quotation (its handles show) and whose double click plays it; beside the bars a press draws a
// quotation again.
TEST_F(MediaEditorInProject, ClicksOnTheMarginsBarsReachTheMargin)
{
    dragSeconds(2, 6);
    ASSERT_EQ(storedRanges().size(), 1);
    VKTQuotation *quotation = layer->quotations().first();
    editor->setSelectedQuotations({});
    ASSERT_EQ(editor->editedQuotation(), nullptr);

    VKTMarginView *margin = editor->marginView();
    const double pps = editor->pixelsPerSecond();
    const double marginY = (4 - margin->scrollLocation() / pps) * pps;
    double barX = -1;
    // The margin lays its bars out on a later turn of the loop.
    TavrelTest::processEventsUntil(
        [&] {
            for (double x = 0; x < margin->bounds().width() && barX < 0; x += 1)
                if (margin->quotationForPoint(Platform::Point(x, marginY)) == quotation)
                    barX = x;
            return barX >= 0;
        },
        std::chrono::seconds(5));
    ASSERT_GE(barX, 0) << "no bar at 4 s";
    VKTScrollForwardingView *surface = editor->quotationCreationContainerView();
    QWidget *top = surface->window();
    const auto widgetAt
        = [&](const QPointF &global) { return top->childAt(top->mapFromGlobal(global).toPoint()); };
    const auto send = [&](QEvent::Type type, const QPointF &global, Qt::MouseButtons buttons) {
        QWidget *under = widgetAt(global);
        QMouseEvent event(type, under->mapFromGlobal(global), global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(under, &event);
    };
    const QPointF onBar = margin->mapToGlobal(QPointF(barX + 1, marginY));
    ASSERT_EQ(widgetAt(onBar), surface);
    send(QEvent::MouseMove, onBar, Qt::NoButton);
    ASSERT_NE(widgetAt(onBar), surface) << "the pointer over a bar is the margin's";
    send(QEvent::MouseButtonPress, onBar, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, onBar, Qt::NoButton);
    EXPECT_EQ(storedRanges().size(), 1);
    ASSERT_EQ(editor->selectedQuotations(), QList<VKTQuotation *> { quotation });
    EXPECT_EQ(editor->editedQuotation(), quotation);
    EXPECT_FALSE(editor->isDraggingQuotation());

    send(QEvent::MouseButtonPress, onBar, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, onBar, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, onBar, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, onBar, Qt::NoButton);
    const std::shared_ptr<Platform::PlayerItem> item = editor->player()->currentItem();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return item->forwardPlaybackEndTime().isNumeric(); }, std::chrono::seconds(5)))
        << "the double click did not play the quotation";
    EXPECT_NEAR(item->forwardPlaybackEndTime().seconds(), 6, 2 / pps);
    editor->player()->pause();

    // Beside the bars the surface takes the pointer again and draws.
    const QPointF beside = margin->mapToGlobal(QPointF(margin->bounds().width() - 5, marginY));
    send(QEvent::MouseMove, beside, Qt::NoButton);
    EXPECT_EQ(widgetAt(beside), surface);
    mouse(QEvent::MouseButtonPress, surfaceYOf(7));
    EXPECT_TRUE(editor->isDraggingQuotation()) << "beside the bars a press draws a quotation";
    mouse(QEvent::MouseButtonRelease, surfaceYOf(7));
    EXPECT_EQ(storedRanges().size(), 1);
}

// The snapshot command makes an image document of the frame at the playhead.
TEST_F(MediaEditorInProject, SnapshotOfTheFrameAtThePlayhead)
{
    const auto imageDocuments = [&] {
        int count = 0;
        for (VKTDocument *each : document->project()->documents())
            count += each->rendererType() == VKTRendererTypeImage ? 1 : 0;
        return count;
    };
    editor->setCurrentTime(Platform::MediaTime::make(20000, 10000));
    editor->createVideoSnapshotDocument(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return imageDocuments() == 1; },
                                               std::chrono::seconds(10)));
}
