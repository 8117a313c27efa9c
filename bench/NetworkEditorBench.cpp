// The network editor's build from the store at research scale (BenchScaleProject.h), offscreen:
// one network of 2,000 nodes (1,000 codes, 800 of their quotations, 100 documents, 50 document
// groups, 50 memos) made through VKTCreateNetworkNodesAction.
//
// - BM_NetworkEditor_BuildFromStore: reloadNodes of a new builder and reloadNetworkView of a new
//   view controller (goal < 150 ms), beside plain SQLite reading the same node rows and the rows
//   of the links between their entities on a copy of the store (counter "ratio", goal <= 8).
//   The links are those of every kind the network shows as edges (codes with quotations and
//   codes, quotations with quotations, memos with quotations, codes and memos). The first build
//   reads the network from the store ("first_ms"), the others find its objects read
//   ("warm_ms"). The limit leaves out what the build must read beyond those rows: the rows of the
//   entities the nodes show (their names and colours) and, for the ties of documents and
//   document groups to the codes of their codings, the documents' layers, quotations and codings
//   (about 10,000 quotations and 20,000 codings here). Plain SQLite reading those too is
//   "raw_full_ms", and the build against it "ratio_full".
// - BM_NetworkEditor_ReloadReusingViews: the same two calls again over an unchanged store, every
//   node view model and view reused (goal < 50 ms).
// - BM_NetworkEditor_DragRelease: the real editor shown in a window; a node moved as a drag moves
//   it, then its release: the report the view controller sends at a release, through
//   VKTChangeNetworkNodesAction, the observation's reload, a redraw of the canvas and the
//   project saved to its store (goal < 200 ms), beside plain SQLite updating the node's row on
//   a copy of the store and committing it (counter "ratio").

#include "BenchHome.h"
#include "BenchRawStore.h"
#include "BenchScaleProject.h"

#include "Actions/VKTActionResult.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "EditingActions/VKTCreateNetworkNodesAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTEntityGroupNode.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "NetworkEditorUI/VKTNetworkEditorArea.h"
#include "NetworkEditorUI/VKTNetworkEditorAreaNodes.h"
#include "NetworkEditorUI/VKTNetworkEditorUI.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"
#include "NetworksUI/VKTNetworkCanvasView.h"
#include "NetworksUI/VKTNetworkContainerView.h"
#include "NetworksUI/VKTNetworkViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"
#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSet>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The project opened once, with its network saved and a copy of the store for the limit.
struct NetworkProject
{
    std::shared_ptr<VKTProjectController> controller;
    VKTNetwork *network = nullptr;
    QString copy;
};

// Made on first use, closed before the scale project goes.
std::unique_ptr<NetworkProject> &sharedNetworkProject()
{
    static std::unique_ptr<NetworkProject> shared;
    return shared;
}

NetworkProject *networkProject(benchmark::State &state)
{
    std::unique_ptr<NetworkProject> &shared = sharedNetworkProject();
    if (shared)
        return shared.get();
    auto made = std::make_unique<NetworkProject>();
    // Not headless: the program's editors are made for a windowed project controller.
    if (!ScaleProject::shared().made) {
        state.SkipWithError("the project could not be made");
        return nullptr;
    }
    made->controller = ScaleProject::shared().open(VKTProjectControllerOptionSkipPassword);
    if (!made->controller) {
        state.SkipWithError("the project did not open");
        return nullptr;
    }
    const auto context = made->controller->managedObjectContext();
    VKTProject *project = made->controller->project();
    QList<VKTEntity *> entities;
    QSet<VKTQuotation *> quotations;
    QList<VKTDocument *> documents;
    int codes = 0;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName())) {
        auto *code = dynamic_cast<VKTTag *>(object);
        if (!code || codes == 1000)
            continue;
        ++codes;
        entities.append(code);
        for (VKTTagQuotationLink *link : code->linksToQuotations()) {
            auto *quotation = link ? dynamic_cast<VKTQuotation *>(link->targetEntity()) : nullptr;
            if (quotation && quotations.size() < 800 && !quotations.contains(quotation)) {
                quotations.insert(quotation);
                entities.append(quotation);
            }
        }
    }
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTDocument::entityName()))
        if (auto *document = dynamic_cast<VKTDocument *>(object);
            document && documents.size() < 100)
            documents.append(document);
    for (VKTDocument *document : std::as_const(documents))
        entities.append(document);
    for (int i = 0; i < 50; ++i) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(u"Documents %1"_s.arg(i));
        group->setProject(project);
        group->setItemEntityTypeValue(VKTEntityTypeDocument);
        group->setIncludedDocuments({ documents.value(2 * i), documents.value(2 * i + 1) });
        entities.append(group);
        auto *memo = VKTMemo::insertInManagedObjectContext(context.get());
        memo->setName(u"Memo %1"_s.arg(i));
        memo->setProject(project);
        entities.append(memo);
    }
    made->network = VKTNetwork::insertInManagedObjectContext(context.get());
    made->network->setName(u"Research map"_s);
    made->network->setProject(project);
    const auto action = std::make_shared<VKTCreateNetworkNodesAction>(made->network, entities,
                                                                      QPointF(2000, 2000));
    const VKTActionResultPtr result = VKTActions::performAction(made->controller, action);
    Platform::Error error;
    // Saved through to the project's store, which the limit copies.
    if (!result || !result->isSuccess() || !context->save(&error)
        || !made->controller->save(&error)) {
        state.SkipWithError("the network could not be made");
        return nullptr;
    }
    // The save refreshes the project's backups in the background, holding the store while it
    // copies it: the builds measure the build alone.
    made->controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    ScaleProject &scale = ScaleProject::shared();
    made->copy = scale.scratch + u"/network-editor.sqlite"_s;
    QFile::remove(made->copy);
    if (!BenchRawStore::copyFileSynced(scale.persistentStorePath(), made->copy)) {
        state.SkipWithError("the store could not be copied");
        return nullptr;
    }
    shared = std::move(made);
    return shared.get();
}

// Runs \a statements in one transaction on \a db, reading every column of every row; the time of
// the reads (-1 when one does not compile), the rows read in \a rows.
qint64 rawReads(sqlite3 *db, const QStringList &statements, qint64 *rows)
{
    std::vector<sqlite3_stmt *> prepared;
    for (const QString &sql : statements) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr)
            != SQLITE_OK) {
            for (sqlite3_stmt *made : prepared)
                sqlite3_finalize(made);
            return -1;
        }
        prepared.push_back(statement);
    }
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    qint64 read = 0;
    qint64 sum = 0;
    for (sqlite3_stmt *statement : prepared) {
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++read;
            for (int c = 0; c < columns; ++c)
                sum += sqlite3_column_int64(statement, c);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const qint64 elapsed = timer.nsecsElapsed();
    benchmark::DoNotOptimize(sum);
    for (sqlite3_stmt *statement : prepared)
        sqlite3_finalize(statement);
    if (rows)
        *rows = read;
    return elapsed;
}

// The node rows of the network and the rows of the links between the entities they show, read
// with plain SQLite from the copy (one transaction, prepared statements); the time of the reads.
// With \a full, also the rows of the entities the nodes show and the documents' layers,
// quotations and codings.
qint64 rawNodesAndLinks(const QString &path, qint64 *rows, bool full = false)
{
    sqlite3 *db = BenchRawStore::openRaw(path);
    if (!db)
        return -1;
    struct NodeTable
    {
        QString node;
        QString entity;
    };
    const NodeTable nodeTables[] = {
        { VKTTagNode::entityName(), VKTTag::entityName() },
        { VKTQuotationNode::entityName(), VKTQuotation::entityName() },
        { VKTDocumentNode::entityName(), VKTDocument::entityName() },
        { VKTEntityGroupNode::entityName(), VKTEntityGroup::entityName() },
        { VKTMemoNode::entityName(), VKTMemo::entityName() },
    };
    struct LinkTable
    {
        QString link;
        QString sourceNodes;
        QString targetNodes;
    };
    const LinkTable links[] = {
        { VKTTagQuotationLink::entityName(), VKTTagNode::entityName(),
          VKTQuotationNode::entityName() },
        { VKTTagTagLink::entityName(), VKTTagNode::entityName(), VKTTagNode::entityName() },
        { VKTQuotationQuotationLink::entityName(), VKTQuotationNode::entityName(),
          VKTQuotationNode::entityName() },
        { VKTMemoQuotationLink::entityName(), VKTMemoNode::entityName(),
          VKTQuotationNode::entityName() },
        { VKTMemoTagLink::entityName(), VKTMemoNode::entityName(), VKTTagNode::entityName() },
        { VKTMemoMemoLink::entityName(), VKTMemoNode::entityName(), VKTMemoNode::entityName() },
    };
    const auto table = [db](const QString &entity) { return BenchRawStore::rawTable(db, entity); };
    QStringList statements;
    for (const NodeTable &nodes : nodeTables)
        statements << u"SELECT * FROM \"%1\""_s.arg(table(nodes.node).name);
    for (const LinkTable &link : links)
        statements << u"SELECT l.* FROM \"%1\" l WHERE l.r_source IN (SELECT r_representedEntity "
                      "FROM \"%2\") AND l.r_target IN (SELECT r_representedEntity FROM \"%3\")"_s
                          .arg(table(link.link).name, table(link.sourceNodes).name,
                               table(link.targetNodes).name);
    if (full) {
        for (const NodeTable &nodes : nodeTables) {
            const BenchRawStore::RawTable entity = table(nodes.entity);
            statements << u"SELECT e.* FROM \"%1\" e WHERE e.\"%2\" IN (SELECT "
                          "r_representedEntity FROM \"%3\")"_s.arg(entity.name, entity.key,
                                                                   table(nodes.node).name);
        }
        const BenchRawStore::RawTable layer = table(VKTLayer::entityName());
        const BenchRawStore::RawTable quotation = table(VKTQuotation::entityName());
        const QString layers
            = u"SELECT \"%1\" FROM \"%2\" WHERE r_document IN (SELECT "
              "r_representedEntity FROM \"%3\")"_s.arg(layer.key, layer.name,
                                                       table(VKTDocumentNode::entityName()).name);
        const QString quotations = u"SELECT \"%1\" FROM \"%2\" WHERE r_layer IN (%3)"_s.arg(
            quotation.key, quotation.name, layers);
        statements << u"SELECT * FROM \"%1\" WHERE \"%2\" IN (%3)"_s.arg(layer.name, layer.key,
                                                                         layers)
                   << u"SELECT * FROM \"%1\" WHERE \"%2\" IN (%3)"_s.arg(quotation.name,
                                                                         quotation.key, quotations)
                   << u"SELECT * FROM \"%1\" WHERE r_target IN (%2)"_s.arg(
                          table(VKTTagQuotationLink::entityName()).name, quotations);
    }
    const qint64 elapsed = rawReads(db, statements, rows);
    sqlite3_close(db);
    return elapsed;
}

// What the editor holds to show the network: the builder, the view model and the view controller.
struct Editor
{
    explicit Editor(NetworkProject &project)
    {
        filters.setManagedObjectContext(project.controller->managedObjectContext().get());
        controller.setNetworkViewModel(model);
        nodes = std::make_unique<VKTNetworkEditorAreaNodes>(
            project.controller->managedObjectContext().get(), model, &filters, project.network,
            project.controller);
    }
    void reload()
    {
        QElapsedTimer timer;
        timer.start();
        nodes->reloadNodes();
        builderNanoseconds += timer.nsecsElapsed();
        controller.reloadNetworkView();
    }

    qint64 builderNanoseconds = 0;

    std::shared_ptr<VKTNKNetworkViewModel> model = std::make_shared<VKTNKNetworkViewModel>();
    VKTConcreteEntityFilterEditorArea filters;
    VKTNetworkViewController controller { QSizeF(1400, 900) };
    std::unique_ptr<VKTNetworkEditorAreaNodes> nodes;
};

void BM_NetworkEditor_BuildFromStore(benchmark::State &state)
{
    NetworkProject *project = networkProject(state);
    if (!project)
        return;
    double built = 0;
    double first = -1;
    double warm = 0;
    double builder = 0;
    double raw = 0;
    double rawFull = 0;
    qint64 rows = 0;
    qint64 fullRows = 0;
    qint64 nodes = 0;
    qint64 edges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>(*project);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        editor->reload();
        built += double(timer.nsecsElapsed());
        state.PauseTiming();
        if (first < 0)
            first = double(timer.nsecsElapsed());
        else
            warm += double(timer.nsecsElapsed());
        builder += double(editor->builderNanoseconds);
        nodes = qint64(editor->model->nodeViewModelCount());
        edges = qint64(editor->model->edgeViewModels().size());
        const qint64 limit = rawNodesAndLinks(project->copy, &rows);
        if (limit < 0 || rows < nodes) {
            state.SkipWithError("the raw read failed");
            return;
        }
        raw += double(limit);
        const qint64 fullLimit = rawNodesAndLinks(project->copy, &fullRows, true);
        if (fullLimit < 0 || fullRows <= rows) {
            state.SkipWithError("the full raw read failed");
            return;
        }
        rawFull += double(fullLimit);
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["build_ms"] = built / double(state.iterations()) / 1e6;
    // The first build reads the network's rows from the store; the later ones find the objects
    // in the context.
    state.counters["first_ms"] = first / 1e6;
    state.counters["warm_ms"]
        = state.iterations() > 1 ? warm / double(state.iterations() - 1) / 1e6 : 0;
    // Of the build: the builder's share (the rest is the view controller's).
    state.counters["builder_ms"] = builder / double(state.iterations()) / 1e6;
    state.counters["raw_ms"] = raw / double(state.iterations()) / 1e6;
    state.counters["ratio"] = raw > 0 ? built / raw : 0;
    state.counters["nodes"] = double(nodes);
    state.counters["edges"] = double(edges);
    state.counters["raw_rows"] = double(rows);
    state.counters["raw_full_ms"] = rawFull / double(state.iterations()) / 1e6;
    state.counters["ratio_full"] = rawFull > 0 ? built / rawFull : 0;
    state.counters["raw_full_rows"] = double(fullRows);
    state.counters["goal_ms"] = 150;
    state.counters["ratio_goal"] = 8;
}
BENCHMARK(BM_NetworkEditor_BuildFromStore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NetworkEditor_ReloadReusingViews(benchmark::State &state)
{
    NetworkProject *project = networkProject(state);
    if (!project)
        return;
    Editor editor(*project);
    editor.reload();
    editor.builderNanoseconds = 0;
    for (auto _ : state)
        editor.reload();
    state.counters["builder_ms"]
        = double(editor.builderNanoseconds) / double(state.iterations()) / 1e6;
    state.counters["nodes"] = double(editor.model->nodeViewModelCount());
    state.counters["edges"] = double(editor.model->edgeViewModels().size());
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_NetworkEditor_ReloadReusingViews)->Unit(benchmark::kMillisecond);

// Plain SQLite moving one node row on the copy: the update and its commit (the store's pragmas).
qint64 rawNodeMove(const QString &path, qint64 key, qint64 x)
{
    sqlite3 *db = BenchRawStore::openRaw(path);
    if (!db)
        return -1;
    const BenchRawStore::RawTable table = BenchRawStore::rawTable(db, VKTTagNode::entityName());
    const QString column = BenchRawStore::rawColumnNamed(table, u"frameX"_s);
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = (u"UPDATE \"%1\" SET \"%2\" = ? WHERE \"%3\" = ?"_s)
                               .arg(table.name, column, table.key)
                               .toUtf8();
    if (column.isEmpty()
        || sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_bind_int64(statement, 1, x);
    sqlite3_bind_int64(statement, 2, key);
    const bool done = sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const qint64 elapsed = timer.nsecsElapsed();
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return done ? elapsed : -1;
}

// The node row's frame as the store file holds it (-1 when it cannot be read).
qint64 storedFrameX(const QString &path, qint64 key)
{
    sqlite3 *db = BenchRawStore::openRaw(path);
    if (!db)
        return -1;
    const BenchRawStore::RawTable table = BenchRawStore::rawTable(db, VKTTagNode::entityName());
    const QByteArray sql
        = (u"SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?"_s)
              .arg(BenchRawStore::rawColumnNamed(table, u"frameX"_s), table.name, table.key)
              .toUtf8();
    sqlite3_stmt *statement = nullptr;
    qint64 x = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, key);
        if (sqlite3_step(statement) == SQLITE_ROW)
            x = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return x;
}

void BM_NetworkEditor_DragRelease(benchmark::State &state)
{
    NetworkProject *project = networkProject(state);
    if (!project)
        return;
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(project->controller.get());
    const VKTEditorAreas::NetworkEditorMaker *maker = VKTEditorAreas::networkEditorMaker();
    if (!windowed || !maker) {
        state.SkipWithError("no windowed project controller or network editor");
        return;
    }
    auto *editor = qobject_cast<VKTNetworkEditorArea *>((*maker)(project->network, windowed));
    if (!editor) {
        state.SkipWithError("the editor was not made");
        return;
    }
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 1400, 900));
    window.setContentView(host);
    window.resize(1400, 900);
    host->setArea(editor);
    window.setNextResponder(windowed);
    window.show();
    const auto pumpUntil = [](const std::function<bool()> &condition) {
        QDeadlineTimer deadline(60000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    };
    if (!pumpUntil([&] { return editor->networkViewModel()->nodeViewModelCount() >= 2000; })) {
        state.SkipWithError("the editor did not show the network");
        return;
    }
    // A code node: the one the limit's row belongs to.
    VKTTagNode *node = nullptr;
    for (VKTNode *candidate : project->network->allNodes())
        if ((node = dynamic_cast<VKTTagNode *>(candidate)))
            break;
    const auto model = node ? editor->nodesModel()->nodeViewModelForNode(node) : nullptr;
    const qint64 key = node ? node->objectID().key() : 0;
    if (!model || key <= 0) {
        state.SkipWithError("no code node to move");
        return;
    }
    VKTNetworkCanvasView *canvas = editor->networkContainerView()->networkCanvasView();
    // The file the project's context saves into (the working copy of the store).
    const QList<Platform::PersistentStore *> stores = project->controller->managedObjectContext()
                                                          ->persistentStoreCoordinator()
                                                          ->persistentStores();
    const QString storePath = stores.isEmpty() ? QString() : stores.first()->path();
    double performed = 0, observed = 0, released = 0, saved = 0, raw = 0;
    int step = 0;
    Platform::Error error;
    for (auto _ : state) {
        state.PauseTiming();
        ++step;
        const double dx = step % 2 ? 24 : -24;
        QRectF frame = model->layoutAttributes()->frame();
        frame.translate(dx, 0);
        model->layoutAttributes()->setFrame(frame);
        model->layoutAttributes()->setPositionedManually(true);
        const qint64 expected = qint64(std::trunc(frame.x()));
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        editor->nodeLayoutAttributesDidChangeForUUIDs(editor->networkViewController(),
                                                      { model->UUID() });
        performed += double(timer.nsecsElapsed());
        QCoreApplication::processEvents();
        observed += double(timer.nsecsElapsed());
        canvas->repaint();
        released += double(timer.nsecsElapsed());
        timer.restart();
        const bool stored = project->controller->autosave(&error);
        saved += double(timer.nsecsElapsed());

        state.PauseTiming();
        if (!stored || node->frameXValue() != expected
            || storedFrameX(storePath, key) != expected) {
            state.SkipWithError("the move was not stored");
            return;
        }
        const qint64 limit = rawNodeMove(project->copy, key, expected);
        if (limit < 0) {
            state.SkipWithError("the raw update failed");
            return;
        }
        raw += double(limit);
        state.ResumeTiming();
    }
    host->setArea(nullptr);
    delete editor;
    window.close();
    QCoreApplication::processEvents();
    const double n = double(state.iterations());
    state.counters["release_ms"] = (released + saved) / n / 1e6;
    // Its parts: the action's run, the events after it (the observation's reload), the redraw and
    // the save of what the action left unsaved.
    state.counters["action_ms"] = performed / n / 1e6;
    state.counters["events_ms"] = (observed - performed) / n / 1e6;
    state.counters["redraw_ms"] = (released - observed) / n / 1e6;
    state.counters["save_ms"] = saved / n / 1e6;
    state.counters["raw_ms"] = raw / n / 1e6;
    state.counters["ratio"] = raw > 0 ? (released + saved) / raw : 0;
    state.counters["goal_ms"] = 200;
}
BENCHMARK(BM_NetworkEditor_DragRelease)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    useThrowawayHome(u"network-editor-bench"_s);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    // The editor is made for a windowed project controller, as the program makes them.
    VKTWindowedProjectController::install();
    VKTNetworkEditorUI::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (const auto &project = sharedNetworkProject(); project && project->controller)
        ScaleProject::shared().close(project->controller);
    sharedNetworkProject().reset();
    ScaleProject::instance().reset();
    return 0;
}
