// A project store of realistic size: 1,000 documents with a layer each, 100,000 quotations with
// 61-byte locator records, 5,000 codes and 200,000 code-quotation links. Measured: filling and
// saving, then closing, re-opening and fetching every quotation and link with their ends; and the
// per-context maps built from a cold context over such a store; first saves of new documents and
// quotations with extended validations; and coding 10,000 quotations in a child context.

#include "BenchProjectContents.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "ModelKit/Validation/VKTQuotationLocatorMap.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Positions/VKTCodeUnitTextLocator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Opens or creates the SQLite store at path and returns a private-queue context on top of it, or
// nullptr when the store can't be added. The coordinator comes back through the reference, newly
// made on each call even when opening fails, so a caller can drop both handles and call again to
// get a second stack over the same file.
std::shared_ptr<VKTManagedObjectContext>
openProject(const QString &path, std::shared_ptr<Platform::PersistentStoreCoordinator> &coordinator)
{
    coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
        VKTProjectModel::currentManagedObjectModel());
    Platform::Error error;
    if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, path, {}, &error))
        return nullptr;
    auto context = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    context->setPersistentStoreCoordinator(coordinator);
    return context;
}

void BM_ProjectStoreFillSaveReopenFetch(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Project.sqlite"_s);
        std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
        auto context = openProject(path, coordinator);
        if (!context) {
            state.SkipWithError("store did not open");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        bool saved = false;
        // The context has a queue of its own, so all work on it and its objects goes through
        // performAndWait. The call blocks, which is why the lambda may capture locals by reference
        // and write saved and the counters directly.
        context->performAndWait([&] {
            fillBenchProject(context.get());
            state.counters["fill_s"] = double(timer.nsecsElapsed()) / 1e9;
            timer.restart();
            saved = context->save();
            state.counters["save_s"] = double(timer.nsecsElapsed()) / 1e9;
        });
        if (!saved) {
            state.SkipWithError("save failed");
            return;
        }
        // Drops the filling context and its coordinator before opening again, so the fetch below
        // runs through a new stack instead of finding the objects just inserted.
        context.reset();
        coordinator.reset();

        // Restarted before openProject, so reopen_fetch_s covers adding the store as well as both
        // fetches and the walk over the links.
        timer.restart();
        context = openProject(path, coordinator);
        // Counts the quotations plus the links whose target is set: 100,000 and 200,000 give
        // 300,000 for a complete store. It stays 0 when either fetch fails, so the objects counter
        // also shows whether the timing means anything.
        qsizetype fetched = 0;
        context->performAndWait([&] {
            const auto quotations = context->fetch(Platform::FetchRequest(u"Quotation"_s));
            const auto links = context->fetch(Platform::FetchRequest(u"TagQuotationLink"_s));
            if (quotations && links) {
                // Asking each link for its target puts following the relationship into the
                // measured time, not just the fetch of the link rows.
                for (Platform::ManagedObject *object : *links)
                    fetched += static_cast<VKTTagQuotationLink *>(object)->target() ? 1 : 0;
                fetched += quotations->size();
            }
        });
        state.counters["reopen_fetch_s"] = double(timer.nsecsElapsed()) / 1e9;
        state.counters["objects"] = double(fetched);
    }
}

// One iteration is enough because the results are the counters, which are assigned and not summed.
// The benchmark's own time also spans the fill, so read the counters for single steps.
BENCHMARK(BM_ProjectStoreFillSaveReopenFetch)->Iterations(1)->Unit(benchmark::kSecond);

// A first save of N new documents, each with a layer of Q new quotations when Q is not 0, extended
// validations on: every document's and every quotation's number is validated, so the cost must
// grow linearly (the numbers are counted once per save). Only the save is timed.
void timeFirstSave(benchmark::State &state, int documents, int quotationsPerDocument)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
        auto context = openProject(folder.filePath(u"Project.sqlite"_s), coordinator);
        if (!context) {
            state.SkipWithError("store did not open");
            return;
        }
        bool saved = false;
        context->performAndWait([&] {
            // The switch is set per context and has to be on before save(), or the run would time
            // a save without the number validation.
            VKTModel::setUseExtendedValidations(context.get(), true);
            const QByteArray locator(61, '\x01');
            // Runs on across documents, so no two quotations share a number: with 20 per document,
            // the second document gets 21 to 40.
            quint64 quotationNumber = 0;
            for (int d = 0; d < documents; ++d) {
                VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
                document->setNumberValue(quint64(d + 1));
                if (quotationsPerDocument == 0) {
                    // Documents alone are named, as their own benchmark has always done.
                    document->setName(u"Document %1"_s.arg(d + 1));
                    // Skips the layer and quotations, so a document-only run validates nothing but
                    // documents.
                    continue;
                }
                VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context.get());
                layer->setDocument(document);
                for (int q = 0; q < quotationsPerDocument; ++q) {
                    VKTQuotation *quotation
                        = VKTQuotation::insertInManagedObjectContext(context.get());
                    quotation->setNumberValue(++quotationNumber);
                    quotation->setLocator(locator);
                    quotation->setLayer(layer);
                }
            }
            // Started only after every object exists, so building the graph stays out of the
            // result. The value reaches the report through SetIterationTime, which counts only for
            // benchmarks registered with UseManualTime.
            QElapsedTimer timer;
            timer.start();
            saved = context->save();
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
            if (quotationsPerDocument > 0)
                state.counters["quotations"] = double(quotationNumber);
        });
        // Needs no return, since nothing follows it in the loop body.
        if (!saved)
            state.SkipWithError("save failed");
    }
}

void BM_FirstSaveOfNewDocumentsWithExtendedValidations(benchmark::State &state)
{
    // Zero quotations per document selects the branch that inserts named documents without layers.
    timeFirstSave(state, int(state.range(0)), 0);
}
// The sizes double, so linear cost shows as a time that about doubles from row to row; a fourfold
// step would mean quadratic growth.
BENCHMARK(BM_FirstSaveOfNewDocumentsWithExtendedValidations)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The maps of a cold context over a stored project: 1,000 documents of 100 quotations (code-unit
// locators, a third of them overlapping their neighbour), one more document with a layer of 2,000
// quotations, 5,000 codes and 200,000 code-quotation links. Measured, each from a freshly opened
// store: the code-quotation link map, the locator map of the 2,000-quotation layer, and the
// co-occurrence map of all quotations.
void BM_QuotationMapsFromAColdContext(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Project.sqlite"_s);
        std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
        auto context = openProject(path, coordinator);
        if (!context) {
            state.SkipWithError("store did not open");
            return;
        }
        bool saved = false;
        context->performAndWait([&] {
            QList<VKTTag *> tags;
            for (int i = 0; i < 5000; ++i) {
                VKTTag *tag = VKTTag::insertInManagedObjectContext(context.get());
                tag->setName(u"Code %1"_s.arg(i));
                tags.append(tag);
            }
            // Shared by all calls of fillLayer, so quotation numbers are unique over the whole
            // project. It also drives the choice of codes below.
            int quotationNumber = 0;
            // Adds one document with one layer of the given number of quotations, and two code
            // links for each quotation when link is true. It must run inside this block, on the
            // context's queue.
            const auto fillLayer = [&](int documentNumber, int quotations, bool link) {
                VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
                document->setNumberValue(quint64(documentNumber));
                VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context.get());
                layer->setDocument(document);
                for (int q = 0; q < quotations; ++q) {
                    VKTQuotation *quotation
                        = VKTQuotation::insertInManagedObjectContext(context.get());
                    quotation->setNumberValue(quint64(++quotationNumber));
                    // Quotations start 100 units apart, so a length of 150 reaches into the next
                    // one and 80 does not. For q = 0, 1, 2 the ranges are 0-150, 100-180 and
                    // 200-280: only the first two overlap. A layer of 100 holds 33 such pairs,
                    // because q = 99 is long but has no successor.
                    const qint64 length = q % 3 == 0 ? 150 : 80;
                    const auto locator
                        = VKTCodeUnitTextLocator::locatorWithCodeUnitRange({ q * 100, length });
                    quotation->setLocatorObject(locator.get());
                    quotation->setLayer(layer);
                    for (int l = 0; link && l < 2; ++l) {
                        VKTTagQuotationLink *coding
                            = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
                        // Spreads the links evenly over the 5,000 codes. Quotation 1 gets codes 7
                        // and 20; the two indexes are 13 apart modulo 5,000, so a quotation is
                        // never linked to the same code twice. Over 100,000 quotations each code
                        // ends up with 40 links.
                        coding->setSource(tags.at((quotationNumber * 7 + l * 13) % tags.size()));
                        coding->setTarget(quotation);
                    }
                }
            };
            for (int d = 0; d < 1000; ++d)
                fillLayer(d + 1, 100, true);
            // The number 1001 is how the locator measurement finds this document again, so the two
            // places must change together. Its quotations carry no links, which keeps the link
            // total at 200,000.
            fillLayer(1001, 2000, false);
            saved = context->save();
        });
        if (!saved) {
            state.SkipWithError("save failed");
            return;
        }
        // Replaces the captured context and coordinator with newly opened ones. Object pointers
        // obtained before a call must not be used after it; each measurement below fetches what it
        // needs again.
        const auto cold = [&] {
            context.reset();
            coordinator.reset();
            context = openProject(path, coordinator);
        };
        QElapsedTimer timer;

        cold();
        qsizetype pairs = 0;
        context->performAndWait([&] {
            // This first measurement has to call start(), because restart() on a QElapsedTimer
            // that was never started is undefined. Starting inside the block also leaves the
            // opening of the store out of the time.
            timer.start();
            const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, context.get());
            state.counters["link_map_s"] = double(timer.nsecsElapsed()) / 1e9;
            // Counting the pairs comes after the counter is set, so it adds nothing to link_map_s.
            for (const auto &targets : map->linksBySource())
                pairs += targets.size();
        });
        state.counters["link_pairs"] = double(pairs);

        cold();
        qsizetype locators = 0;
        context->performAndWait([&] {
            Platform::FetchRequest request(u"Document"_s);
            request.predicate = Platform::Predicate::equal(u"number"_s, qint64(1001));
            const auto documents = context->fetch(request);
            // The return leaves only the lambda, so a missing document or layer shows up as
            // layer_locators = 0 with no locator_map_s.
            if (!documents || documents->isEmpty())
                return;
            auto *document = static_cast<VKTDocument *>(documents->first());
            const QList<VKTLayer *> layers = document->layers();
            if (layers.isEmpty())
                return;
            // The document and its layer are already looked up here, so the time covers building
            // the map alone.
            timer.restart();
            const auto map = VKTQuotationLocatorMap::quotationLocatorMapForLayer(layers.first());
            state.counters["locator_map_s"] = double(timer.nsecsElapsed()) / 1e9;
            // The 2,000 start positions all differ, so the layer holds 2,000 distinct locators.
            locators = map->quotationsByLocator().size();
        });
        state.counters["layer_locators"] = double(locators);

        cold();
        qsizetype cooccurring = 0;
        context->performAndWait([&] {
            timer.restart();
            const auto map
                = VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(context.get());
            state.counters["cooccurrence_map_s"] = double(timer.nsecsElapsed()) / 1e9;
            // The 1 taken off leaves out the quotation's own entry in its set. Each pair is then
            // seen from both ends, hence the halving below: two quotations that co-occur only with
            // each other add 1 + 1, reported as one pair.
            for (const Platform::ObjectID &id : map->quotationIDs())
                cooccurring += qsizetype(map->cooccurringIDs(id).size()) - 1;
        });
        state.counters["cooccurring_pairs"] = double(cooccurring / 2);
    }
}

BENCHMARK(BM_QuotationMapsFromAColdContext)->Iterations(1)->Unit(benchmark::kSecond);

// The same with 20 quotations per document: the full size is 5,000 documents and 100,000
// quotations.
void BM_FirstSaveOfNewDocumentsAndQuotationsWithExtendedValidations(benchmark::State &state)
{
    timeFirstSave(state, int(state.range(0)), 20);
}
// With 20 quotations per document the rows save 25,000, 50,000 and 100,000 quotations.
BENCHMARK(BM_FirstSaveOfNewDocumentsAndQuotationsWithExtendedValidations)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Coding in a child context over the stored project of the first benchmark (1,000 documents,
// 100,000 quotations with 61-byte locators, 5,000 codes, 200,000 code-quotation links), extended
// validations on: a new code is linked to 10,000 quotations in a child of the main context, the
// child is saved into the main context and the main context into the store. Each step is timed.
void BM_CodeQuotationsInAChildContext(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Project.sqlite"_s);
        std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
        auto main = openProject(path, coordinator);
        if (!main) {
            state.SkipWithError("store did not open");
            return;
        }
        bool saved = false;
        main->performAndWait([&] {
            fillBenchProject(main.get());
            saved = main->save();
        });
        if (!saved) {
            state.SkipWithError("fill failed");
            return;
        }
        // The fill is saved and closed first, so the coding starts from a main context that holds
        // none of the filled objects.
        main.reset();
        coordinator.reset();
        main = openProject(path, coordinator);
        // The reopened main context is a new object, so the switch is set on it here and on the
        // child separately below. Both saves then run with extended validations.
        main->performAndWait([&] { VKTModel::setUseExtendedValidations(main.get(), true); });
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        // The child gets a parent in place of a coordinator, so its save hands the changes to main
        // and writes nothing to the store itself.
        child->setParentContext(main);

        QElapsedTimer timer;
        bool childSaved = false;
        child->performAndWait([&] {
            VKTModel::setUseExtendedValidations(child.get(), true);
            timer.start();
            Platform::FetchRequest request(u"Quotation"_s);
            // No sort order is given, so which 10,000 quotations come back isn't fixed; only their
            // number matters here.
            request.fetchLimit = 10000;
            const auto quotations = child->fetch(request);
            // Leaves childSaved false, so a failed fetch is reported below as a failed child save.
            if (!quotations)
                return;
            // The code, the links and the fetched quotations all belong to the child, as both ends
            // of a relationship must live in one context.
            VKTTag *code = VKTTag::insertInManagedObjectContext(child.get());
            code->setName(u"New code"_s);
            for (Platform::ManagedObject *quotation : *quotations) {
                VKTTagQuotationLink *link
                    = VKTTagQuotationLink::insertInManagedObjectContext(child.get());
                link->setSource(code);
                link->setTarget(static_cast<VKTQuotation *>(quotation));
            }
            // Covers the fetch, the new code and all the links, but not the save, which is timed
            // on its own.
            state.counters["code_in_child_s"] = double(timer.nsecsElapsed()) / 1e9;
            state.counters["codings"] = double(quotations->size());
            timer.restart();
            childSaved = child->save();
            state.counters["child_save_s"] = double(timer.nsecsElapsed()) / 1e9;
        });
        if (!childSaved) {
            state.SkipWithError("child save failed");
            return;
        }
        bool mainSaved = false;
        // Has to follow the child's save, which is what brings the new code and links into main;
        // this save then writes them to the store.
        main->performAndWait([&] {
            timer.restart();
            mainSaved = main->save();
            state.counters["main_save_s"] = double(timer.nsecsElapsed()) / 1e9;
        });
        if (!mainSaved)
            state.SkipWithError("main save failed");
    }
}

BENCHMARK(BM_CodeQuotationsInAChildContext)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
