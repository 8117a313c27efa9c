// The rule editor with large menus, offscreen: 20 rules whose second level lists 5,000 codes (one
// shared criteria list, as an entity list serves every rule). Measured: a layout pass after
// reloadRules(), what every finished count computation causes, beside its 16 ms frame
// ("limit_ms"); and one pop-up's menu from the click to shown, its items brought in step with the
// 5,000 criteria on the way, beside 100 ms. On the research-scale project, the query editor area
// with AND(coded with A, coded with B, in a document of group G): another code chosen in the second
// rule until every row's count shows ("ms", beside 100 ms), beside the engine alone computing a
// fresh term of the same shape ("ratio", beside 1.5); and one coding through the pipeline while
// the editor is open: the editor's main-thread share ("ms", beside 30 ms) beside fetching and
// sorting the codes ("ratio", beside 4). The query tool opened on a project just opened until its
// default query's count and quotations show ("ms", beside 500 ms), beside the same engine and
// store work without widgets on the project opened afresh ("floor_ms", "ratio").

#include "ActionsUI/NSResponder+VKTActions.h"
#include "BenchScaleProject.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EntityLists/VKTEntitiesFetchPredicate.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Project/VKTUndoManager.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTTag+VKTQueries.h"
#include "QueryEditorsUI/VKTQueryEditorArea.h"
#include "QueryEditorsUI/VKTRuleEditor.h"
#include "QueryEditorsUI/VKTRuleEditorDelegate.h"
#include "QueryEditorsUI/VKTRulePopUpButton.h"
#include "QueryEditorsUI/VKTRuleView.h"
#include "QueryWindowsUI/VKTQueryToolWindowController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class QueryEditorsBenchDelegate : public VKTRuleEditorDelegate
{
public:
    QVariant resultCountOfRule(VKTRuleEditor &, const VKTRulePtr &) override { return 42; }
};

struct QueryEditorsBenchEditor
{
    Platform::Window window;
    VKTRuleEditor *editor = nullptr;
    QueryEditorsBenchDelegate delegate;
    VKTRuleList rules;

    QueryEditorsBenchEditor()
    {
        window.resize(700, 600);
        auto *content = new Platform::View(Platform::Rect(0, 0, 700, 600));
        window.setContentView(content);
        editor = new VKTRuleEditor(Platform::Rect(0, 0, 700, 600));
        content->addSubview(editor);
        editor->setDelegate(&delegate);
        VKTRuleCriterionList codes;
        for (int i = 0; i < 5000; ++i) {
            auto code
                = VKTRuleCriterion::criterionWithTitle(u"Code %1"_s.arg(i, 4, 10, QChar(u'0')));
            codes.append(code);
        }
        auto coded = VKTRuleCriterion::criterionWithTitle(u"Is coded with"_s, codes);
        auto quotations = VKTRuleCriterion::criterionWithTitle(u"Quotations"_s, { coded });
        quotations->setShowAsOption(false);
        for (int i = 0; i < 20; ++i) {
            auto rule = std::make_shared<VKTRule>();
            rule->setCriteria({ quotations });
            rule->setSelectedCriteria({ quotations, coded, codes.at(i * 97) });
            rules.append(rule);
        }
        editor->setRules(rules);
        window.makeKeyAndOrderFront();
        settle();
    }
    ~QueryEditorsBenchEditor() { editor->setDelegate(nullptr); }

    void settle()
    {
        QElapsedTimer bound;
        bound.start();
        while (editor->updateViewInvocation()->isPending() && bound.elapsed() < 5000)
            QCoreApplication::processEvents();
    }
};

void BM_RuleEditor_PassWithLargeMenus(benchmark::State &state)
{
    QueryEditorsBenchEditor bench;
    for (auto _ : state) {
        bench.editor->reloadRules();
        bench.editor->updateViewInvocation()->invoke();
    }
    state.counters["rows"] = double(bench.editor->numberOfAllRules());
    state.counters["limit_ms"] = 16;
}
BENCHMARK(BM_RuleEditor_PassWithLargeMenus)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RuleEditor_OpenLargeMenu(benchmark::State &state)
{
    QueryEditorsBenchEditor bench;
    VKTRuleView *row = bench.editor->viewForRule(bench.rules.at(3));
    auto *holder = qobject_cast<Platform::ControlView *>(row->selectedCritionItems().at(1)->view());
    auto *popUp = qobject_cast<VKTRulePopUpButton *>(holder->control());
    Platform::Menu *menu = popUp->itemMenu();
    for (auto _ : state) {
        // Each round finds the menu out of step, as after a rebuild of the criteria.
        state.PauseTiming();
        popUp->setCriteria({}, -1);
        popUp->setCriteria(bench.rules.at(3)->selectedCriteria().at(1)->childCriteria(), 3 * 97);
        state.ResumeTiming();
        menu->popup(popUp->mapToGlobal(QPoint(0, 0)));
        QElapsedTimer bound;
        bound.start();
        while (!menu->isVisible() && bound.elapsed() < 5000)
            QCoreApplication::processEvents();
        state.PauseTiming();
        menu->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["items"] = double(menu->items().size());
    state.counters["limit_ms"] = 100;
}
BENCHMARK(BM_RuleEditor_OpenLargeMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

// --- The query editor area on the research-scale project ----------------------------------------

double queryEditorsMsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

VKTEphemeralQueryTermPointer queryEditorsCodedWith(VKTEntity *code)
{
    auto identity = VKTEphemeralQueryTerm::make();
    identity->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeTag));
    identity->setOperation(VKTComputationQueryOperationIdentity);
    identity->setEntity(code);
    auto coded = VKTEphemeralQueryTerm::make();
    coded->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeQuotation));
    coded->setOperation(VKTComputationQueryOperationHasLinkToTag);
    coded->setSubTerms({ identity });
    return coded;
}

// Quotations of the documents in \a group: 11(9(1(group))).
VKTEphemeralQueryTermPointer queryEditorsInDocumentsOf(VKTEntity *group)
{
    auto identity = VKTEphemeralQueryTerm::make();
    identity->setResultType(VKTEphemeralResultTypes::groupsOf(VKTEntityTypeDocument));
    identity->setOperation(VKTComputationQueryOperationIdentity);
    identity->setEntity(group);
    auto members = VKTEphemeralQueryTerm::make();
    members->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeDocument));
    members->setOperation(VKTComputationQueryOperationMemberOfGroup);
    members->setSubTerms({ identity });
    auto quotations = VKTEphemeralQueryTerm::make();
    quotations->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeQuotation));
    quotations->setOperation(VKTComputationQueryOperationMemberOfDocument);
    quotations->setSubTerms({ members });
    return quotations;
}

VKTEphemeralQueryTermPointer queryEditorsAll(const VKTEphemeralQueryTerms &terms)
{
    auto all = VKTEphemeralQueryTerm::make();
    all->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeQuotation));
    all->setOperation(VKTComputationQueryOperationSetIntersect);
    all->setSubTerms(terms);
    return all;
}

// A query editor area over \a context asking \a term, shown in a window of its own. The window
// goes first (declared last), then the area whose view it showed.
struct QueryEditorsShownArea
{
    std::unique_ptr<VKTQueryEditorArea> area = std::make_unique<VKTQueryEditorArea>();
    std::unique_ptr<Platform::Window> window = std::make_unique<Platform::Window>();

    QueryEditorsShownArea(Platform::ManagedObjectContext *context,
                          const VKTEphemeralQueryTermPointer &term)
    {
        window->resize(800, 300);
        area->setManagedObjectContext(context);
        area->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeQuotation));
        area->setAllowExtendedOperations(true);
        area->setQueryTerm(term);
        window->setContentView(area->view());
        window->makeKeyAndOrderFront();
    }

    void close()
    {
        window->closeWindow();
        window.reset();
        area.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Fetching the codes of \a context and sorting them by name alone, in milliseconds: what the
// code lists of an editor cost at least.
double queryEditorsFetchAndSortMs(Platform::ManagedObjectContext *context)
{
    QElapsedTimer timer;
    timer.start();
    QList<VKTTag *> fetched;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
        fetched.append(static_cast<VKTTag *>(object));
    std::stable_sort(fetched.begin(), fetched.end(), [](const VKTTag *a, const VKTTag *b) {
        return QString::compare(a->name(), b->name(), Qt::CaseInsensitive) < 0;
    });
    benchmark::DoNotOptimize(fetched.size());
    return queryEditorsMsSince(timer);
}

// Waits until an editor just shown has its counts in: the pass over the counts its lists' titles
// read, the titles made again with them, and the rows' pass after it. What follows its opening is
// not the change measured after.
void queryEditorsSettleOpened(Platform::ManagedObjectContext *context, VKTQueryEditorArea *area)
{
    VKTRuleEditor *editor = area->ruleEditor();
    const std::shared_ptr<VKTComputationQueryContext> queries
        = VKTComputationQueries::queryContext(context);
    QElapsedTimer bound;
    bound.start();
    while ((!queries->isValid() || area->hasQueuedTitles()
            || editor->updateViewInvocation()->isPending())
           && bound.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Choosing another code in the second rule until every row's count is shown (the finished
// computation and the pass after it), beside the engine alone computing a fresh term equal to
// the new query. Each round takes a code not chosen before, so neither side finds a result it
// computed earlier.
void BM_QueryEditor_RuleChangeToCount(benchmark::State &state)
{
    std::shared_ptr<VKTProjectController> controller = openScaleProject(state);
    if (!controller)
        return;
    Platform::ManagedObjectContext *context = controller->managedObjectContext().get();
    QList<VKTEntity *> codes;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
        codes.append(static_cast<VKTTag *>(object));
    if (codes.size() < 100) {
        state.SkipWithError("too few codes");
        return;
    }
    // One document group of 100 documents, for the third rule; removed again at the end.
    auto *group = VKTEntityGroup::insertInManagedObjectContext(context);
    group->setItemEntityTypeValue(VKTEntityTypeDocument);
    group->setName(u"Query editor benchmark documents"_s);
    const QList<Platform::ManagedObject *> documents
        = Platform::ObjectStoreConvenience::findAll(*context, VKTDocument::entityName());
    for (qsizetype d = 0; d < std::min<qsizetype>(100, documents.size()); ++d)
        group->includedDocumentsSet().add(static_cast<VKTDocument *>(documents[d]));
    context->processPendingChanges();
    QueryEditorsShownArea shown(
        context,
        queryEditorsAll({ queryEditorsCodedWith(codes[0]), queryEditorsCodedWith(codes[1]),
                          queryEditorsInDocumentsOf(group) }));
    VKTQueryEditorArea *area = shown.area.get();
    VKTRuleEditor *editor = area->ruleEditor();
    const auto countsShown = [&] {
        if (editor->updateViewInvocation()->isPending())
            return false;
        for (const VKTRulePtr &rule : editor->rules()) {
            if (!area->resultCountOfRule(*editor, rule).isValid())
                return false;
        }
        return true;
    };
    const auto waitFor = [](const std::function<bool()> &condition) {
        QElapsedTimer bound;
        bound.start();
        while (!condition() && bound.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    };
    queryEditorsSettleOpened(context, area);
    if (!waitFor(countsShown)) {
        state.SkipWithError("the counts never showed");
        return;
    }
    double editorMs = 0;
    double engineMs = 0;
    qsizetype round = 0;
    for (auto _ : state) {
        const VKTRulePtr rule = editor->rules().at(2);
        VKTRuleCriterionList path = rule->selectedCriteria();
        const VKTRuleCriterionPtr chosen
            = VKTQueryEditorArea::criterionForEntity(codes[2 + round], path.at(1)->childCriteria());
        if (!chosen) {
            state.SkipWithError("the code is not offered");
            return;
        }
        path[2] = chosen;
        QElapsedTimer timer;
        timer.start();
        rule->setSelectedCriteria(path);
        area->didChangeSelectedCriteriaOfRule(*editor, rule);
        waitFor(countsShown);
        editorMs += queryEditorsMsSince(timer);

        // The engine alone: the same shape over codes not asked before.
        VKTEphemeralQueryTermPointer fresh = queryEditorsAll(
            { queryEditorsCodedWith(codes[50 + round]),
              queryEditorsCodedWith(codes[2 + round + 60]), queryEditorsInDocumentsOf(group) });
        timer.restart();
        const VKTComputationQueryTermPointer computed
            = fresh->computationQueryTermForManagedObjectContext(context);
        waitFor([&] { return !computed->resultIDs().isNull(); });
        engineMs += queryEditorsMsSince(timer);
        ++round;
    }
    shown.close();
    context->deleteObject(group);
    context->processPendingChanges();
    ScaleProject::shared().close(controller);
    const double rounds = double(std::max<qsizetype>(round, 1));
    state.counters["ms"] = editorMs / rounds;
    state.counters["engine_ms"] = engineMs / rounds;
    state.counters["ratio"] = engineMs > 0 ? editorMs / engineMs : 0;
    state.counters["limit_ms"] = 100;
    state.counters["limit_ratio"] = 1.5;
}
BENCHMARK(BM_QueryEditor_RuleChangeToCount)->Unit(benchmark::kMillisecond)->Iterations(10);

// A code changed elsewhere (renamed, which makes the code lists stale as a coding does) while the
// editor is open: the editor's main-thread share (the context's change notice, the code criteria
// rebuilt reusing their objects, the pass) beside fetching and sorting the codes alone.
void BM_QueryEditor_CodeChangedElsewhere(benchmark::State &state)
{
    std::shared_ptr<VKTProjectController> controller = openScaleProject(state);
    if (!controller)
        return;
    Platform::ManagedObjectContext *context = controller->managedObjectContext().get();
    QList<VKTEntity *> codes;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
        codes.append(static_cast<VKTTag *>(object));
    if (codes.size() < 100) {
        state.SkipWithError("too few codes");
        return;
    }
    QueryEditorsShownArea shown(
        context,
        queryEditorsAll({ queryEditorsCodedWith(codes[0]), queryEditorsCodedWith(codes[1]) }));
    VKTRuleEditor *editor = shown.area->ruleEditor();
    queryEditorsSettleOpened(context, shown.area.get());
    const auto settled = [&] {
        QElapsedTimer bound;
        bound.start();
        while (editor->updateViewInvocation()->isPending() && bound.elapsed() < 30000)
            QCoreApplication::processEvents();
    };
    settled();
    auto *renamed = static_cast<VKTTag *>(codes[99]);
    const QString name = renamed->name();
    double editorMs = 0;
    double fetchMs = 0;
    qsizetype round = 0;
    for (auto _ : state) {
        renamed->setName(name + (round % 2 ? QString() : u" *"_s));
        QElapsedTimer timer;
        timer.start();
        context->processPendingChanges();
        settled();
        editorMs += queryEditorsMsSince(timer);

        fetchMs += queryEditorsFetchAndSortMs(context);
        ++round;
    }
    renamed->setName(name);
    context->processPendingChanges();
    shown.close();
    ScaleProject::shared().close(controller);
    const double rounds = double(std::max<qsizetype>(round, 1));
    state.counters["ms"] = editorMs / rounds;
    state.counters["fetch_ms"] = fetchMs / rounds;
    state.counters["ratio"] = fetchMs > 0 ? editorMs / fetchMs : 0;
    state.counters["limit_ms"] = 30;
    state.counters["limit_ratio"] = 4;
}
BENCHMARK(BM_QueryEditor_CodeChangedElsewhere)->Unit(benchmark::kMillisecond)->Iterations(10);

// One coding through the pipeline while the editor is open: the editor's main-thread share is
// the run until the editor's pass is done less the same run before the editor was made (each
// round codes a new pair and is undone), beside fetching and sorting the codes alone.
void BM_QueryEditor_CodingElsewhere(benchmark::State &state)
{
    std::shared_ptr<VKTProjectController> controller = openScaleProject(state);
    if (!controller)
        return;
    Platform::ManagedObjectContext *context = controller->managedObjectContext().get();
    // The built-in relations codings need, stored for the pipeline's run.
    if (VKTRelation::createDefaultRelationsForManagedObjectContext(context))
        context->save();
    // The codings are made as the project's first user.
    auto *user = static_cast<VKTUser *>(
        Platform::ObjectStoreConvenience::findFirst(*context, VKTUser::entityName()));
    QList<VKTTag *> codes;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
        codes.append(static_cast<VKTTag *>(object));
    QList<VKTQuotation *> quotations;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTQuotation::entityName()))
        quotations.append(static_cast<VKTQuotation *>(object));
    if (codes.size() < 100 || quotations.size() < 100) {
        state.SkipWithError("too few codes or quotations");
        return;
    }
    VKTRuleEditor *editor = nullptr;
    const auto settled = [&] {
        QElapsedTimer bound;
        bound.start();
        while (editor && editor->updateViewInvocation()->isPending() && bound.elapsed() < 30000)
            QCoreApplication::processEvents();
    };
    // A coding of a pair not coded yet, timed until the editor's pass ran, then undone; none
    // (negative) when the pair was coded already.
    qsizetype pair = 0;
    bool failed = false;
    const auto codeOnce = [&]() -> double {
        auto action = std::make_shared<VKTLinkTagsToQuotationsAction>(
            QList<VKTTag *> { codes[99 - pair % 50] },
            QList<VKTQuotation *> { quotations[(pair * 37) % quotations.size()] }, user);
        ++pair;
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        QElapsedTimer timer;
        timer.start();
        const VKTActionResultPtr result = VKTActions::performAction(controller, action);
        context->processPendingChanges();
        settled();
        const double ms = queryEditorsMsSince(timer);
        if (result->isUnchanged())
            return -1;
        if (!result->isSuccess()) {
            failed = true;
            return 0;
        }
        controller->undoManager()->undo();
        context->processPendingChanges();
        settled();
        return ms;
    };
    const auto codeFresh = [&] {
        double ms = -1;
        for (int tries = 0; ms < 0 && !failed && tries < 100; ++tries)
            ms = codeOnce();
        if (ms < 0)
            failed = true;
        return ms;
    };
    const int runs = int(state.max_iterations);
    double withoutMs = 0;
    for (int i = 0; i < runs && !failed; ++i)
        withoutMs += codeFresh();

    QueryEditorsShownArea shown(
        context,
        queryEditorsAll({ queryEditorsCodedWith(codes[0]), queryEditorsCodedWith(codes[1]) }));
    editor = shown.area->ruleEditor();
    queryEditorsSettleOpened(context, shown.area.get());

    double withMs = 0;
    double fetchMs = 0;
    qsizetype round = 0;
    for (auto _ : state) {
        if (failed)
            break;
        withMs += codeFresh();
        fetchMs += queryEditorsFetchAndSortMs(context);
        ++round;
    }
    if (failed)
        state.SkipWithError("no coding could be made");
    shown.close();
    ScaleProject::shared().close(controller);
    const double rounds = double(std::max<qsizetype>(round, 1));
    const double share = std::max(0.0, withMs / rounds - withoutMs / std::max(runs, 1));
    state.counters["ms"] = share;
    state.counters["run_ms"] = withMs / rounds;
    state.counters["run_without_editor_ms"] = withoutMs / std::max(runs, 1);
    state.counters["fetch_ms"] = fetchMs / rounds;
    state.counters["ratio"] = fetchMs > 0 ? share / (fetchMs / rounds) : 0;
    state.counters["limit_ms"] = 30;
    state.counters["limit_ratio"] = 4;
}
BENCHMARK(BM_QueryEditor_CodingElsewhere)->Unit(benchmark::kMillisecond)->Iterations(10);

// --- The query tool window -------------------------------------------------------------------

// The query tool opened on a project just opened (its query context valid, its objects fetched,
// nothing asked yet) until its default query's count and quotations show: the window and its
// areas built, the engine's pass over the query and over the counts in the titles of the codes
// its rules offer, their titles made again with them, the rows' pass after it, the list loaded.
// Beside it ("floor_ms"), on the project opened afresh as well, the same work without widgets: the
// engine computing the default query and those counts until valid, the codes fetched and put in
// their order, the quotations of the result fetched in the list's order (by name). Each round opens
// the project once for each side, so that neither finds what the other computed (an equal term is
// registered once: a second window, or the engine after the window, would only read the results).
void BM_QueryTool_Open(benchmark::State &state)
{
    const auto waitFor = [](const std::function<bool()> &condition) {
        QElapsedTimer bound;
        bound.start();
        while (!condition() && bound.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    };
    double toolMs = 0;
    double floorMs = 0;
    qsizetype round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<VKTProjectController> controller = openScaleProject(state);
        if (!controller)
            return;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        auto *tool = new VKTQueryToolWindowController;
        tool->setManagedObjectContext(controller->managedObjectContext());
        tool->setProjectController(controller);
        tool->showWindow(nullptr);
        VKTQueryEditorArea *area = tool->queryEditorArea();
        VKTRuleEditor *editor = area ? area->ruleEditor() : nullptr;
        const auto countShown = [&] {
            if (!editor || editor->updateViewInvocation()->isPending() || area->hasQueuedTitles()
                || editor->rules().isEmpty())
                return false;
            return area->resultCountOfRule(*editor, editor->rules().first()).isValid()
                && tool->entitiesArea() && !tool->entitiesArea()->isEmpty();
        };
        const bool shown = waitFor(countShown);
        const double ms = queryEditorsMsSince(timer);
        const bool asked = tool->queryTerm() != nullptr;
        state.PauseTiming();
        tool->close();
        delete tool;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScaleProject::shared().close(controller);
        if (!shown || !asked) {
            state.SkipWithError("the default query's count never showed");
            return;
        }

        // The floor, on the project opened again.
        controller = openScaleProject(state);
        if (!controller)
            return;
        Platform::ManagedObjectContext *context = controller->managedObjectContext().get();
        state.ResumeTiming();
        timer.restart();
        QList<VKTEntity *> codes;
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
            codes.append(static_cast<VKTTag *>(object));
        std::sort(codes.begin(), codes.end(),
                  [](const VKTEntity *a, const VKTEntity *b) { return a->compare(*b) < 0; });
        if (codes.isEmpty()) {
            state.SkipWithError("no codes");
            return;
        }
        VKTComputationQueryTerms counts;
        counts.reserve(codes.size());
        for (VKTEntity *code : std::as_const(codes))
            counts.append(VKTTagQueries::linkedWithQuotationsComputationQueryTerm(
                static_cast<VKTTag *>(code)));
        const VKTComputationQueryTermPointer computed
            = queryEditorsCodedWith(codes.first())
                  ->computationQueryTermForManagedObjectContext(context);
        const std::shared_ptr<VKTComputationQueryContext> queries
            = VKTComputationQueries::queryContext(context);
        const bool valid
            = waitFor([&] { return computed && computed->isValid() && queries->isValid(); });
        Platform::FetchRequest request;
        request.entityName = VKTQuotation::entityName();
        const VKTResultIDs ids = computed ? computed->resultIDs() : VKTResultIDs();
        request.predicate = VKTEntitiesFetchPredicate::fetchPredicate(
            {}, ids.isNull() ? QSet<Platform::ObjectID>() : ids.toSet(), {});
        // The list's own order.
        request.sortDescriptors = { Platform::SortDescriptor(
            VKTEntityAttributes::name(), true,
            Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive) };
        const std::optional<QList<Platform::ManagedObject *>> listed = context->fetch(request);
        const double floor = queryEditorsMsSince(timer);
        state.PauseTiming();
        ScaleProject::shared().close(controller);
        state.ResumeTiming();
        if (!valid || !listed || listed->isEmpty()) {
            state.SkipWithError("the engine gave no quotations");
            return;
        }
        if (round == 0) {
            state.counters["first_ms"] = ms;
            state.counters["first_floor_ms"] = floor;
        }
        toolMs += ms;
        floorMs += floor;
        ++round;
    }
    const double rounds = double(std::max<qsizetype>(round, 1));
    state.counters["ms"] = toolMs / rounds;
    state.counters["floor_ms"] = floorMs / rounds;
    state.counters["ratio"] = floorMs > 0 ? toolMs / floorMs : 0;
    state.counters["limit_ms"] = 500;
}
BENCHMARK(BM_QueryTool_Open)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/query-editors-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The shared project's stores go while the application still runs.
    ScaleProject::instance().reset();
    return 0;
}
