// The project of research scale (BenchScaleProject.h: 1,000 documents, 100,000 quotations, 5,000
// codes, 200,000 links) with its windows, offscreen.
//
// Opening: from the request to the usable project window (the store check, start-up, the query
// context valid, the fetches of a first window, the project window made, shown and painted with
// its navigator and inspector), beside the limit the same run measures with plain SQLite and file
// copies: quick_check, a synced copy of the store and the derived relationships from the raw
// rows. Goal: under 2 s.
//
// Coding: one coding of a new selection with an existing code through the action pipeline
// (autosave included) while the code list (5,000 rows) and the quotation list (100,000 rows) are
// shown, the project window's inspector shows the new quotation and the margin of the coded
// document shows its quotations; timed until both lists have ended their loads with the new
// counts, the margin has laid out and painted the new bar, the inspector is up to date and the
// query context is valid again; then its undo to the same state, timed by a benchmark of its own
// over the same rounds. Each prints its parts (the change itself, the lists, the margin, the
// inspector, the window's frame, the wait for the query context, the 1/60 s delay of its pass
// included, the paints still asked for at the end and those the views' delayed work asks for
// after them, until the last of them) beside the limit: one link row inserted and one code row
// updated in one committed transaction on a copy of the store. Goal: each under 40 ms. Each
// change starts from a screen at rest (an untimed wait until nothing has painted for 100 ms, at
// most 1 s: the heads-up message's animation after the change before), as a change of the user
// does; the path to the valid results is printed from the query context's timings (the change's
// start to the first invalidation, the timer's lateness beyond its 1/60 s, its firing to the
// pass's apply step). A third benchmark runs the same rounds with each change started at once
// after the one before (quick keys: a coding while the heads-up message of its undo still fades
// in), timed by the coding.
//
// Window controllers: the opened project's window controllers made, the project window shown
// and painted once (the default layout: the project navigator in front, the other navigators'
// lists not made until their tabs show, the editors' area and the inspector), timed from
// `makeWindowControllers`; the opening before it (the store check among its steps) is measured
// apart ("open_ms"), and a plain window of the same size painted once beside it. Goal: under 1 s.
//
// Right-click: a right-click on a row of the project window's code navigator (5,000 codes) to its
// context menu shown and painted, beside a plain menu of as many items shown and painted. Goal:
// under 50 ms.
//
// Undo in one frame: the undo of a coding sent as the Edit menu sends it, until the window's
// title, the menu's undo and redo titles and the heads-up message follow it and the window has
// painted once. Goal: one frame (16.7 ms at 60 frames a second).

#include "BenchHome.h"
#include "BenchRawStore.h"
#include "BenchScaleProject.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Inspectors/Selection/VKTSelectedObject.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "Interface/VKTFetchedResultsController.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "MarginUI/VKTMarginView.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTRelation.h"
#include "NavigatorsUI/VKTEntityNavigatorArea.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTHudLayer.h"
#include "ProjectControllerUI/VKTHudManager.h"
#include "ProjectControllerUI/VKTHudWindow.h"
#include "ProjectControllerUI/VKTWindow.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Query/VKTQueryModelHooks.h"
#include "Shell/VKTApplicationState.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

constexpr VKTProjectControllerOptions DisplayedOpening = VKTProjectControllerOptionSkipPassword;
constexpr VKTResultType CodeList { 8, 0, 0, 0 };
constexpr VKTResultType QuotationList { 6, 0, 0, 0 };

void installWindows()
{
    VKTWindowedProjectController::install();
    VKTProjectWindowController::install();
}

// Turns the main run loop until the project's query context is valid again.
void waitUntilValid(VKTProjectController &controller)
{
    const auto query = VKTComputationQueries::queryContext(controller.managedObjectContext().get());
    QElapsedTimer waited;
    waited.start();
    while (!query->isValid() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The registered windows of a project, held weakly: closing the project closes them, nobody
// frees them.
QList<QPointer<VKTWindowController>> registeredWindows(VKTWindowedProjectController &project)
{
    QList<QPointer<VKTWindowController>> windows;
    for (VKTWindowController *controller : project.windowControllers())
        windows.append(controller);
    return windows;
}

void release(QList<QPointer<VKTWindowController>> &windows)
{
    for (const QPointer<VKTWindowController> &controller : std::as_const(windows))
        delete controller.data();
    windows.clear();
    QCoreApplication::processEvents();
}

// The project opened with its windows: the project window made, shown and painted once.
struct DisplayedProject
{
    std::shared_ptr<VKTProjectController> controller;
    VKTWindowedProjectController *windowed = nullptr;
    VKTProjectWindowController *window = nullptr;

    bool open()
    {
        controller = ScaleProject::shared().open(DisplayedOpening);
        windowed = VKTWindowedProjectController::from(controller.get());
        if (!windowed)
            return false;
        windowed->makeWindowControllers();
        for (VKTWindowController *each : windowed->windowControllers()) {
            each->showWindow(nullptr);
            if (!window)
                window = dynamic_cast<VKTProjectWindowController *>(each);
        }
        if (!window)
            return false;
        // The turn that installs the shown areas, then the first frame.
        QCoreApplication::processEvents();
        (void)window->window()->grab();
        return true;
    }
    void close()
    {
        if (!controller)
            return;
        QList<QPointer<VKTWindowController>> windows;
        if (windowed)
            windows = registeredWindows(*windowed);
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        ScaleProject::shared().close(controller);
        controller.reset();
        windowed = nullptr;
        window = nullptr;
        release(windows);
    }
};

void BM_ScaleUI_OpeningToUsableWindow(benchmark::State &state)
{
    ScaleProject &project = ScaleProject::shared();
    if (!project.made) {
        state.SkipWithError("the project could not be made");
        return;
    }
    installWindows();
    qint64 openTotal = 0;
    qint64 limitTotal = 0;
    for (auto _ : state) {
        DisplayedProject displayed;
        QElapsedTimer timer;
        timer.start();
        const bool opened = displayed.open();
        const qint64 open = timer.nsecsElapsed();
        displayed.close();
        if (!opened) {
            state.SkipWithError("the project did not open with its window");
            break;
        }
        timer.restart();
        const QString copy = project.scratch + u"/raw-open.sqlite"_s;
        const bool limitRan = BenchRawStore::rawQuickCheck(project.persistentStorePath())
            && BenchRawStore::copyFileSynced(project.persistentStorePath(), copy)
            && BenchRawStore::rawDerivedRelationships(copy);
        const qint64 limit = timer.nsecsElapsed();
        QFile::remove(copy);
        if (!limitRan) {
            state.SkipWithError("the raw limit failed");
            break;
        }
        openTotal += open;
        limitTotal += limit;
        state.SetIterationTime(double(open) / 1e9);
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["open_ms"] = double(openTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(openTotal) / double(limitTotal) : 0.0;
    state.counters["goal_ms"] = 2000;
}
BENCHMARK(BM_ScaleUI_OpeningToUsableWindow)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A list of \a type in a window of its own, installed and loaded.
struct ShownList
{
    Platform::Window window;
    VKTAreaHost *host = new VKTAreaHost(QRect(0, 0, 600, 400));
    VKTEntitiesArea *area = nullptr;

    ShownList(const VKTResultType &type, VKTProjectController *controller)
    {
        window.setContentView(host);
        window.resize(600, 400);
        area = new VKTEntitiesArea(type, controller, 0, false, false, {});
        host->setArea(area);
        window.show();
        waitUntilLoaded();
    }
    ~ShownList() { host->setArea(nullptr); }

    void waitUntilLoaded()
    {
        while (!area->viewInstalled() || area->isLoadingEntities())
            QCoreApplication::processEvents();
    }
    // The listed entities (the table adds its results row).
    qsizetype rows() const
    {
        return area->entitiesController() ? area->entitiesController()->fetchedObjects().size() : 0;
    }
};

// The margin of the coded document: its quotations one below the other, 40 units each, given
// as the document's editor gives them (the layer's quotations in their order).
class CodedMargin : public VKTMarginViewDataSource
{
public:
    explicit CodedMargin(const std::shared_ptr<Platform::ManagedObjectContext> &context)
    {
        content = new WZView(Platform::Rect(0, 0, 300, 800));
        margin = new VKTMarginView(Platform::Rect(0, 0, 300, 800));
        content->addSubview(margin);
        margin->setFlipped(true);
        margin->setManagedObjectContext(context);
        margin->setDataSource(this);
        window.setContentView(content);
        window.resize(300, 800);
        window.show();
        while (!margin->isInstalled())
            QCoreApplication::processEvents();
    }
    ~CodedMargin() override { window.close(); }

    VKTLocationRange marginViewLocationRangeForQuotation(VKTMarginView *, VKTQuotation *q) override
    {
        return m_ranges.value(q);
    }
    const void *projectController(VKTMarginView *) override { return nullptr; }

    // The layer's quotations shown, laid out and painted.
    void show(VKTLayer *layer)
    {
        QList<VKTQuotation *> quotations;
        for (VKTQuotation *quotation : layer->quotations()) {
            if (!quotation->isDeleted())
                quotations.append(quotation);
        }
        std::sort(quotations.begin(), quotations.end(), [](VKTQuotation *a, VKTQuotation *b) {
            return a->numberValue() < b->numberValue();
        });
        m_ranges.clear();
        for (qsizetype i = 0; i < quotations.size(); ++i)
            m_ranges.insert(quotations[i], { double(i) * 40, double(i) * 40 + 30 });
        const double extent = double(std::max<qsizetype>(1, quotations.size())) * 40;
        margin->setLocationRange({ 0, extent });
        margin->setScrollRange({ 0, extent });
        margin->setQuotations(quotations);
        margin->updateAnnotationViewsInvocation()->invoke();
        margin->repaint();
        shown = quotations.size();
    }

    Platform::Window window;
    WZView *content = nullptr;
    VKTMarginView *margin = nullptr;
    qsizetype shown = 0;

private:
    QHash<VKTQuotation *, VKTLocationRange> m_ranges;
};

constexpr int CodesUsed = 20;

// What codings need and the benchmark project is made without: the built-in relations, and
// the project of the codes used ("Code 0" to "Code 19").
void prepareCoding(VKTProjectController &controller)
{
    Platform::ManagedObjectContext &context = *controller.managedObjectContext();
    VKTRelation::createDefaultRelationsForManagedObjectContext(&context);
    auto *owner = dynamic_cast<VKTProject *>(Store::findFirst(context, VKTProject::entityName()));
    for (int c = 0; c < CodesUsed; ++c) {
        if (auto *code = dynamic_cast<VKTTag *>(Store::findFirstByAttribute(
                context, VKTTag::entityName(), u"name"_s, u"Code %1"_s.arg(c))))
            code->setProject(owner);
    }
    context.save();
}

// The project of research scale opened with its window for a benchmark, the opening's background
// check ended (it is not what is measured); false, with the benchmark skipped, when it cannot be.
bool openForBenchmark(benchmark::State &state, DisplayedProject &displayed)
{
    if (!ScaleProject::shared().made) {
        state.SkipWithError("the project could not be made");
        return false;
    }
    installWindows();
    if (!displayed.open()) {
        state.SkipWithError("the project did not open with its window");
        displayed.close();
        return false;
    }
    displayed.controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    return true;
}

// Counts the widgets' paints while it is installed on the application.
class PaintCounter : public QObject
{
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Counts the paints of the views that follow a change: those of every window but the heads-up
// window, whose message animates for a while after it has been shown.
class ViewPaintCounter : public QObject
{
public:
    ViewPaintCounter() { qApp->installEventFilter(this); }
    ~ViewPaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(object);
            paints += !(widget && qobject_cast<VKTHudWindow *>(widget->window()));
        }
        return false;
    }
};

// Turns the main run loop until the views have painted for the last time after a change: until
// \a quiet has passed without a view's paint, or \a longest. Answers the time from the call to
// the end of the turn with the last view's paint (0 without one), and adds the paints to
// \a paints.
qint64 trailingViewPaints(qint64 *paints,
                          std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
                          std::chrono::milliseconds longest = std::chrono::milliseconds(1000))
{
    ViewPaintCounter counter;
    QElapsedTimer waited;
    waited.start();
    qint64 lastPaintEnded = 0;
    int seen = 0;
    while (waited.elapsed() < longest.count()
           && waited.nsecsElapsed() - lastPaintEnded < quiet.count() * 1'000'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (counter.paints != seen) {
            seen = counter.paints;
            lastPaintEnded = waited.nsecsElapsed();
        }
    }
    *paints += seen;
    return lastPaintEnded;
}

// Turns the main run loop, untimed, until the screen is at rest: no widget painted for
// \a quiet, or \a longest has passed. Answers the paints it saw. A change starts from a screen at
// rest, as one from the user does: what the change before it still does once its screen is up
// to date (the steps of the heads-up message's animation, delayed work of the views) is neither
// change's time.
int settleScreen(qint64 *viewPaints,
                 std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
                 std::chrono::milliseconds longest = std::chrono::milliseconds(1000))
{
    PaintCounter counter;
    ViewPaintCounter views;
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer sinceLastPaint;
    sinceLastPaint.start();
    int seen = 0;
    while (sinceLastPaint.elapsed() < quiet.count() && waited.elapsed() < longest.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (counter.paints != seen) {
            seen = counter.paints;
            sinceLastPaint.restart();
        }
    }
    *viewPaints += views.paints;
    return seen;
}

// Where the time of one change goes until the screen has followed it: the change itself (the
// pipeline with its autosave, or the undo with the processing of its changes), the lists' loads,
// the margin, the inspector, the project window's frame, the wait for the query context and the
// paints still asked for once all that has run.
struct ScreenStages
{
    enum Stage {
        Change,
        Lists,
        Margin,
        Inspector,
        WindowPaint,
        QueryWait,
        LastPaints,
        TrailingPaints,
        Count
    };
    qint64 time[Count] = {};
    qint64 total = 0;
    // The query context's own parts of the wait: its change handling, the pass's calculation
    // (on the pass's thread) and the apply step, from its last timings.
    qint64 changeHandling = 0;
    qint64 calculation = 0;
    qint64 apply = 0;
    // The widgets painted in that last flush, and those painted after it by the views' delayed
    // work (their own timers) until the screen was at rest.
    qint64 lastPaints = 0;
    qint64 trailingPaints = 0;
    // The path to the valid results on the steady clock, from the query context's timings:
    // the change's start to the scheduling of the pass's 1/60 s timer (its first invalidation),
    // the timer's lateness beyond its delay (the main thread busy when it fell due), its firing
    // to the start of the pass's apply step (the calculation and the wait for the main queue),
    // and the apply step with the observers of the finished computation.
    qint64 toTimer = 0;
    // The paints and the time of the untimed wait for a screen at rest before the change.
    qint64 settlePaints = 0;
    qint64 settleViewPaints = 0;
    qint64 settleTime = 0;
    qint64 timerLate = 0;
    qint64 toApply = 0;
    qint64 announcing = 0;

    void addPath(const VKTComputationQueryContext::Timings &timings, qint64 changeStarted)
    {
        constexpr qint64 timerDelay = 16'666'667;
        if (timings.timerScheduledAt < changeStarted || timings.timerFiredAt < changeStarted
            || timings.applyStartedAt < timings.timerFiredAt
            || timings.announcedAt < timings.applyStartedAt)
            return;
        toTimer += timings.timerScheduledAt - changeStarted;
        timerLate
            += std::max<qint64>(0, timings.timerFiredAt - timings.timerScheduledAt - timerDelay);
        toApply += timings.applyStartedAt - timings.timerFiredAt;
        announcing += timings.announcedAt - timings.applyStartedAt;
    }

    void report(benchmark::State &state, const char *prefix, double iterations) const
    {
        static const char *const names[Count]
            = { "change_ms",       "lists_ms",      "margin_ms",      "inspector_ms",
                "window_paint_ms", "query_wait_ms", "last_paints_ms", "trailing_paints_ms" };
        for (int i = 0; i < Count; ++i)
            state.counters[std::string(prefix) + names[i]] = double(time[i]) / 1e6 / iterations;
        state.counters[std::string(prefix) + "change_handling_ms"]
            = double(changeHandling) / 1e6 / iterations;
        state.counters[std::string(prefix) + "pass_ms"] = double(calculation) / 1e6 / iterations;
        state.counters[std::string(prefix) + "apply_ms"] = double(apply) / 1e6 / iterations;
        state.counters[std::string(prefix) + "last_paints"] = double(lastPaints) / iterations;
        state.counters[std::string(prefix) + "trailing_paints"]
            = double(trailingPaints) / iterations;
        state.counters[std::string(prefix) + "to_timer_ms"] = double(toTimer) / 1e6 / iterations;
        state.counters[std::string(prefix) + "settle_paints"] = double(settlePaints) / iterations;
        state.counters[std::string(prefix) + "settle_ms"] = double(settleTime) / 1e6 / iterations;
        state.counters[std::string(prefix) + "settle_view_paints"]
            = double(settleViewPaints) / iterations;
        state.counters[std::string(prefix) + "timer_late_ms"]
            = double(timerLate) / 1e6 / iterations;
        state.counters[std::string(prefix) + "to_apply_ms"] = double(toApply) / 1e6 / iterations;
        state.counters[std::string(prefix) + "announce_ms"] = double(announcing) / 1e6 / iterations;
    }
};

// One coding of a new selection and its undo per round, the screen followed after each; the
// round's time is the coding's (\a timeUndo false) or the undo's. Each change starts from a
// screen at rest, or (\a rested false) right after the one before, as a user's quick keys do.
void runCodingAndUndo(benchmark::State &state, bool timeUndo, bool rested = true)
{
    ScaleProject &project = ScaleProject::shared();
    DisplayedProject displayed;
    if (!openForBenchmark(state, displayed))
        return;
    VKTProjectController &controller = *displayed.controller;
    const auto context = controller.managedObjectContext();
    prepareCoding(controller);
    auto *layer = dynamic_cast<VKTLayer *>(Store::findFirst(*context, VKTLayer::entityName()));
    auto *inspector = dynamic_cast<VKTAttributesInspectorArea *>(displayed.window->inspectorArea());
    if (!layer || !inspector) {
        state.SkipWithError("no layer or no inspector");
        displayed.close();
        return;
    }
    inspector->setUseActiveSelection(false);
    {
        ShownList codes(CodeList, &controller);
        ShownList quotations(QuotationList, &controller);
        CodedMargin margin(context);
        margin.show(layer);
        const qsizetype quotationRows = quotations.rows();
        const qsizetype marginBars = margin.shown;
        if (codes.rows() != 5000 || quotationRows != 100000) {
            state.SkipWithError(
                qPrintable(u"the lists hold %1 codes and %2 quotations"_s.arg(codes.rows())
                               .arg(quotationRows)));
        }
        ScreenStages coding;
        ScreenStages undoing;
        int pendingAfterPass = 0;
        // The screen after a change: both lists loaded, the margin and the inspector up to date,
        // the query context valid again.
        const auto steadyNow = [] {
            return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
        qint64 changeStarted = 0;
        // Answers the time on \a clock when the screen was up to date.
        const auto follow = [&](ScreenStages &stages, VKTQuotation *selected,
                                const QElapsedTimer &clock) {
            QElapsedTimer stage;
            stage.start();
            QCoreApplication::processEvents();
            codes.waitUntilLoaded();
            quotations.waitUntilLoaded();
            stages.time[ScreenStages::Lists] += stage.nsecsElapsed();
            stage.restart();
            margin.show(layer);
            stages.time[ScreenStages::Margin] += stage.nsecsElapsed();
            stage.restart();
            VKTSelectionList selection;
            if (selected)
                selection.append(VKTSelectedObject(static_cast<Platform::Object *>(selected)));
            inspector->setSelection(selection);
            inspector->updateInspectedObjects();
            stages.time[ScreenStages::Inspector] += stage.nsecsElapsed();
            stage.restart();
            (void)displayed.window->window()->grab();
            stages.time[ScreenStages::WindowPaint] += stage.nsecsElapsed();
            stage.restart();
            waitUntilValid(controller);
            stages.time[ScreenStages::QueryWait] += stage.nsecsElapsed();
            const VKTComputationQueryContext::Timings timings
                = VKTComputationQueries::queryContext(context.get())->lastTimings();
            stages.changeHandling += timings.changeHandlingNanoseconds;
            stages.calculation += timings.calculationNanoseconds;
            stages.apply += timings.applyNanoseconds;
            stages.addPath(timings, changeStarted);
            // The end of the pass schedules the lists' fetch again: the screen is up to date
            // once that fetch has run too.
            stage.restart();
            pendingAfterPass
                += codes.area->isLoadingEntities() || quotations.area->isLoadingEntities();
            codes.waitUntilLoaded();
            quotations.waitUntilLoaded();
            stages.time[ScreenStages::Lists] += stage.nsecsElapsed();
            // The paints still asked for (the lists' rows after that fetch, the heads-up
            // message) are part of the updated screen: run them before the clock stops, or they
            // land in the next change's time.
            stage.restart();
            {
                PaintCounter counter;
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                stages.lastPaints += counter.paints;
            }
            stages.time[ScreenStages::LastPaints] += stage.nsecsElapsed();
            // The views' delayed work (their own timers, as a list's largest count read again)
            // paints after that: the screen is up to date with its last paint. The turns after
            // it that find nothing to paint are not timed.
            const qint64 trailingStarted = clock.nsecsElapsed();
            const qint64 trailing = trailingViewPaints(&stages.trailingPaints);
            stages.time[ScreenStages::TrailingPaints] += trailing;
            return trailingStarted + trailing;
        };
        qint64 limitTotal = 0;
        QList<qint64> roundTimes;
        int round = 0;
        // A failure ends the benchmark with its description instead of an alert.
        VKTPerformOptions quietly;
        quietly.presentError = false;
        for (auto _ : state) {
            ++round;
            const auto action
                = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
                    layer,
                    QList<VKTLocatorPtr> { std::make_shared<VKTTextLocator>(
                        VKTNaturalRangeMake(quint64(1'000'000 + 10 * round), 5)) },
                    QStringList { u"Code %1"_s.arg(round % CodesUsed) });
            QElapsedTimer timer;
            timer.start();
            // The first coding has no undo before it, only the opening's delayed work (its
            // lists' first loads, the first passes): that is not what a coding right after an
            // undo waits for, and it starts from a screen at rest too.
            if (rested || round == 1)
                coding.settlePaints += settleScreen(&coding.settleViewPaints);
            coding.settleTime += timer.nsecsElapsed();
            changeStarted = steadyNow();
            timer.start();
            const VKTActionResultPtr result
                = VKTActions::performAction(displayed.controller, action, quietly);
            coding.time[ScreenStages::Change] += timer.nsecsElapsed();
            if (!result->isSuccess() || action->quotations().size() != 1) {
                state.SkipWithError(qPrintable(u"the coding failed: "_s + result->description()));
                break;
            }
            const qint64 run = follow(coding, action->quotations().first(), timer);
            const bool shown = quotations.rows() == quotationRows + 1
                && margin.shown == marginBars + 1 && !inspector->visibleInspectors().isEmpty();
            timer.restart();
            if (rested)
                undoing.settlePaints += settleScreen(&undoing.settleViewPaints);
            undoing.settleTime += timer.nsecsElapsed();
            changeStarted = steadyNow();
            timer.restart();
            controller.undoManager()->undo();
            context->processPendingChanges();
            undoing.time[ScreenStages::Change] += timer.nsecsElapsed();
            const qint64 undo = follow(undoing, nullptr, timer);
            if (!shown || quotations.rows() != quotationRows || margin.shown != marginBars) {
                state.SkipWithError("the screen did not follow the coding and its undo");
                break;
            }
            const qint64 limit
                = BenchRawStore::rawLinkInserts(project.persistentStorePath(), project.scratch, 1);
            if (limit <= 0) {
                state.SkipWithError("the raw limit failed");
                break;
            }
            coding.total += run;
            undoing.total += undo;
            roundTimes.append(timeUndo ? undo : run);
            limitTotal += limit;
            state.SetIterationTime(double(timeUndo ? undo : run) / 1e9);
        }
        const double iterations = double(std::max<int64_t>(1, state.iterations()));
        const ScreenStages &timed = timeUndo ? undoing : coding;
        const ScreenStages &other = timeUndo ? coding : undoing;
        // The timed change's parts, each beside the limit and the goal of the same run.
        timed.report(state, "", iterations);
        state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
        state.counters["ratio"] = limitTotal > 0 ? double(timed.total) / double(limitTotal) : 0.0;
        state.counters["goal_ms"] = 40;
        // The rounds' median and the first round (the first coding of the opened project) beside
        // the mean: a round slowed by another engineer's build moves the mean alone.
        if (!roundTimes.isEmpty()) {
            state.counters["first_round_ms"] = double(roundTimes.first()) / 1e6;
            std::sort(roundTimes.begin(), roundTimes.end());
            state.counters["median_ms"] = double(roundTimes.at(roundTimes.size() / 2)) / 1e6;
        }
        state.counters[timeUndo ? "coding_ms" : "undo_ms"] = double(other.total) / 1e6 / iterations;
        // How often a list was still loading when the query context had become valid.
        state.counters["fetches_after_pass"] = double(pendingAfterPass) / iterations;
        inspector->setSelection({});
    }
    displayed.close();
}

void BM_ScaleUI_CodingWithListsMarginAndInspector(benchmark::State &state)
{
    runCodingAndUndo(state, false);
}
BENCHMARK(BM_ScaleUI_CodingWithListsMarginAndInspector)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same rounds with each coding started at once after the undo before it (2 ms after its
// screen was up to date), as quick keys do: the heads-up message of the undo still fades in, and
// the undo's delayed work runs meanwhile. The first coding, which no undo comes before, starts
// from a screen at rest: started at once after the opening it waited for the opening's first
// passes (about 120 ms against 30 ms for the others on a machine with a load of 5).
void BM_ScaleUI_CodingRightAfterAnUndo(benchmark::State &state)
{
    runCodingAndUndo(state, false, false);
}
BENCHMARK(BM_ScaleUI_CodingRightAfterAnUndo)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same rounds, timed by the coding's undo (the undo manager's undo and the changes processed)
// until the screen has followed it.
void BM_ScaleUI_CodingUndoWithListsMarginAndInspector(benchmark::State &state)
{
    runCodingAndUndo(state, true);
}
BENCHMARK(BM_ScaleUI_CodingUndoWithListsMarginAndInspector)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ScaleUI_WindowControllersToFirstPaint(benchmark::State &state)
{
    ScaleProject &project = ScaleProject::shared();
    if (!project.made) {
        state.SkipWithError("the project could not be made");
        return;
    }
    installWindows();
    qint64 openTotal = 0;
    qint64 windowTotal = 0;
    qint64 plainTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::shared_ptr<VKTProjectController> controller = project.open(DisplayedOpening);
        VKTWindowedProjectController *windowed
            = VKTWindowedProjectController::from(controller.get());
        const qint64 open = timer.nsecsElapsed();
        if (!windowed) {
            state.SkipWithError("the project did not open with its windows");
            if (controller)
                project.close(controller);
            break;
        }
        // The opening's background check is not what is measured.
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        timer.restart();
        windowed->makeWindowControllers();
        VKTProjectWindowController *window = nullptr;
        for (VKTWindowController *each : windowed->windowControllers()) {
            each->showWindow(nullptr);
            if (!window)
                window = dynamic_cast<VKTProjectWindowController *>(each);
        }
        if (window) {
            QCoreApplication::processEvents();
            (void)window->window()->grab();
        }
        const qint64 made = timer.nsecsElapsed();
        qint64 plain = 0;
        if (window) {
            Platform::Window plainWindow;
            plainWindow.resize(window->window()->size());
            timer.restart();
            plainWindow.show();
            (void)plainWindow.grab();
            plain = timer.nsecsElapsed();
        }
        QList<QPointer<VKTWindowController>> windows = registeredWindows(*windowed);
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        project.close(controller);
        controller.reset();
        release(windows);
        if (!window) {
            state.SkipWithError("no project window was made");
            break;
        }
        openTotal += open;
        windowTotal += made;
        plainTotal += plain;
        state.SetIterationTime(double(made) / 1e9);
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["window_ms"] = double(windowTotal) / 1e6 / iterations;
    state.counters["open_ms"] = double(openTotal) / 1e6 / iterations;
    state.counters["plain_window_ms"] = double(plainTotal) / 1e6 / iterations;
    state.counters["goal_ms"] = 1000;
}
BENCHMARK(BM_ScaleUI_WindowControllersToFirstPaint)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The shown menu that a right-click opened, if any.
QMenu *shownPopup()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

void BM_ScaleUI_RightClickToMenuShown(benchmark::State &state)
{
    DisplayedProject displayed;
    if (!openForBenchmark(state, displayed))
        return;
    displayed.window->window()->makeKeyAndOrderFront();
    displayed.window->showNavigator(VKTEntityTypeTag, nullptr);
    VKTEntitiesArea *codes = nullptr;
    for (VKTArea *area : displayed.window->navigatorAreas()) {
        auto *navigator = qobject_cast<VKTEntityNavigatorArea *>(area);
        if (navigator && navigator->resultType().entityType == VKTEntityTypeTag)
            codes = navigator->entitiesArea();
    }
    QElapsedTimer waited;
    waited.start();
    while (codes && (!codes->viewInstalled() || codes->isLoadingEntities())
           && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Platform::TableView *table = codes ? codes->tableView() : nullptr;
    if (!table || !table->model() || table->model()->rowCount() < 10) {
        state.SkipWithError("the code navigator did not list the codes");
        displayed.close();
        return;
    }
    qint64 shownTotal = 0;
    qint64 plainTotal = 0;
    qint64 items = 0;
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % 10;
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QWidget *viewport = table->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(),
                                viewport->mapToGlobal(cell.center()));
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(viewport, &click);
        QMenu *menu = shownPopup();
        while (!menu && timer.elapsed() < 5000) {
            QCoreApplication::processEvents();
            menu = shownPopup();
        }
        if (menu)
            (void)menu->grab();
        const qint64 shown = timer.nsecsElapsed();
        if (!menu) {
            state.SkipWithError("no menu was shown");
            break;
        }
        items = menu->actions().size();
        menu->close();
        QCoreApplication::processEvents();
        // The limit: a plain menu of as many items shown and painted.
        QMenu plain;
        for (qint64 i = 0; i < items; ++i)
            plain.addAction(u"Item %1"_s.arg(i));
        timer.restart();
        plain.popup(viewport->mapToGlobal(cell.center()));
        (void)plain.grab();
        plainTotal += timer.nsecsElapsed();
        plain.close();
        QCoreApplication::processEvents();
        shownTotal += shown;
        state.SetIterationTime(double(shown) / 1e9);
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["shown_ms"] = double(shownTotal) / 1e6 / iterations;
    state.counters["plain_menu_ms"] = double(plainTotal) / 1e6 / iterations;
    state.counters["items"] = double(items);
    state.counters["goal_ms"] = 50;
    displayed.close();
}
BENCHMARK(BM_ScaleUI_RightClickToMenuShown)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ScaleUI_UndoOfACodingInOneFrame(benchmark::State &state)
{
    DisplayedProject displayed;
    if (!openForBenchmark(state, displayed))
        return;
    VKTProjectController &controller = *displayed.controller;
    const auto context = controller.managedObjectContext();
    prepareCoding(controller);
    auto *layer = dynamic_cast<VKTLayer *>(Store::findFirst(*context, VKTLayer::entityName()));
    if (!layer || !displayed.windowed->hudManager()) {
        state.SkipWithError("no layer or no heads-up display");
        displayed.close();
        return;
    }
    VKTApplicationState &settings = VKTApplicationState::sharedInstance();
    const bool showUndoRedo = settings.showUndoRedo();
    settings.setShowUndoRedo(true);
    Platform::Window *window = displayed.window->window();
    window->makeKeyAndOrderFront();
    QCoreApplication::processEvents();
    Platform::MenuItem undoItem(u"Undo"_s, u"undo:"_s);
    Platform::MenuItem redoItem(u"Redo"_s, u"redo:"_s);
    const auto hudSays = [&](const QString &text) {
        for (VKTHudLayer *layer : displayed.windowed->hudManager()->container())
            if (layer->text() == text)
                return true;
        return false;
    };
    VKTPerformOptions quietly;
    quietly.presentError = false;
    qint64 undoTotal = 0;
    qint64 undoOnlyTotal = 0;
    qint64 paintTotal = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        // A saved project: the coding makes it edited, its undo unedited again.
        controller.updateChangeCount(VKTProjectController::ChangeCleared);
        const auto action = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
            layer,
            QList<VKTLocatorPtr> { std::make_shared<VKTTextLocator>(
                VKTNaturalRangeMake(quint64(2'000'000 + 10 * round), 5)) },
            QStringList { u"Code %1"_s.arg(round % CodesUsed) });
        if (!VKTActions::performAction(displayed.controller, action, quietly)->isSuccess()) {
            state.SkipWithError("the coding failed");
            break;
        }
        waitUntilValid(controller);
        QCoreApplication::processEvents();
        const QString name = controller.undoManager()->undoActionName();
        const QString editedTitle = window->windowTitle();

        QElapsedTimer timer;
        timer.start();
        const bool sent = Platform::Application::shared().sendAction(u"undo:"_s, nullptr, nullptr);
        const qint64 undoOnly = timer.nsecsElapsed();
        const bool undoValid = Platform::UserInterfaceValidation::validateAction(&undoItem);
        const bool redoValid = Platform::UserInterfaceValidation::validateAction(&redoItem);
        (void)undoValid;
        (void)window->grab();
        const qint64 undo = timer.nsecsElapsed();
        const bool followed = sent && redoValid && window->windowTitle() != editedTitle
            && !controller.isEdited() && redoItem.title() == u"Redo "_s + name
            && undoItem.title() != u"Undo "_s + name && hudSays(u"Undo: "_s + name);
        if (!followed) {
            state.SkipWithError(qPrintable(
                u"not followed in one turn: sent %1, title \"%2\", undo \"%3\", redo \"%4\""_s
                    .arg(sent)
                    .arg(window->windowTitle(), undoItem.title(), redoItem.title())));
            break;
        }
        timer.restart();
        (void)window->grab();
        paintTotal += timer.nsecsElapsed();
        undoOnlyTotal += undoOnly;
        undoTotal += undo;
        state.SetIterationTime(double(undo) / 1e9);
        waitUntilValid(controller);
        QCoreApplication::processEvents();
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["undo_to_frame_ms"] = double(undoTotal) / 1e6 / iterations;
    // The undo itself, as the menu sends it (the title and the message follow within it).
    state.counters["undo_ms"] = double(undoOnlyTotal) / 1e6 / iterations;
    state.counters["window_paint_ms"] = double(paintTotal) / 1e6 / iterations;
    state.counters["frame_ms"] = 1000.0 / 60.0;
    settings.setShowUndoRedo(showUndoRedo);
    displayed.close();
}
BENCHMARK(BM_ScaleUI_UndoOfACodingInOneFrame)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    useThrowawayHome(u"project-window-scale-bench"_s);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ScaleProject::instance().reset();
    return 0;
}
