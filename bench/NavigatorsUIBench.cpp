// The project explorer over projects of 1,000 and 5,000 codes in chains 10 deep (each code but
// every tenth linked to the one before it): building the outline with the codes item expanded
// and painted, and one rename refreshed (the time from the change until the refresh has run and
// the outline is painted again). Beside each, the limit: the same work without an outline, the
// codes item's list computed by the tree's rules alone (filtered, sorted by name), once for the
// build and once again after the rename. Goals: expanding the codes item of 5,000 codes under
// 200 ms, a rename refreshed under 100 ms.
//
// The search-field suggestions of one keystroke over the 5,000 codes: the quotation manager's
// (codes, users) and the document manager's (groups, users), for a text 50 codes contain and
// one nothing contains. Goal: suggestions shown within 100 ms of the last keystroke.
//
// The jump bar's quotations menu for the active document of 5,000 quotations: the list update
// a change of a quotation runs, then the menu made and opened. Goal: open under 200 ms.
//
// The quotation manager over 100,000 quotations: from making the window until its list has
// loaded and painted its first rows. Beside it the limit: a bare fetched-results controller
// fetching the same quotations in the list's order, with no window. Goal: open under 1 s.

#include "BenchHeadlessProject.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Interface/VKTFetchedResultsController.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Navigators/VKTQuerySuggestions.h"
#include "NavigatorsUI/VKTEntitiesExplorerArea.h"
#include "NavigatorsUI/VKTEntityBrowserWindowController.h"
#include "NavigatorsUI/VKTJumpBarController.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// Times widgets and bare computations over projects that are costly to fill, so each project is
// made by the first benchmark that needs it, kept in a function-local static and shared by later
// ones. The interface benchmarks show a real window, turn the event loop until the widget reports
// that it is ready, then paint or open it within the measured time. What a benchmark changes stays
// in the shared project: a renamed code keeps its new name for the benchmarks that follow. main()
// sets up the environment and the hooks before any project is made and releases the projects while
// the QApplication still exists.
constexpr int chainDepth = 10;

// The base class receives a function that fills the new project's context. It captures the number
// of codes by value, so it doesn't depend on the constructor's parameter.
class CodeTreeProject : public BenchHeadlessProject
{
public:
    explicit CodeTreeProject(int codes)
        : BenchHeadlessProject(
            u"navigators-ui-bench"_s, u"Codes"_s, [codes](Platform::ManagedObjectContext &context) {
                auto *project = static_cast<VKTProject *>(
                    Platform::ObjectStoreConvenience::findFirst(context, VKTProject::entityName()));
                auto *relation = VKTRelation::insertInManagedObjectContext(&context);
                relation->setName(u"is part of"_s);
                relation->setRelationTypeValue(VKTRelationTypeTagTag);
                VKTTag *previous = nullptr;
                for (int i = 0; i < codes; ++i) {
                    auto *tag = VKTTag::insertInManagedObjectContext(&context);
                    tag->setName(u"Code %1"_s.arg(i));
                    // Makes the code part of what project->tags() returns, which firstTag() reads.
                    tag->setProject(project);
                    // Codes 0, 10, 20 and so on start a chain and get no link; code 13 links to
                    // 12, 12 to 11, 11 to 10. So 1,000 codes get 900 links and 5,000 get 4,500.
                    // The test also keeps code 0, for which there is no previous code, from
                    // linking to null.
                    if (i % chainDepth != 0) {
                        auto *link = VKTTagTagLink::insertInManagedObjectContext(&context);
                        link->setSource(tag);
                        link->setTarget(previous);
                        link->setRelation(relation);
                    }
                    // Set for chain starts too, because code 11 needs code 10 as its target.
                    previous = tag;
                }
            })
    { }
};

// Keyed by the number of codes. The map lives in a function so that main() can clear it before the
// application object goes; a static left filled would be destroyed only after main() returns.
std::map<int, std::unique_ptr<CodeTreeProject>> &projects()
{
    static std::map<int, std::unique_ptr<CodeTreeProject>> open;
    return open;
}

// Indexing the map adds a null entry for a new size, which is then filled. The returned reference
// stays valid when other sizes are added, as std::map doesn't move its elements, and ends with
// projects().clear().
CodeTreeProject &projectOf(int codes)
{
    auto &project = projects()[codes];
    if (!project)
        project = std::make_unique<CodeTreeProject>(codes);
    return *project;
}

// Once constructed, the explorer is shown, its codes item is expanded and its rows are painted, so
// constructing one is the whole build being measured. The destructor's body runs before the window
// member is destroyed, so the area leaves the host while both still exist.
struct ShownExplorer
{
    Platform::Window window;
    VKTAreaHost *host = new VKTAreaHost(QRect(0, 0, 300, 800));
    VKTEntitiesExplorerArea *area = nullptr;

    explicit ShownExplorer(VKTProjectController *controller)
    {
        window.setContentView(host);
        window.resize(300, 800);
        area = new VKTEntitiesExplorerArea(controller, VKTEntitiesExplorerViewModeProject, false,
                                           false);
        host->setArea(area);
        window.show();
        // The outline view may not exist yet when show() returns, and the next lines dereference
        // it.
        while (!area->outlineView())
            QCoreApplication::processEvents();
        // The codes item is known by its object, but expandItem() takes the explorer's item, so
        // the object is turned into a row and the row into an item.
        area->outlineView()->expandItem(
            area->itemAtRow(area->rowForObject(VKTEntitiesExplorerKindItems::tags)));
        // repaint() paints before it returns. update() would only queue the painting, which would
        // then fall outside the measured time.
        area->outlineView()->viewport()->repaint();
    }
    ~ShownExplorer() { host->setArea(nullptr); }
};

// SkipWithError() only marks the run as failed and doesn't leave the benchmark, so a caller must
// return when this gives false.
bool opened(CodeTreeProject &project, benchmark::State &state)
{
    if (project.controller && project.controller->managedObjectContext())
        return true;
    state.SkipWithError("project did not open");
    return false;
}

void BM_ExplorerBuildsWithTheCodesExpanded(benchmark::State &state)
{
    CodeTreeProject &project = projectOf(int(state.range(0)));
    if (!opened(project, state))
        return;
    for (auto _ : state) {
        // Made and destroyed within the round, so the figure includes taking the explorer down as
        // well as building it.
        ShownExplorer explorer(project.controller.get());
        benchmark::DoNotOptimize(explorer.area->outlineView()->numberOfRows());
    }
    state.counters["goal_ms"] = 200.0;
}
BENCHMARK(BM_ExplorerBuildsWithTheCodesExpanded)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

void BM_ExplorerBuildsWithTheCodesExpandedLimit(benchmark::State &state)
{
    CodeTreeProject &project = projectOf(int(state.range(0)));
    if (!opened(project, state))
        return;
    const auto context = project.controller->managedObjectContext();
    for (auto _ : state) {
        // A new tree for each round, so that nothing a tree might keep from one call to the next
        // shortens the later rounds.
        VKTEntitiesExplorerTree tree(project.controller->project(), context.get(),
                                     VKTEntitiesExplorerViewModeProject);
        benchmark::DoNotOptimize(tree.childrenOfObject(VKTEntitiesExplorerKindItems::tags));
    }
}
BENCHMARK(BM_ExplorerBuildsWithTheCodesExpandedLimit)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

// Null for a project without codes. The callers rename the result unchecked, which relies on their
// projects having 1,000 or 5,000 codes.
VKTTag *firstTag(VKTProject *project)
{
    const QList<VKTTag *> tags = project->tags();
    return tags.isEmpty() ? nullptr : tags.front();
}

void BM_ExplorerRefreshesARename(benchmark::State &state)
{
    CodeTreeProject &project = projectOf(int(state.range(0)));
    if (!opened(project, state))
        return;
    const auto context = project.controller->managedObjectContext();
    // Built before the loop, so the rounds time only the refresh of an outline that is already
    // expanded and painted.
    ShownExplorer explorer(project.controller.get());
    // The expansion's pause of delayed invocations ends first.
    while (WZDelayedInvocationIsPauseActive())
        QCoreApplication::processEvents();
    VKTTag *tag = firstTag(project.controller->project());
    int round = 0;
    for (auto _ : state) {
        // The counter gives each round of a run a different name, so no round sets the name the
        // round before it left.
        tag->setName(u"Renamed %1"_s.arg(++round));
        // Must come before the wait: the loop below ends at once when nothing is loading or
        // scheduled, so the change has to reach the explorer first.
        context->processPendingChanges();
        while (explorer.area->isLoadingEntities() || explorer.area->isUpdateScheduled())
            QCoreApplication::processEvents();
        explorer.area->outlineView()->viewport()->repaint();
    }
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_ExplorerRefreshesARename)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ExplorerRefreshesARenameLimit(benchmark::State &state)
{
    CodeTreeProject &project = projectOf(int(state.range(0)));
    if (!opened(project, state))
        return;
    const auto context = project.controller->managedObjectContext();
    // One tree serves all rounds here, as one explorer does in the benchmark above; each round
    // asks it for the whole list again.
    VKTEntitiesExplorerTree tree(project.controller->project(), context.get(),
                                 VKTEntitiesExplorerViewModeProject);
    VKTTag *tag = firstTag(project.controller->project());
    int round = 0;
    for (auto _ : state) {
        tag->setName(u"Bare %1"_s.arg(++round));
        context->processPendingChanges();
        benchmark::DoNotOptimize(tree.childrenOfObject(VKTEntitiesExplorerKindItems::tags));
    }
}
BENCHMARK(BM_ExplorerRefreshesARenameLimit)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// One keystroke's suggestions: range 0 the entity type, range 1 whether the text matches.
void BM_SuggestionsPerKeystroke(benchmark::State &state)
{
    CodeTreeProject &project = projectOf(5000);
    if (!opened(project, state))
        return;
    const VKTResultType type = VKTResultTypeWithEntityType(VKTEntityType(state.range(0)));
    // Of the names as first given, "Code 1" is contained in 1,111: 1, 10 to 19, 100 to 199 and
    // 1000 to 1999. No code's name contains "zzz".
    const QString text = state.range(1) ? u"Code 1"_s : u"zzz"_s;
    Platform::ManagedObjectContext *context = project.controller->managedObjectContext().get();
    qsizetype rows = 0;
    for (auto _ : state) {
        rows = VKTQuerySuggestions::suggestions(type, text, context).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    state.counters["goal_ms"] = 100.0;
}
// The text without a match is measured for entity type 6 only.
BENCHMARK(BM_SuggestionsPerKeystroke)
    ->Args({ 6, 1 })
    ->Args({ 6, 0 })
    ->Args({ 3, 1 })
    ->Unit(benchmark::kMillisecond);

// All quotations lie on one layer of one document, so that document alone accounts for the whole
// jump bar menu.
class QuotationsProject : public BenchHeadlessProject
{
public:
    explicit QuotationsProject(int quotations)
        : BenchHeadlessProject(u"navigators-ui-bench-quotations"_s, u"Quotations"_s,
                               [quotations](Platform::ManagedObjectContext &context) {
                                   auto *document
                                       = VKTDocument::insertInManagedObjectContext(&context);
                                   document->setName(u"Interview"_s);
                                   auto *layer = VKTLayer::insertInManagedObjectContext(&context);
                                   layer->setDocument(document);
                                   for (int i = 0; i < quotations; ++i) {
                                       auto *quotation
                                           = VKTQuotation::insertInManagedObjectContext(&context);
                                       quotation->setLayer(layer);
                                       // Numbers and names count from 1: the first quotation is
                                       // number 1, "Quotation 1", and the last of 5,000 is number
                                       // 5000.
                                       quotation->setNumberValue(quint64(i + 1));
                                       quotation->setName(u"Quotation %1"_s.arg(i + 1));
                                   }
                               })
    { }
};

// The window's part: the one document it shows is the active one.
class ActiveDocumentView : public Platform::View, public VKTActiveEntitiesHolding
{
public:
    bool holdsActive(Kind kind) const override { return kind == Kind::Documents; }
    // The list has one entry even while the pointer is null, so the document is set before the
    // view goes into a window.
    QList<VKTDocument *> activeDocuments() const override { return { document }; }
    VKTDocument *document = nullptr;
};

std::unique_ptr<QuotationsProject> &quotationsProject()
{
    static std::unique_ptr<QuotationsProject> open;
    return open;
}

void BM_JumpBarQuotationsMenuOpens(benchmark::State &state)
{
    // The benchmark library may call this function several times while it settles the number of
    // rounds; the 5,000 quotations are inserted only the first time.
    if (!quotationsProject())
        quotationsProject() = std::make_unique<QuotationsProject>(5000);
    QuotationsProject &project = *quotationsProject();
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    Platform::Window window;
    auto *holder = new ActiveDocumentView;
    holder->document = static_cast<VKTDocument *>(
        Platform::ObjectStoreConvenience::findFirst(*context, VKTDocument::entityName()));
    window.setContentView(holder);
    window.resize(1024, 300);
    VKTJumpBarController bar;
    bar.setManagedObjectContext(context);
    bar.view()->setParent(holder);
    bar.view()->setGeometry(0, 0, 1024, 25);
    window.show();
    // The rounds start only once the bar reports its view as installed, so that setup isn't
    // counted in the first one.
    while (!bar.viewInstalled())
        QCoreApplication::processEvents();
    qsizetype items = 0;
    for (auto _ : state) {
        // Inside the round on purpose: the list update is part of what a user waits for after a
        // quotation has changed.
        bar.updateQuotations();
        Platform::Menu *menu = bar.menu(VKTJumpBarController::Quotations);
        // popup() returns without waiting for a choice, so the round can go on to count the items
        // and hide the menu.
        menu->popup(QPoint(0, 0));
        items = menu->actions().size();
        menu->hide();
    }
    state.counters["items"] = double(items);
    state.counters["goal_ms"] = 200.0;
    // Takes the bar's view out of the holder's children, so that the holder's destruction with the
    // window can't delete it.
    bar.view()->setParent(nullptr);
}
BENCHMARK(BM_JumpBarQuotationsMenuOpens)->Unit(benchmark::kMillisecond);

// Kept apart from the project of 5,000 quotations, whose size the menu benchmark depends on.
std::unique_ptr<QuotationsProject> &largeQuotationsProject()
{
    static std::unique_ptr<QuotationsProject> open;
    return open;
}

void BM_QuotationManagerOpens(benchmark::State &state)
{
    if (!largeQuotationsProject())
        largeQuotationsProject() = std::make_unique<QuotationsProject>(100000);
    const std::shared_ptr<VKTProjectController> controller = largeQuotationsProject()->controller;
    if (!controller || !controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const VKTResultType quotations = VKTResultTypeWithEntityType(6);
    qsizetype listed = 0;
    // Opens one manager, closes it again and returns the milliseconds until its first rows were
    // painted.
    const auto open = [&] {
        QElapsedTimer timer;
        timer.start();
        auto manager = std::make_unique<VKTEntityBrowserWindowController>();
        manager->setResultType(quotations);
        manager->setProject(controller->project());
        manager->setManagedObjectContext(controller->managedObjectContext());
        manager->setProjectController(controller);
        manager->showWindow(nullptr);
        while (!manager->entitiesArea() || manager->entitiesArea()->isLoadingEntities())
            QCoreApplication::processEvents();
        manager->entitiesArea()->tableView()->viewport()->repaint();
        // Read before the window is hidden and destroyed, so closing isn't part of the figure.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        listed = manager->entitiesArea()->entities().size();
        manager->window()->hide();
        manager.reset();
        // Lets events left over from closing run now instead of within the next opening's time.
        QCoreApplication::processEvents();
        return ms;
    };
    // Timed outside the loop, so it is reported on its own and doesn't raise the mean of the
    // repeat openings.
    const double first = open();
    // A bare fetch of the list in its order: in the project's context, whose objects the
    // openings made (the limit of a repeat opening), and in a fresh context of the same store,
    // which makes every object again as the first opening does (the limit of that one).
    const auto bareFetch = [&](const std::shared_ptr<Platform::ManagedObjectContext> &context,
                               double *ms) {
        Platform::FetchRequest request;
        request.entityName = VKTQuotation::entityName();
        VKTFetchedResultsController bare(request, context);
        bare.setSortDescriptors(VKTEntityGroupings::defaultSortDescriptorsForResultType(quotations)
                                    .value_or(QList<Platform::SortDescriptor>()));
        // Started after the controller has its request and sort order, so only the fetch is
        // counted. The time is added to the caller's sum, and only when the fetch succeeds.
        QElapsedTimer timer;
        timer.start();
        Platform::Error error;
        if (!bare.performFetchWithError(&error)) {
            state.SkipWithError(qPrintable(error.debugDescription()));
            return false;
        }
        *ms += double(timer.nsecsElapsed()) / 1e6;
        return true;
    };
    double limit = 0;
    double coldLimit = 0;
    double opened = 0;
    for (auto _ : state) {
        const double last = open();
        // The library expects seconds: an opening of 600 ms is passed as 0.6. With manual time,
        // the bare fetches below don't count towards the result.
        state.SetIterationTime(last / 1e3);
        state.PauseTiming();
        // The failed fetch has already called SkipWithError(), which the library requires before a
        // loop may be left early.
        if (!bareFetch(controller->managedObjectContext(), &limit))
            break;
        {
            // Made anew in each round and released at the end of the block, so no round finds
            // objects that an earlier one fetched.
            const std::shared_ptr<VKTManagedObjectContext> fresh = VKTManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
            fresh->setPersistentStoreCoordinator(
                controller->storeManager()->persistentStoreCoordinator());
            if (!bareFetch(fresh, &coldLimit))
                break;
        }
        opened += last;
        state.ResumeTiming();
    }
    // At least 1, so the divisions below hold even if no round was completed.
    const double rounds = std::max(1.0, double(state.iterations()));
    state.counters["listed"] = double(listed);
    state.counters["first_open_ms"] = first;
    state.counters["limit_ms"] = limit / rounds;
    // Both are sums over the same rounds, so no mean is needed: three openings of 600 ms against
    // three fetches of 400 ms give 1800 / 1200 = 1.5.
    state.counters["ratio"] = limit > 0 ? opened / limit : 0.0;
    state.counters["cold_limit_ms"] = coldLimit / rounds;
    // The first opening is a single time, so it is set against the mean cold fetch: 900 ms against
    // a sum of 1800 ms over three rounds gives 900 / 600 = 1.5.
    state.counters["first_ratio"] = coldLimit > 0 ? first / (coldLimit / rounds) : 0.0;
    state.counters["goal_ms"] = 1000.0;
}
BENCHMARK(BM_QuotationManagerOpens)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application, so the directory outlives it and is removed last, with the
    // settings and caches written there.
    QTemporaryDir home(QDir::tempPath() + u"/navigators-ui-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    // Must be set before the QApplication is constructed, which is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The projects go while the application object still exists; left to their statics, they would
    // be destroyed after it.
    projects().clear();
    quotationsProject().reset();
    largeQuotationsProject().reset();
    return 0;
}
