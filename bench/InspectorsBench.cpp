// The inspector column over the project of realistic size (BenchProjectContents.h: 5,000 codes,
// 100,000 quotations, 200,000 codings, saved), offscreen:
// - selecting all 100,000 quotations up to "100000 Selected Objects", beside one set of the
//   same 100,000 object pointers built alone ("plain_set_ms", what the count itself costs);
// - selecting one quotation up to every pane filled and laid out (the plain comment editor, no
//   web page), beside the same quotation's values the panes show read alone ("reads_ms");
//   once more with the rich comment editor: its page loads are measured apart ("page_load_ms";
//   the first selection, which makes the editor and its page, "editor_made_ms" and
//   "first_page_load_ms").
// The goal of both is under 20 ms ("limit_ms").
// - the project pane's eleven rows (current user and ten counts) read through its array
//   controller after one unsaved quotation, beside the same reads on the saved project
//   ("saved_ms"); goal under 2 ms ("limit_ms");
// - 100 change notifications of the main context of an opened project (one new code each) while
//   the project pane shows it, beside the same 100 changes without the pane ("changes_ms");
//   goal under 200 ms ("limit_ms");
// - the coded-quotations pane of a code with 10,000 codings rebuilt (rows collected, sorted,
//   reloaded and laid out), beside the code's directed links to its quotations read alone
//   ("reads_ms"); goal under 50 ms ("limit_ms"); once with no row selected (/0) and once with
//   every row selected (/1), which the pass selects again;
// - one coding made while a quotation is inspected, up to its Codings pane listing the code on
//   the next pass, beside the same coding made and deleted with nothing inspected
//   ("plain_ms"); the inspector's work (the difference, "inspector_ms") under 5 ms;
// - one change notice carrying 10,000 new codings of other quotations while one quotation is
//   inspected, up to the column idle again, beside the same notice with nothing inspected
//   ("plain_ms"); the inspector's work ("inspector_ms") under 20 ms.

#include "BenchHeadlessProject.h"
#include "BenchProjectContents.h"
#include "BenchProjectStores.h"

#include "EditorsUI/VKTCommentEditorArea.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Inspectors/Selection/VKTSelectedObject.h"
#include "InspectorsUI/VKTAbstractLinkInspector.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTEntityTableInspector.h"
#include "InspectorsUI/VKTInspector.h"
#include "InspectorsUI/VKTProjectInspector.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/ArrayController.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>

#include <unistd.h>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

class BenchProject : public VKTWindowedProjectController
{
public:
    BenchProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

struct Column
{
    BenchProjectStores stores;
    std::shared_ptr<BenchProject> project = std::make_shared<BenchProject>();
    std::unique_ptr<Platform::Window> window;
    VKTAttributesInspectorArea *area = nullptr;
    QList<Platform::ManagedObject *> quotations;

    bool open()
    {
        if (!stores.open())
            return false;
        fillBenchProject(stores.project.get());
        Platform::Error error;
        if (!stores.project->save(&error))
            return false;
        quotations = Platform::ObjectStoreConvenience::findAll(*stores.project, u"Quotation"_s, {},
                                                               {}, &error);
        window = std::make_unique<Platform::Window>();
        window->resize(300, 800);
        auto *content = new Platform::View;
        window->setContentView(content);
        area = new VKTAttributesInspectorArea(project.get());
        area->setUseActiveSelection(false);
        content->addSubview(area->view());
        area->view()->setFrame(Platform::Rect(0, 0, 300, 800));
        window->show();
        QCoreApplication::processEvents();
        return true;
    }
    ~Column()
    {
        if (area) {
            area->view()->removeFromSuperview();
            delete area;
        }
    }
    // Shows \a selection and brings the column up to date at once.
    double show(const VKTSelectionList &selection)
    {
        QElapsedTimer timer;
        timer.start();
        area->setSelection(selection);
        area->updateInspectedObjects();
        return double(timer.nsecsElapsed()) / 1e6;
    }
    double showOne(Platform::ManagedObject *object)
    {
        return show({ VKTSelectedObject(static_cast<Platform::Object *>(object)) });
    }
    // The quotations one after the other, from the first again after the last.
    Platform::ManagedObject *nextQuotation() { return quotations.at(next++ % quotations.size()); }
    // The column's pane of type T, if it has one.
    template<class T> T *pane() const
    {
        T *found = nullptr;
        for (VKTInspector *candidate : area->inspectors()) {
            if (auto *each = dynamic_cast<T *>(candidate))
                found = each;
        }
        return found;
    }

private:
    qsizetype next = 0;
};

void BM_SelectingAllQuotations(benchmark::State &state)
{
    Column column;
    if (!column.open()) {
        state.SkipWithError("stores");
        return;
    }
    VKTSelectionList all;
    all.reserve(column.quotations.size());
    for (Platform::ManagedObject *quotation : std::as_const(column.quotations))
        all.append(VKTSelectedObject(static_cast<Platform::Object *>(quotation)));
    double plainSet = 0;
    for (auto _ : state) {
        state.PauseTiming();
        column.show({});
        state.ResumeTiming();
        state.SetIterationTime(column.show(all) / 1e3);
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        QSet<const Platform::Object *> set;
        set.reserve(all.size());
        for (const VKTSelectedObject &element : std::as_const(all))
            set.insert(element.object());
        benchmark::DoNotOptimize(set);
        plainSet = double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    if (column.area->placeholderView()->string() != u"%1 Selected Objects"_s.arg(all.size()))
        state.SkipWithError("the count is not shown");
    state.counters["objects"] = double(all.size());
    state.counters["plain_set_ms"] = plainSet;
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_SelectingAllQuotations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_SelectingOneQuotation(benchmark::State &state)
{
    Column column;
    if (!column.open() || column.quotations.size() < 2) {
        state.SkipWithError("stores");
        return;
    }
    double reads = 0;
    for (auto _ : state) {
        Platform::ManagedObject *quotation = column.nextQuotation();
        state.SetIterationTime(column.showOne(quotation) / 1e3);
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        for (const QString &key : { u"creationDate"_s, u"modificationDate"_s })
            benchmark::DoNotOptimize(quotation->valueForKey(key));
        for (const QString &path : { u"creatingUser.name"_s, u"modifyingUser.name"_s })
            benchmark::DoNotOptimize(quotation->valueForKeyPath(path));
        benchmark::DoNotOptimize(static_cast<VKTEntity *>(quotation)->currentComment());
        reads = double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    if (column.area->visibleInspectors().isEmpty())
        state.SkipWithError("no pane shows");
    state.counters["panes"] = double(column.area->visibleInspectors().size());
    state.counters["reads_ms"] = reads;
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_SelectingOneQuotation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_SelectingOneQuotationWithTheRichCommentEditor(benchmark::State &state)
{
    VKTCommentInspector::setEditorFactory([]() -> VKTArea * { return new VKTCommentEditorArea; });
    const auto reset = qScopeGuard([] { VKTCommentInspector::setEditorFactory({}); });
    Column column;
    if (!column.open() || column.quotations.size() < 2) {
        state.SkipWithError("stores");
        return;
    }
    VKTCommentInspector *pane = column.pane<VKTCommentInspector>();
    // Until the editor's page has shown what the last selection asked for.
    const auto pageLoad = [&pane]() -> double {
        auto *editor
            = pane ? qobject_cast<VKTCommentEditorArea *>(pane->commentEditorArea()) : nullptr;
        if (!editor)
            return -1;
        QElapsedTimer timer;
        timer.start();
        while ((!editor->hasLoadedText() || editor->isLoadingText()) && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return editor->isLoadingText() ? -1 : double(timer.nsecsElapsed()) / 1e6;
    };
    // The first selection makes the editor and its web page: measured apart.
    QElapsedTimer first;
    first.start();
    column.showOne(column.quotations.last());
    const double made = double(first.nsecsElapsed()) / 1e6;
    const double firstLoad = pageLoad();
    if (firstLoad < 0) {
        state.SkipWithError("the comment editor's page did not load");
        return;
    }
    double load = 0;
    for (auto _ : state) {
        state.SetIterationTime(column.showOne(column.nextQuotation()) / 1e3);
        state.PauseTiming();
        load = pageLoad();
        state.ResumeTiming();
    }
    state.counters["editor_made_ms"] = made;
    state.counters["first_page_load_ms"] = firstLoad;
    state.counters["page_load_ms"] = load;
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_SelectingOneQuotationWithTheRichCommentEditor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The values of the project pane's rows, as each layout pass reads them; answers ms.
double readProjectRows(Platform::ArrayController &controller)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : VKTProjectInspector::valueKeyPaths())
        benchmark::DoNotOptimize(controller.valueForKeyPath(path));
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ProjectCountsWithOneUnsavedQuotation(benchmark::State &state)
{
    VKTPresentationModelHooks::install();
    Column column;
    if (!column.open()) {
        state.SkipWithError("stores");
        return;
    }
    // The project entity the panes inspect, saved with the contents.
    auto *project = VKTProject::insertInManagedObjectContext(column.stores.project.get());
    project->setName(u"Bench"_s);
    Platform::Error error;
    if (!column.stores.project->save(&error)) {
        state.SkipWithError("save");
        return;
    }
    Platform::ArrayController controller;
    controller.setContent({ static_cast<Platform::Object *>(project) });
    const double saved = readProjectRows(controller);
    auto *quotation = VKTQuotation::insertInManagedObjectContext(column.stores.project.get());
    quotation->setName(u"Unsaved"_s);
    column.stores.project->processPendingChanges();
    for (auto _ : state)
        state.SetIterationTime(readProjectRows(controller) / 1e3);
    const QVariant quotations = controller.valueForKeyPath(u"selection.numberOfQuotations"_s);
    if (quotations.toLongLong() != qint64(column.quotations.size()) + 1)
        state.SkipWithError("the unsaved quotation is not counted");
    state.counters["saved_ms"] = saved;
    state.counters["limit_ms"] = 2;
}
BENCHMARK(BM_ProjectCountsWithOneUnsavedQuotation)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// Makes \a count codes in \a context, processing the changes after each; answers ms.
double makeCodes(VKTManagedObjectContext &context, int count, int &next)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        VKTTag::insertInManagedObjectContext(&context)->setName(u"Added %1"_s.arg(next++));
        context.processPendingChanges();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ProjectPaneDuringHundredChanges(benchmark::State &state)
{
    VKTPresentationModelHooks::install();
    BenchHeadlessProject opened(
        u"inspectors-bench"_s, u"Bench"_s, [](Platform::ManagedObjectContext &context) {
            fillBenchProject(dynamic_cast<VKTManagedObjectContext *>(&context));
        });
    if (!opened.controller || !opened.controller->managedObjectContext()) {
        state.SkipWithError("project");
        return;
    }
    VKTManagedObjectContext &context = *opened.controller->managedObjectContext();
    auto *project = dynamic_cast<VKTProject *>(
        Platform::ObjectStoreConvenience::findFirst(context, u"Project"_s));
    if (!project) {
        state.SkipWithError("no project");
        return;
    }
    int next = 0;
    double changes = 0;
    {
        Platform::Window window;
        window.resize(300, 600);
        auto *content = new Platform::View;
        window.setContentView(content);
        VKTProjectInspector pane(opened.controller.get());
        pane.setInspectedObjects({ VKTSelectedObject(static_cast<Platform::Object *>(project)) });
        content->addSubview(pane.view());
        pane.view()->setFrame(Platform::Rect(0, 0, 260, 300));
        window.show();
        QCoreApplication::processEvents();
        for (auto _ : state) {
            const int before = pane.updateViewCount();
            state.SetIterationTime(makeCodes(context, 100, next) / 1e3);
            if (pane.updateViewCount() < before + 100)
                state.SkipWithError("the pane did not follow every change");
        }
        pane.view()->removeFromSuperview();
    }
    changes = makeCodes(context, 100, next);
    state.counters["changes_ms"] = changes;
    state.counters["limit_ms"] = 200;
}
BENCHMARK(BM_ProjectPaneDuringHundredChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_CodedQuotationsOfABusyCode(benchmark::State &state)
{
    // The quotations sort by their derived "sortableObject".
    VKTPresentationModelHooks::install();
    Column column;
    if (!column.open() || column.quotations.size() < 10000) {
        state.SkipWithError("stores");
        return;
    }
    auto *code = dynamic_cast<VKTTag *>(
        Platform::ObjectStoreConvenience::findFirst(*column.stores.project, u"Tag"_s));
    if (!code) {
        state.SkipWithError("no code");
        return;
    }
    // The code's own codings plus enough new ones to reach 10,000.
    const qsizetype own = code->sortedDirectedLinksToQuotations().size();
    for (qsizetype next = 0; next < column.quotations.size() && own + next < 10000; ++next) {
        auto *coding
            = VKTTagQuotationLink::insertInManagedObjectContext(column.stores.project.get());
        coding->setSource(code);
        coding->setTarget(dynamic_cast<VKTQuotation *>(column.quotations.at(next)));
    }
    column.stores.project->processPendingChanges();
    column.showOne(code);
    VKTQuotationLinkInspector *pane = column.pane<VKTQuotationLinkInspector>();
    if (pane)
        pane->updateView();
    if (!pane || pane->inspectedLinks().size() < 10000) {
        const std::string why = u"the pane lists %1 of %2 codings (%3 objects, loaded %4)"_s
                                    .arg(pane ? pane->numberOfRows() : -1)
                                    .arg(code->sortedDirectedLinksToQuotations().size())
                                    .arg(pane ? pane->inspectedObjects().size() : -1)
                                    .arg(pane && pane->isViewLoaded())
                                    .toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    const bool selectAll = state.range(0) != 0;
    double reads = 0;
    for (auto _ : state) {
        if (selectAll) {
            Platform::IndexSet rows;
            rows.addIndexes(Platform::Range(0, pane->numberOfRows()));
            pane->tableView()->selectRowIndexes(rows, false);
        }
        QElapsedTimer timer;
        timer.start();
        pane->updateView();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        timer.restart();
        benchmark::DoNotOptimize(code->sortedDirectedLinksToQuotations());
        reads = double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(pane->numberOfRows());
    state.counters["reads_ms"] = reads;
    state.counters["limit_ms"] = 50;
}
BENCHMARK(BM_CodedQuotationsOfABusyCode)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The column of an opened project (its panes follow the main context's changes), over the
// same contents.
struct OpenedColumn
{
    BenchHeadlessProject opened { u"inspectors-bench"_s, u"Bench"_s,
                                  [](Platform::ManagedObjectContext &context) {
                                      fillBenchProject(
                                          dynamic_cast<VKTManagedObjectContext *>(&context));
                                  } };
    Platform::Window window;
    VKTAttributesInspectorArea *area = nullptr;
    QList<Platform::ManagedObject *> quotations;

    VKTManagedObjectContext *context() const
    {
        return opened.controller ? opened.controller->managedObjectContext().get() : nullptr;
    }
    bool open()
    {
        if (!context())
            return false;
        // The periodic save would write the codings in the middle of a measured pass.
        opened.controller->setAutosaveEnabled(false);
        Platform::Error error;
        quotations
            = Platform::ObjectStoreConvenience::findAll(*context(), u"Quotation"_s, {}, {}, &error);
        window.resize(300, 800);
        auto *content = new Platform::View;
        window.setContentView(content);
        area = new VKTAttributesInspectorArea(opened.controller.get());
        area->setUseActiveSelection(false);
        content->addSubview(area->view());
        area->view()->setFrame(Platform::Rect(0, 0, 300, 800));
        window.show();
        QCoreApplication::processEvents();
        return true;
    }
    ~OpenedColumn()
    {
        if (area) {
            area->view()->removeFromSuperview();
            delete area;
        }
    }
    void show(const VKTSelectionList &selection)
    {
        area->setSelection(selection);
        area->updateInspectedObjects();
        drain();
    }
    template<class T> T *pane() const
    {
        for (VKTInspector *candidate : area->inspectors()) {
            if (auto *each = dynamic_cast<T *>(candidate))
                return each;
        }
        return nullptr;
    }
    // Runs the event loop until no table pane has a pending pass (at most a second).
    void drain()
    {
        QElapsedTimer timer;
        timer.start();
        const auto pending = [this] {
            for (VKTInspector *pane : area->inspectors()) {
                auto *table = dynamic_cast<VKTEntityTableInspector *>(pane);
                if (table && table->updateViewInvocation()->isPending())
                    return true;
            }
            return false;
        };
        do
            QCoreApplication::processEvents();
        while (pending() && timer.elapsed() < 1000);
    }
    // Codings of \a code, one to each quotation from the second on, \a count in all; unprocessed.
    QList<Platform::ManagedObject *> makeCodings(VKTTag *code, qsizetype count) const
    {
        QList<Platform::ManagedObject *> made;
        for (qsizetype i = 1; i <= count && i < quotations.size(); ++i) {
            auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context());
            coding->setSource(code);
            coding->setTarget(dynamic_cast<VKTQuotation *>(quotations.at(i)));
            made.append(coding);
        }
        return made;
    }
    void deleteAll(const QList<Platform::ManagedObject *> &objects)
    {
        for (Platform::ManagedObject *object : objects)
            context()->deleteObject(object);
        context()->processPendingChanges();
        drain();
    }
};

void BM_OneCodingWhileAQuotationIsInspected(benchmark::State &state)
{
    VKTPresentationModelHooks::install();
    OpenedColumn column;
    if (!column.open() || column.quotations.size() < 2) {
        state.SkipWithError("project");
        return;
    }
    VKTManagedObjectContext &context = *column.context();
    auto *code = VKTTag::insertInManagedObjectContext(&context);
    code->setName(u"Bench coding"_s);
    auto *quotation = dynamic_cast<VKTQuotation *>(column.quotations.first());
    context.processPendingChanges();
    // One coding made up to the idle loop: with nothing inspected (the context's own cost),
    // then with the quotation inspected.
    const auto coded = [&]() -> std::pair<double, Platform::ManagedObject *> {
        QElapsedTimer timer;
        timer.start();
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(&context);
        coding->setSource(code);
        coding->setTarget(quotation);
        context.processPendingChanges();
        column.drain();
        return { double(timer.nsecsElapsed()) / 1e6, coding };
    };
    column.show({});
    double plain = 0;
    for (int i = 0; i < 20; ++i) {
        const auto [ms, coding] = coded();
        plain += ms / 20;
        column.deleteAll({ coding });
    }

    column.show({ VKTSelectedObject(static_cast<Platform::Object *>(quotation)) });
    VKTTagLinkInspector *codings = column.pane<VKTTagLinkInspector>();
    if (!codings || !codings->hasInspectedObjects()) {
        state.SkipWithError("no Codings pane");
        return;
    }
    double total = 0;
    bool listed = true;
    for (auto _ : state) {
        const auto [ms, coding] = coded();
        state.SetIterationTime(ms / 1e3);
        total += ms;
        state.PauseTiming();
        listed = listed && codings->rowEntities().contains(code);
        column.deleteAll({ coding });
        state.ResumeTiming();
    }
    if (!listed)
        state.SkipWithError("the Codings pane did not list the code");
    const double mean = state.iterations() ? total / double(state.iterations()) : 0;
    state.counters["plain_ms"] = plain;
    state.counters["inspector_ms"] = mean - plain;
    state.counters["limit_ms"] = 5;
}
BENCHMARK(BM_OneCodingWhileAQuotationIsInspected)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_TenThousandCodingsInOneNotice(benchmark::State &state)
{
    VKTPresentationModelHooks::install();
    OpenedColumn column;
    if (!column.open() || column.quotations.size() < 10001) {
        state.SkipWithError("project");
        return;
    }
    VKTManagedObjectContext &context = *column.context();
    auto *code = VKTTag::insertInManagedObjectContext(&context);
    code->setName(u"Bench codings"_s);
    context.processPendingChanges();
    // The notice processed up to the idle loop (the codings made before, untimed).
    const auto notice = [&](const QList<Platform::ManagedObject *> &) {
        QElapsedTimer timer;
        timer.start();
        context.processPendingChanges();
        column.drain();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    column.show({});
    const auto plainNotices = [&] {
        double mean = 0;
        for (int i = 0; i < 5; ++i) {
            const QList<Platform::ManagedObject *> made = column.makeCodings(code, 10000);
            mean += notice(made) / 5;
            column.deleteAll(made);
        }
        return mean;
    };
    const double plain = plainNotices();
    // The project window's lists keep the context's query context from the opening on; here the
    // table panes would make it. Its upkeep of every notice is measured apart, not as the
    // inspector's.
    VKTComputationQueries::queryContext(&context);
    const double withQueries = plainNotices();

    column.show({ VKTSelectedObject(static_cast<Platform::Object *>(column.quotations.first())) });
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<Platform::ManagedObject *> made = column.makeCodings(code, 10000);
        state.ResumeTiming();
        const double ms = notice(made);
        state.SetIterationTime(ms / 1e3);
        total += ms;
        state.PauseTiming();
        column.deleteAll(made);
        state.ResumeTiming();
    }
    const double mean = state.iterations() ? total / double(state.iterations()) : 0;
    state.counters["plain_ms"] = plain;
    state.counters["query_context_ms"] = withQueries - plain;
    state.counters["inspector_ms"] = mean - withQueries;
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_TenThousandCodingsInOneNotice)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // The comment editor's web page keeps its profile in a home of its own.
    QTemporaryDir home(QDir::tempPath() + u"/inspectors-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
