// The project migration steps at research scale, each beside its floor measured in the same run:
// - the text-content migration of a project of 200 QHTML1 documents of 20 pages (800 paragraphs,
//   now and then a list, bold words and a table) and 2,000 QHTML1 memos and comments, against
//   converting the same texts with the converter alone (the same options, 11 for documents and
//   31 for memos and comments): goal ratio at most 1.4; the peak memory before and after the
//   run is printed (each item is converted in its own scope);
// - the rebuild of the text lookup tables of the contents variant's 1,000 documents (all taken
//   away first) against VKTNativeTextLoader building them from the same files alone: goal
//   ratio at most 1.2. What the limit leaves out and the stored form asks is measured apart:
//   archiving each table and storing it as its medium's item; the limit is measured once more
//   after the rebuild.

#include "BenchContentsProject.h"
#include "BenchProjectStores.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "Migration/VKTConvertToQHTML2MigrationAction.h"
#include "Migration/VKTLookupTableMigrationActions.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/Text/Normalization.h"
#include "TextView/VKTNativeTextLoader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

using namespace Qt::StringLiterals;

double migrationBenchSeconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The processor time of the calling thread so far, in seconds: beside the elapsed time, what a
// run computed apart from its waits (the synced writes of the stored contents, a loaded machine).
double migrationBenchThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The peak resident memory of the process so far, in MB (VmHWM).
double migrationBenchPeakMB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

std::shared_ptr<Platform::ManagedObjectContext>
migrationBenchUnowned(Platform::ManagedObjectContext *c)
{
    return std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(), c);
}

// A QHTML1 interview of \a paragraphs paragraphs as older versions stored it.
QString migrationBenchDocument(int seed, int paragraphs)
{
    static const char *const words[] = { "interview", "said", "we",   "often",   "trust", "the",
                                         "team",      "when", "work", "changes", "café",  "naïve" };
    QRandomGenerator random { quint32(seed) };
    QString html = u"<html><head><meta charset=\"utf-8\"><style></style></head><body id=\"0\">"_s;
    for (int p = 0; p < paragraphs; ++p) {
        const int kind = random.bounded(40);
        QString text;
        for (int w = 0; w < 40; ++w) {
            if (w)
                text += u' ';
            text += QString::fromUtf8(words[random.bounded(12)]);
        }
        if (kind == 0)
            html += u"<ul><li>"_s + text.left(60) + u"</li><li>"_s + text.mid(60) + u"</li></ul>"_s;
        else if (kind == 1)
            html += u"<table><tr><td>"_s + text.left(40) + u"</td><td>"_s + text.mid(40)
                + u"</td></tr></table>"_s;
        else
            html += u"<p>"_s + text.left(30) + u"<b>"_s + text.mid(30, 20) + u"</b>"_s
                + text.mid(50) + u"</p>"_s;
    }
    return html + u"</body></html>"_s;
}

void BM_Migration_TextContentsAgainstConverter(benchmark::State &state)
{
    constexpr int documents = 200;
    constexpr int memos = 1000;
    constexpr int comments = 1000;
    for (auto _ : state) {
        BenchProjectStores stores;
        if (!stores.open()) {
            state.SkipWithError("stores");
            return;
        }
        Platform::ManagedObjectContext *project = stores.project.get();
        Platform::ManagedObjectContext *library = stores.library.get();
        auto *record = VKTProject::insertInManagedObjectContext(project);
        record->setName(u"Research"_s);
        QList<QString> documentTexts;
        QList<QString> noteTexts;
        VKTDocument *first = nullptr;
        for (int d = 0; d < documents; ++d) {
            const QString text = migrationBenchDocument(d, 800);
            documentTexts.append(text);
            auto *document = VKTDocument::insertInManagedObjectContext(project);
            document->setNumberValue(quint64(d + 1));
            document->setName(u"Interview %1"_s.arg(d + 1));
            document->setRendererType(VKTRendererTypeText);
            document->setProject(record);
            auto *medium = VKTMedium::insertInManagedObjectContext(project);
            medium->setContentHandle(VKTContentHandle::contentHandleWithData(
                text.toUtf8(), QString(), u"public.html"_s, library));
            document->setMedium(medium);
            auto *layer = VKTLayer::insertInManagedObjectContext(project);
            layer->setDocument(document);
            first = first ? first : document;
        }
        for (int m = 0; m < memos + comments; ++m) {
            const QString text = u"<html><body><p>Note %1 about the <b>team</b> and its "
                                 "work</p><p>second line</p></body></html>"_s.arg(m);
            noteTexts.append(text);
            VKTContentHandle *handle = VKTContentHandle::contentHandleWithData(
                text.toUtf8(), QString(), u"public.html"_s, library);
            if (m < memos) {
                auto *memo = VKTMemo::insertInManagedObjectContext(project);
                memo->setProject(record);
                memo->setName(u"Memo %1"_s.arg(m));
                memo->setContentHandle(handle);
            } else {
                auto *comment = VKTComment::insertInManagedObjectContext(project);
                comment->setDocument(first);
                comment->setContentHandle(handle);
            }
        }
        project->processPendingChanges();
        library->processPendingChanges();

        // The floor: the converter alone over the same texts.
        QElapsedTimer timer;
        timer.start();
        const double converterStart = migrationBenchThreadSeconds();
        for (const QString &text : std::as_const(documentTexts)) {
            bool valid = false;
            bool equal = false;
            benchmark::DoNotOptimize(VKTQHTML2Converter().QHTML2StringFromQHTML1String(
                Platform::normalizedString(text, Platform::NormalizationForm::C), &valid, &equal,
                11, nullptr));
        }
        for (const QString &text : std::as_const(noteTexts)) {
            bool valid = false;
            bool equal = false;
            benchmark::DoNotOptimize(VKTQHTML2Converter().QHTML2StringFromQHTML1String(
                Platform::normalizedString(text, Platform::NormalizationForm::C), &valid, &equal,
                31, nullptr));
        }
        const double converterSeconds = migrationBenchSeconds(timer);
        const double converterCPUSeconds = migrationBenchThreadSeconds() - converterStart;

        VKTActionContext context;
        context.setProjectContext(migrationBenchUnowned(project));
        context.setLibraryContext(migrationBenchUnowned(library));
        VKTProgressMonitor monitor;
        VKTActionResultPtr result;
        const double peakBefore = migrationBenchPeakMB();
        timer.restart();
        const double migrationStart = migrationBenchThreadSeconds();
        monitor.performBlock([&] {
            result = context.performAction(std::make_shared<VKTConvertToQHTML2MigrationAction>());
        });
        const double migrationSeconds = migrationBenchSeconds(timer);
        const double migrationCPUSeconds = migrationBenchThreadSeconds() - migrationStart;
        const double peakAfter = migrationBenchPeakMB();
        if (!result || !result->isSuccess()) {
            state.SkipWithError(result ? qPrintable(result->description()) : "no result");
            return;
        }
        state.counters["migration_s"] = migrationSeconds;
        state.counters["limit_s"] = converterSeconds;
        state.counters["ratio"] = converterSeconds > 0 ? migrationSeconds / converterSeconds : 0;
        state.counters["peak_growth_MB"] = peakAfter - peakBefore;
        state.counters["migration_cpu_s"] = migrationCPUSeconds;
        state.counters["limit_cpu_s"] = converterCPUSeconds;
        state.counters["ratio_cpu"]
            = converterCPUSeconds > 0 ? migrationCPUSeconds / converterCPUSeconds : 0;
        std::printf("text-content migration: %.2f s, converter alone %.2f s, ratio %.2f (goal "
                    "<= 1.4); processor time %.2f s against %.2f s, ratio %.2f; peak memory "
                    "%.0f MB before, %.0f MB after\n",
                    migrationSeconds, converterSeconds,
                    converterSeconds > 0 ? migrationSeconds / converterSeconds : 0,
                    migrationCPUSeconds, converterCPUSeconds,
                    converterCPUSeconds > 0 ? migrationCPUSeconds / converterCPUSeconds : 0,
                    peakBefore, peakAfter);
    }
}
BENCHMARK(BM_Migration_TextContentsAgainstConverter)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Migration_TextTableRebuildAgainstLoader(benchmark::State &state)
{
    for (auto _ : state) {
        BenchProjectStores stores;
        if (!stores.open()) {
            state.SkipWithError("stores");
            return;
        }
        Platform::ManagedObjectContext *project = stores.project.get();
        fillBenchContentsProject(project, stores.library.get(), 4);
        // The tables go: the rebuild makes every one of them.
        QList<QString> files;
        const auto fetched
            = project->fetch(Platform::FetchRequest(VKTDocument::entityName()), nullptr);
        for (Platform::ManagedObject *object :
             fetched.value_or(QList<Platform::ManagedObject *>())) {
            auto *document = dynamic_cast<VKTDocument *>(object);
            if (!document || document->rendererType() != VKTRendererTypeText)
                continue;
            files.append(
                document->medium()->contentHandle()->mainContent()->currentURL().toLocalFile());
            for (VKTMediumMetadatum *metadatum : document->medium()->metadata())
                project->deleteObject(metadatum);
        }
        project->processPendingChanges();

        // The limit: the loader alone, each file read and its table made. Apart from it, what
        // the stored form asks beyond the table: each table archived as the rebuild archives it
        // (when \a archiveNanoseconds is given). The seconds of the loads.
        const auto loadEach = [&files](qint64 *archiveNanoseconds) {
            QElapsedTimer timer;
            QElapsedTimer archiving;
            timer.start();
            for (const QString &file : std::as_const(files)) {
                VKTNativeTextLoader loader;
                loader.loadHTMLString(
                    QString::fromUtf8(Platform::FileSystem::readFile(file).value_or(QByteArray())));
                benchmark::DoNotOptimize(loader.lookupTable());
                if (!archiveNanoseconds)
                    continue;
                archiving.start();
                benchmark::DoNotOptimize(Platform::KeyedArchiver::archivedDataWithRootObject(
                    QVariant::fromValue(
                        std::static_pointer_cast<Platform::Coding>(loader.lookupTable())),
                    false));
                *archiveNanoseconds += archiving.nsecsElapsed();
            }
            return migrationBenchSeconds(timer)
                - (archiveNanoseconds ? double(*archiveNanoseconds) / 1e9 : 0);
        };
        qint64 archiveNanoseconds = 0;
        const double loaderSeconds = loadEach(&archiveNanoseconds);
        const double archiveSeconds = double(archiveNanoseconds) / 1e9;
        QElapsedTimer timer;

        VKTActionContext context;
        context.setProjectContext(migrationBenchUnowned(project));
        context.setLibraryContext(migrationBenchUnowned(stores.library.get()));
        VKTProgressMonitor monitor;
        VKTActionResultPtr result;
        timer.start();
        monitor.performBlock([&] {
            result = context.performAction(std::make_shared<VKTCreateTextLUTMigrationAction>());
        });
        const double rebuildSeconds = migrationBenchSeconds(timer);
        if (!result || !result->isSuccess()) {
            state.SkipWithError(result ? qPrintable(result->description()) : "no result");
            return;
        }
        // The rest of the stored form, alone: each archived table stored again as the medium's
        // item (a content file written and synced, the item replaced), as the rebuild stores it.
        struct StoredTable
        {
            VKTMedium *medium;
            VKTProject *project;
            QByteArray data;
        };
        QList<StoredTable> stored;
        for (Platform::ManagedObject *object :
             fetched.value_or(QList<Platform::ManagedObject *>())) {
            auto *document = dynamic_cast<VKTDocument *>(object);
            if (!document || document->rendererType() != VKTRendererTypeText)
                continue;
            stored.append({ document->medium(), document->project(),
                            document->medium()
                                ->dataOfMetadatumWithName(VKTMediumMetadatumNameTextLookupTable)
                                .value_or(QByteArray()) });
        }
        timer.restart();
        monitor.performBlock([&] {
            for (const StoredTable &table : std::as_const(stored)) {
                context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
                    table.data, table.medium, VKTMediumMetadatumNameTextLookupTable,
                    table.project));
            }
        });
        const double storeSeconds = migrationBenchSeconds(timer);
        // The limit once more, after the rebuild: the same loads in a process that has run
        // longer (a second pass has taken up to 1.6 times the first on this machine).
        const double loaderAfterSeconds = loadEach(nullptr);
        const double withStoring = loaderSeconds + archiveSeconds + storeSeconds;
        state.counters["rebuild_s"] = rebuildSeconds;
        state.counters["limit_s"] = loaderSeconds;
        state.counters["ratio"] = loaderSeconds > 0 ? rebuildSeconds / loaderSeconds : 0;
        state.counters["archive_s"] = archiveSeconds;
        state.counters["store_s"] = storeSeconds;
        state.counters["ratio_with_storing"] = withStoring > 0 ? rebuildSeconds / withStoring : 0;
        state.counters["limit_after_s"] = loaderAfterSeconds;
        std::printf("text-table rebuild of %lld documents: %.2f s, loader alone %.2f s, ratio "
                    "%.2f (goal <= 1.2); the stored form alone: archiving %.2f s, storing "
                    "%.2f s, ratio to the loader with both %.2f; the loader again after the "
                    "rebuild %.2f s\n",
                    qlonglong(files.size()), rebuildSeconds, loaderSeconds,
                    loaderSeconds > 0 ? rebuildSeconds / loaderSeconds : 0, archiveSeconds,
                    storeSeconds, withStoring > 0 ? rebuildSeconds / withStoring : 0,
                    loaderAfterSeconds);
    }
}
BENCHMARK(BM_Migration_TextTableRebuildAgainstLoader)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // The stores' main queue needs the application object; preferences, caches and the copies
    // of the run stay in a folder of its own.
    QTemporaryDir home(QDir::tempPath() + u"/migration-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
