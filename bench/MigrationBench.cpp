// The project migration steps at research scale, each beside its floor measured in the same run:
// - the text-content migration of a project of 200 QHTML1 documents of 20 pages (800 paragraphs,
//   now and then a list, bold words and a table) and 2,000 QHTML1 memos and comments, against
//   converting the same texts with the converter alone (the same options, 11 for documents and
//   31 for memos and comments): goal ratio at most 1.4. Run with half the items and with all
//   of them: how far the peak memory rises over the memory in use when the run starts is
//   printed for each, and the difference per item between the two (flat: each item is
//   converted and stored in its own scope, so the rise does not grow with the item count);
// - the rebuild of the text lookup tables of the contents variant's 1,000 documents (all taken
//   away first, with their stored files) against VKTNativeTextLoader building them from the
//   same files alone: goal ratio at most 1.2. The limit is measured before the rebuild and
//   after it and its figure is the mean; every measured pass finds the files in memory. What
//   the limit leaves out and the stored form asks is measured apart: archiving each table and
//   storing it as its medium's item;
// - one project's search-table run in a library of many other projects' contents, beside one
//   fetch of every content of that library (what each run's look-ups cost before they went by
//   the names of the hashes stored).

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
#include "ModelKit/Model/VKTContentStorage.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/Text/Normalization.h"
#include "TextView/VKTNativeTextLoader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

#include <malloc.h>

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

// The processor time of the whole process so far, in seconds: what a run computed on all its
// threads (the text-table rebuild reads and loads its texts on a thread of its own).
double migrationBenchProcessSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A figure of /proc/self/status in MB: "VmHWM:" the peak resident memory so far, "VmRSS:" the
// resident memory now.
double migrationBenchStatusMB(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name(field);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double migrationBenchPeakMB()
{
    return migrationBenchStatusMB("VmHWM:");
}

// Sets the peak resident memory back to the memory in use now (so a run's peak is its own, not
// that of an earlier run or of making its project); the memory in use, in MB. What earlier runs
// freed goes back to the system first, so that a later run does not rise into it unseen.
double migrationBenchResetPeakMB()
{
    malloc_trim(0);
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return migrationBenchStatusMB("VmRSS:");
}

// The peak's rise over the memory in use at its start of the text-content migration run with
// all items and with half of them (each 0 until measured).
struct MigrationBenchPeakGrowth
{
    double half = 0;
    double all = 0;
    int halfItems = 0;
    int allItems = 0;
};

MigrationBenchPeakGrowth &migrationBenchPeakGrowth()
{
    static MigrationBenchPeakGrowth growth;
    return growth;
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

// Text document \a number of \a record (in its context), its medium holding \a text as QHTML1 in
// \a library, with one layer.
VKTDocument *migrationBenchTextDocument(VKTProject *record, int number, const QString &text,
                                        Platform::ManagedObjectContext *library)
{
    Platform::ManagedObjectContext *project = record->managedObjectContext();
    auto *document = VKTDocument::insertInManagedObjectContext(project);
    document->setNumberValue(quint64(number));
    document->setName(u"Interview %1"_s.arg(number));
    document->setRendererType(VKTRendererTypeText);
    document->setProject(record);
    auto *medium = VKTMedium::insertInManagedObjectContext(project);
    medium->setContentHandle(VKTContentHandle::contentHandleWithData(text.toUtf8(), QString(),
                                                                     u"public.html"_s, library));
    document->setMedium(medium);
    auto *layer = VKTLayer::insertInManagedObjectContext(project);
    layer->setDocument(document);
    return document;
}

void BM_Migration_TextContentsAgainstConverter(benchmark::State &state)
{
    // range(0): the share of the items, in percent.
    const int percent = int(state.range(0));
    const int documents = 200 * percent / 100;
    const int memos = 1000 * percent / 100;
    const int comments = 1000 * percent / 100;
    const int items = documents + memos + comments;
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
            VKTDocument *document = migrationBenchTextDocument(record, d + 1, text, library);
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
        const double inUseBefore = migrationBenchResetPeakMB();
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
        const double growth = peakAfter - inUseBefore;
        MigrationBenchPeakGrowth &growths = migrationBenchPeakGrowth();
        (percent == 100 ? growths.all : growths.half) = growth;
        (percent == 100 ? growths.allItems : growths.halfItems) = items;
        state.counters["items"] = items;
        state.counters["peak_growth_MB"] = growth;
        if (growths.halfItems && growths.allItems) {
            state.counters["peak_growth_per_item_kB"] = (growths.all - growths.half) * 1024.0
                / double(growths.allItems - growths.halfItems);
        }
        state.counters["migration_cpu_s"] = migrationCPUSeconds;
        state.counters["limit_cpu_s"] = converterCPUSeconds;
        state.counters["ratio_cpu"]
            = converterCPUSeconds > 0 ? migrationCPUSeconds / converterCPUSeconds : 0;
        std::printf("text-content migration of %d items: %.2f s, converter alone %.2f s, ratio "
                    "%.2f (goal <= 1.4); processor time %.2f s against %.2f s, ratio %.2f; "
                    "memory in use %.0f MB at the start, peak %.0f MB, growth %.1f MB\n",
                    items, migrationSeconds, converterSeconds,
                    converterSeconds > 0 ? migrationSeconds / converterSeconds : 0,
                    migrationCPUSeconds, converterCPUSeconds,
                    converterCPUSeconds > 0 ? migrationCPUSeconds / converterCPUSeconds : 0,
                    inUseBefore, peakAfter, growth);
        if (growths.halfItems && growths.allItems) {
            std::printf("text-content migration peak growth: %.1f MB with %d items, %.1f MB "
                        "with %d items, %.1f kB per item (flat: about 0)\n",
                        growths.half, growths.halfItems, growths.all, growths.allItems,
                        (growths.all - growths.half) * 1024.0
                            / double(growths.allItems - growths.halfItems));
        }
    }
}
BENCHMARK(BM_Migration_TextContentsAgainstConverter)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_Migration_TextTableRebuildAgainstLoader(benchmark::State &state)
{
    for (auto _ : state) {
        BenchProjectStores stores;
        if (!stores.open()) {
            state.SkipWithError("stores");
            return;
        }
        Platform::ManagedObjectContext *project = stores.project.get();
        Platform::ManagedObjectContext *library = stores.library.get();
        fillBenchContentsProject(project, library, 4);
        QList<QString> files;
        QList<VKTMedium *> media;
        VKTProject *owner = nullptr;
        const auto fetched
            = project->fetch(Platform::FetchRequest(VKTDocument::entityName()), nullptr);
        for (Platform::ManagedObject *object :
             fetched.value_or(QList<Platform::ManagedObject *>())) {
            auto *document = dynamic_cast<VKTDocument *>(object);
            if (!document || document->rendererType() != VKTRendererTypeText)
                continue;
            files.append(
                document->medium()->contentHandle()->mainContent()->currentURL().toLocalFile());
            media.append(document->medium());
            owner = document->project();
        }
        // The tables go, as in a project that never had them: the items, and the stored
        // contents they named with their files (a content left behind would be found again by
        // its hash, and the rebuild would store nothing). The files move to a folder of their
        // own rather than being deleted: the file system passes over the inodes of files
        // deleted in the last half minute when it makes new ones, which a real rebuild does
        // not meet.
        int takenAway = 0;
        const auto takeTablesAway = [&] {
            const QString aside = stores.folder.filePath(u"TakenAway%1"_s.arg(++takenAway));
            Platform::FileSystem::ensureDirectory(aside);
            for (VKTMedium *medium : std::as_const(media)) {
                for (VKTMediumMetadatum *metadatum : medium->metadata()) {
                    VKTContentHandle *handle = metadatum->contentHandle();
                    VKTContent *content = handle ? handle->mainContent() : nullptr;
                    if (content) {
                        const QString file = content->currentURL().toLocalFile();
                        Platform::FileSystem::moveItem(
                            file, QDir(aside).filePath(QFileInfo(file).fileName()));
                        library->deleteObject(content);
                    }
                    if (handle)
                        library->deleteObject(handle);
                    project->deleteObject(metadatum);
                }
            }
            project->processPendingChanges();
            library->processPendingChanges();
            // Saved, as a migration finds the project and the library it opens.
            if (!library->save() || !project->save())
                state.SkipWithError("save");
        };
        takeTablesAway();

        // The files as every measured pass finds them: in memory. The reader asks the system to
        // drop a file's pages once it has read it, so without this the first pass would read
        // the files from memory (just written) and every later one from the disk.
        const auto cacheFiles = [&files] {
            for (const QString &file : std::as_const(files)) {
                QFile cached(file);
                if (cached.open(QIODevice::ReadOnly))
                    benchmark::DoNotOptimize(cached.readAll());
            }
        };
        // The limit: the loader alone, each file read and its table made. Apart from it, what
        // the stored form asks beyond the table: each table archived as the rebuild archives it
        // (when \a archiveNanoseconds is given). The elapsed and processor seconds of the loads.
        const auto loadEach = [&files](qint64 *archiveNanoseconds) {
            QElapsedTimer timer;
            QElapsedTimer archiving;
            qint64 archived = 0;
            timer.start();
            const double start = migrationBenchProcessSeconds();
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
                archived += archiving.nsecsElapsed();
            }
            const double seconds = migrationBenchSeconds(timer) - double(archived) / 1e9;
            const double cpuSeconds
                = migrationBenchProcessSeconds() - start - double(archived) / 1e9;
            if (archiveNanoseconds)
                *archiveNanoseconds = archived;
            return std::pair { seconds, cpuSeconds };
        };

        // The limit before the rebuild and again after it, each on cached files; its figure is
        // their mean, so that neither side gains from running first or later in the process.
        cacheFiles();
        qint64 archiveNanoseconds = 0;
        const auto [loaderBefore, loaderBeforeCPU] = loadEach(&archiveNanoseconds);
        const double archiveSeconds = double(archiveNanoseconds) / 1e9;

        VKTActionContext context;
        context.setProjectContext(migrationBenchUnowned(project));
        context.setLibraryContext(migrationBenchUnowned(library));
        VKTProgressMonitor monitor;
        VKTActionResultPtr result;
        cacheFiles();
        QElapsedTimer timer;
        timer.start();
        const double rebuildStart = migrationBenchProcessSeconds();
        monitor.performBlock([&] {
            result = context.performAction(std::make_shared<VKTCreateTextLUTMigrationAction>());
        });
        const double rebuildSeconds = migrationBenchSeconds(timer);
        const double rebuildCPUSeconds = migrationBenchProcessSeconds() - rebuildStart;
        if (!result || !result->isSuccess()) {
            state.SkipWithError(result ? qPrintable(result->description()) : "no result");
            return;
        }
        // The rest of the stored form, alone: the archived tables taken away again and stored
        // as the rebuild stores them (each a new content file, the files synced together, the
        // item added).
        struct StoredTable
        {
            VKTMedium *medium;
            QByteArray data;
        };
        QList<StoredTable> stored;
        for (VKTMedium *medium : std::as_const(media)) {
            stored.append({ medium,
                            medium->dataOfMetadatumWithName(VKTMediumMetadatumNameTextLookupTable)
                                .value_or(QByteArray()) });
        }
        takeTablesAway();
        timer.restart();
        monitor.performBlock([&] {
            const VKTContentStorage::Batch batch(library);
            for (const StoredTable &table : std::as_const(stored)) {
                context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
                    table.data, table.medium, VKTMediumMetadatumNameTextLookupTable, owner));
            }
            batch.syncFiles();
        });
        const double storeSeconds = migrationBenchSeconds(timer);
        cacheFiles();
        const auto [loaderAfter, loaderAfterCPU] = loadEach(nullptr);
        const double loaderSeconds = (loaderBefore + loaderAfter) / 2;
        const double loaderCPUSeconds = (loaderBeforeCPU + loaderAfterCPU) / 2;
        const double withStoring = loaderSeconds + archiveSeconds + storeSeconds;
        state.counters["rebuild_s"] = rebuildSeconds;
        state.counters["limit_s"] = loaderSeconds;
        state.counters["ratio"] = loaderSeconds > 0 ? rebuildSeconds / loaderSeconds : 0;
        state.counters["limit_before_s"] = loaderBefore;
        state.counters["limit_after_s"] = loaderAfter;
        state.counters["rebuild_cpu_s"] = rebuildCPUSeconds;
        state.counters["limit_cpu_s"] = loaderCPUSeconds;
        state.counters["ratio_cpu"]
            = loaderCPUSeconds > 0 ? rebuildCPUSeconds / loaderCPUSeconds : 0;
        state.counters["archive_s"] = archiveSeconds;
        state.counters["store_s"] = storeSeconds;
        state.counters["ratio_with_storing"] = withStoring > 0 ? rebuildSeconds / withStoring : 0;
        std::printf("text-table rebuild of %lld documents: %.2f s, loader alone %.2f s (%.2f s "
                    "before the rebuild, %.2f s after), ratio %.2f (goal <= 1.2); processor "
                    "time (all threads) %.2f s against %.2f s, ratio %.2f; the stored form alone: "
                    "archiving "
                    "%.2f s, storing %.2f s, ratio to the loader with both %.2f\n",
                    qlonglong(files.size()), rebuildSeconds, loaderSeconds, loaderBefore,
                    loaderAfter, loaderSeconds > 0 ? rebuildSeconds / loaderSeconds : 0,
                    rebuildCPUSeconds, loaderCPUSeconds,
                    loaderCPUSeconds > 0 ? rebuildCPUSeconds / loaderCPUSeconds : 0, archiveSeconds,
                    storeSeconds, withStoring > 0 ? rebuildSeconds / withStoring : 0);
    }
}
BENCHMARK(BM_Migration_TextTableRebuildAgainstLoader)->Iterations(1)->Unit(benchmark::kSecond);

// One project's lookup-table run in a library that holds many other projects' contents: the
// decomposed search tables of a project of 20 text documents (each run of steps 140 and 164
// treats one project), in a library of range(0) contents of other projects. Beside it, what
// each such run paid for its look-ups before they went by the names of the hashes it stores:
// one fetch of every content of the library (a library of many projects paid it per project).
void BM_Migration_ProjectRunInALargeLibrary(benchmark::State &state)
{
    constexpr int documents = 20;
    const int others = int(state.range(0));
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
        for (int d = 0; d < documents; ++d) {
            migrationBenchTextDocument(record, d + 1, migrationBenchDocument(d, 40), library);
        }
        // The other projects' contents: their records are what a look-up could meet.
        for (int c = 0; c < others; ++c) {
            auto *content = VKTContent::insertInManagedObjectContext(library);
            content->setCurrentHash(
                QCryptographicHash::hash(QByteArray::number(c), QCryptographicHash::Md5)
                    .toHex()
                    .toUpper());
            content->setCurrentSizeValue(quint64(1000 + c % 5000));
            content->setType(u"public.data"_s);
        }
        VKTActionContext context;
        context.setProjectContext(migrationBenchUnowned(project));
        context.setLibraryContext(migrationBenchUnowned(library));
        VKTProgressMonitor monitor;
        VKTActionResultPtr result;
        monitor.performBlock([&] {
            result = context.performAction(std::make_shared<VKTCreateTextLUTMigrationAction>());
        });
        if (!result || !result->isSuccess() || !library->save() || !project->save()) {
            state.SkipWithError("text tables");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        monitor.performBlock([&] {
            result
                = context.performAction(std::make_shared<VKTCreateNFDSearchLUTMigrationAction>());
        });
        const double runSeconds = migrationBenchSeconds(timer);
        if (!result || !result->isSuccess()) {
            state.SkipWithError(result ? qPrintable(result->description()) : "no result");
            return;
        }
        timer.restart();
        const auto all = library->fetch(Platform::FetchRequest(VKTContent::entityName()), nullptr);
        const double fetchSeconds = migrationBenchSeconds(timer);
        benchmark::DoNotOptimize(all);
        state.counters["run_s"] = runSeconds;
        state.counters["whole_fetch_s"] = fetchSeconds;
        state.counters["contents"] = double(all ? all->size() : 0);
        std::printf("search tables of %d documents in a library of %lld contents: %.4f s; one "
                    "fetch of every content (before, per run) %.4f s\n",
                    documents, qlonglong(all ? all->size() : 0), runSeconds, fetchSeconds);
    }
}
BENCHMARK(BM_Migration_ProjectRunInALargeLibrary)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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
