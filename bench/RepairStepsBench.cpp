// How three project repair steps of the migration grow with the project (part of MigrationBench):
// the unique names of codes, memos and groups, the set of UUIDs of every stored object and the
// numbers of documents and quotations must each come from one fetch and a hash map, so that twice
// the documents take about twice the time. Each step runs on a project of 1,000 and one of 2,000
// documents built alike (per document 20 quotations, 5 codes, a memo; every name given twice,
// every twentieth UUID repeated and every twentieth missing, every tenth number repeated), each
// time in a fresh context over the saved store, as the migration runs it (faulting included, saving
// left out: the steps never save). "<step>_1000_ms" and "<step>_2000_ms" are the best of seven
// runs; "<step>_scaling" their quotient; "ratio" the largest quotient (goal: at most 2.3).
// "<step>_1000_changed" and "<step>_2000_changed" count the objects each step changed: the larger
// project must give each step twice the repairs, else the benchmark fails.

#include "BenchProjectStores.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionResult.h"
#include "Common/VKTProgressMonitor.h"
#include "Migration/VKTAttributeRepairMigrationActions.h"
#include "Migration/VKTNameRepairMigrationActions.h"
#include "Migration/VKTOrderRepairMigrationActions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"

#include <QElapsedTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Gives \a object the UUID its place \a index calls for: every twentieth one, from the tenth on,
// that of the object before it, every twentieth from the twentieth on none.
void storeUUID(Platform::ManagedObject *object, qsizetype index, QByteArray &previous)
{
    QByteArray uuid = QUuid::createUuid().toRfc4122();
    if (index % 20 == 19)
        uuid.clear();
    else if (index % 10 == 9 && !previous.isEmpty())
        uuid = previous;
    object->setValue(u"uuidData"_s, uuid.isEmpty() ? QVariant() : QVariant(uuid));
    previous = uuid;
}

bool fill(BenchProjectStores &stores, int documents)
{
    VKTManagedObjectContext *context = stores.project.get();
    VKTProject *project = VKTProject::insertInManagedObjectContext(context);
    project->setName(u"Project"_s);
    qsizetype index = 0;
    QByteArray previous;
    for (int d = 0; d < documents; ++d) {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context);
        // Every tenth document repeats its predecessor's number.
        document->setNumberValue(quint64(d % 10 == 9 ? d : d + 1));
        document->setName(u"Document %1"_s.arg(d / 2));
        storeUUID(document, index++, previous);
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        for (int q = 0; q < 20; ++q) {
            VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setNumberValue(quint64(q % 10 == 9 ? q : q + 1));
            quotation->setName(u"Quotation %1"_s.arg(q / 2));
            quotation->setLayer(layer);
            storeUUID(quotation, index++, previous);
        }
        for (int t = 0; t < 5; ++t) {
            VKTTag *tag = VKTTag::insertInManagedObjectContext(context);
            tag->setName(u"Code %1"_s.arg((d * 5 + t) / 2));
            storeUUID(tag, index++, previous);
        }
        VKTMemo *memo = VKTMemo::insertInManagedObjectContext(context);
        memo->setName(u"Memo %1"_s.arg(d / 2));
        storeUUID(memo, index++, previous);
    }
    Platform::Error error;
    return context->save(&error);
}

struct Step
{
    const char *name;
    std::function<VKTActionPtr()> make;
};

struct StepRun
{
    double milliseconds = -1;
    qsizetype changed = 0;
};

// The best of seven runs of \a step in fresh contexts over \a stores, and the objects a run
// changed; negative milliseconds when a run stored nothing or the runs changed different numbers
// of objects.
StepRun bestRun(const BenchProjectStores &stores, const Step &step)
{
    StepRun best { std::numeric_limits<double>::max(), -1 };
    for (int run = 0; run < 7; ++run) {
        std::shared_ptr<VKTManagedObjectContext> context = benchFreshContext(stores);
        VKTActionContext actionContext;
        actionContext.setLibraryContext(stores.library);
        actionContext.setProjectContext(context);
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        QElapsedTimer timer;
        timer.start();
        monitor.performBlock([&] { result = step.make()->performWithContext(actionContext); });
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        context->processPendingChanges();
        const qsizetype changed = context->updatedObjects().size();
        if (!result || !result->isSuccess() || changed == 0
            || (best.changed >= 0 && changed != best.changed))
            return {};
        best.milliseconds = std::min(best.milliseconds, ms);
        best.changed = changed;
    }
    return best;
}

void BM_RepairStepsScaling(benchmark::State &state)
{
    const Step steps[] = {
        { "unique_names", [] { return std::make_shared<VKTUniqueNamesMigrationAction>(); } },
        { "uuids", [] { return std::make_shared<VKTFixInvalidUUIDsAction>(); } },
        { "numbers", [] { return std::make_shared<VKTUniqueNumbersMigrationAction>(); } },
    };
    BenchProjectStores small, large;
    if (!small.open() || !large.open() || !fill(small, 1000) || !fill(large, 2000)) {
        state.SkipWithError("the projects could not be made");
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        for (const Step &step : steps) {
            const StepRun at1000 = bestRun(small, step);
            const StepRun at2000 = bestRun(large, step);
            if (at1000.milliseconds <= 0 || at2000.milliseconds <= 0) {
                state.SkipWithError("a step found nothing to repair");
                return;
            }
            // Twice the documents, twice the repairs (within a hundredth: the patterns of
            // repeated and missing values need not end on a document's last object).
            if (std::abs(double(at2000.changed) - 2.0 * double(at1000.changed))
                > 0.01 * double(at2000.changed)) {
                state.SkipWithError("a step's repairs did not double with the documents");
                return;
            }
            const std::string name = step.name;
            state.counters[name + "_1000_ms"] = at1000.milliseconds;
            state.counters[name + "_2000_ms"] = at2000.milliseconds;
            state.counters[name + "_1000_changed"] = double(at1000.changed);
            state.counters[name + "_2000_changed"] = double(at2000.changed);
            state.counters[name + "_scaling"] = at2000.milliseconds / at1000.milliseconds;
            worst = std::max(worst, at2000.milliseconds / at1000.milliseconds);
        }
    }
    state.counters["ratio"] = worst;
}

} // namespace

BENCHMARK(BM_RepairStepsScaling)->Iterations(1)->Unit(benchmark::kSecond);
