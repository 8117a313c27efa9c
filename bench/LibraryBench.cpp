// The store check that runs before every project opening, on a project of the size of
// ModelStoreBench's (1,000 documents with a layer each, 100,000 quotations with 61-byte locator
// records, 5,000 codes, 200,000 code-quotation links): read-only open with its quick check, the
// full integrity check and the project-object test. The integrity check alone is timed too.

#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

// Fills the started manager's project and saves it; false when the save fails.
bool fillProject(VKTRestorableStoreManager &manager)
{
    auto context = manager.managedObjectContext();
    context->performAndWait([&] {
        context->insertNewObject(QStringLiteral("Project"));
        QList<VKTTag *> codes;
        for (int i = 0; i < 5000; ++i) {
            codes += VKTTag::insertInManagedObjectContext(context.get());
            codes.last()->setName(QStringLiteral("Code %1").arg(i));
        }
        const QByteArray locator(61, '\x01');
        quint64 number = 0;
        for (int d = 0; d < 1000; ++d) {
            auto *document = VKTDocument::insertInManagedObjectContext(context.get());
            document->setNumberValue(quint64(d + 1));
            auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
            layer->setDocument(document);
            for (int q = 0; q < 100; ++q) {
                auto *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
                quotation->setNumberValue(++number);
                quotation->setLocator(locator);
                quotation->setLayer(layer);
                for (int l = 0; l < 2; ++l) {
                    auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
                    link->setSource(codes.at(int((number * 7 + l * 13) % codes.size())));
                    link->setTarget(quotation);
                }
            }
        }
    });
    return manager.save();
}

void BM_ProjectStoreCheck(benchmark::State &state)
{
    QTemporaryDir folder;
    const QUrl dataURL = QUrl::fromLocalFile(folder.path() + QStringLiteral("/Data/"));
    QDir().mkpath(folder.path() + QStringLiteral("/Data/Projects"));
    auto manager = VKTRestorableStoreManager::storeManagerForProjectWithUUID(
        QUuid::createUuid(), dataURL, VKTRestorableStoreManagerOptionBackgroundQueue);
    if (!manager->startup() || !fillProject(*manager) || !manager->shutdown()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    double checkSeconds = 0;
    double integritySeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Platform::Error error;
        if (!manager->checkStoreAtURL(manager->persistentStoreURL(), &error)) {
            state.SkipWithError("the check failed");
            return;
        }
        checkSeconds += double(timer.nsecsElapsed()) / 1e9;

        Platform::SQLiteStoreOptions options;
        options.readOnly = true;
        auto store
            = Platform::SQLiteStore::open(manager->persistentStoreURL().toLocalFile(),
                                          VKTProjectModel::currentManagedObjectModel(), options);
        timer.restart();
        const bool intact = store && store->checkIntegrity();
        integritySeconds += double(timer.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(intact);
    }
    state.counters["check_s"]
        = benchmark::Counter(checkSeconds, benchmark::Counter::kAvgIterations);
    state.counters["integrity_check_s"]
        = benchmark::Counter(integritySeconds, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ProjectStoreCheck)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
