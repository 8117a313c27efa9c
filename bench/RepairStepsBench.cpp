// How three project repair steps of the migration grow with the project (part of MigrationBench):
// the unique names of codes, memos and groups, the set of UUIDs of every stored object and the
// numbers of documents and quotations must each come from one fetch and a hash map, so that twice
// the documents take about twice the time. Each step runs on a project of 1,000 and one of 2,000
// documents built alike (per document 20 quotations, 5 codes, a memo; every name given twice,
// every tenth UUID repeated and every twentieth missing, every tenth number repeated), each time
// in a fresh context over the saved store, as the migration runs it (faulting included, saving
// left out: the steps never save). "<step>_1000_ms" and "<step>_2000_ms" are the best of three
// runs; "<step>_scaling" their quotient; "ratio" the largest quotient (goal: at most 2.3).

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
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Gives \a object the UUID its place \a index calls for: every tenth one that of the object
// before it, every twentieth none.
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

// The best of three runs of \a step in fresh contexts over \a stores, in milliseconds; negative
// when a run did not store anything (the fixture gives each step work to do).
double bestRun(const BenchProjectStores &stores, const Step &step)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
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
        if (!result || !result->isSuccess())
            return -1;
        best = std::min(best, ms);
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
            const double at1000 = bestRun(small, step);
            const double at2000 = bestRun(large, step);
            if (at1000 <= 0 || at2000 <= 0) {
                state.SkipWithError("a step found nothing to repair");
                return;
            }
            const std::string name = step.name;
            state.counters[name + "_1000_ms"] = at1000;
            state.counters[name + "_2000_ms"] = at2000;
            state.counters[name + "_scaling"] = at2000 / at1000;
            worst = std::max(worst, at2000 / at1000);
        }
    }
    state.counters["ratio"] = worst;
}

} // namespace

BENCHMARK(BM_RepairStepsScaling)->Iterations(1)->Unit(benchmark::kSecond);
