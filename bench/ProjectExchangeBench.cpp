// The project exchange export.
// - BM_EntryWriter: a 200 MB content stored into an archive (level 0, in parts; a path that
//   comes once is never digested) against copy_file_range of the same file into a fresh file,
//   the floor of moving its bytes. Both read a file the page cache already holds and end with
//   fsync. Goal: ratio at most 1.5. The archive's writer starts each block's write-out to the
//   disk as it goes, which the limit leaves to its fsync: "ratio_writing_out" is the writer
//   against the same copy done so ("limit_writing_out_s"). "crc_s" is the CRC-32 of the bytes
//   alone (zlib's), work the format requires and the copy leaves out.
// - BM_HPRXExport: the whole HPRX export of the research-scale project with its contents
//   (gathering, writing, validation, packing) against the same element stream, recorded
//   beforehand from the written document into memory, written with libxml2's xmlTextWriter
//   alone, plus the same content files zipped at the same levels with minizip alone. Goal:
//   ratio at most 2.5. "rss_ratio" is the peak memory the export adds, once the project's
//   objects are gathered, over the document's size (goal at most 0.25; a tree of the document
//   would be 3 or more): an extra run whose peak is reset after a session has gathered the
//   objects (the export's own gathering then finds them in memory) and read after the packing.
//   "rss_ratio_with_gathering" is the same over the timed runs, whose peak also holds the
//   objects the gathering makes. Each peak is reset once the heap has handed back what it
//   freed. Of the export's peak: "session_rss_ratio", a second session gathering the objects in
//   memory; "check_rss_ratio" and "check_s", the document's check against the schema alone.
// - BM_HPRXGathering: the session's gathering on a context that holds no objects yet, against
//   raw SQLite reading every row of the same tables on a copy of the store. Goal: ratio at most
//   3.
// - BM_HPRXExportCancel: the Cancel button pressed at moments spread over the export (during
//   the gathering, the document's writing, its check and the packing): the time from the flag
//   to the action's return, the longest of them as "cancel_ms" (goal under 100 ms), beside the
//   whole export's time. Every cancelled run must end Cancelled and leave no file behind.

#include "BenchRawStore.h"
#include "ExchangeBenchSupport.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/XML/XMLSchema.h"
#include "ProjectExchange/HPRX/VKTHPRXContentElements.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"
#include "ProjectExchange/HPRX/VKTHPRXXMLGenerator.h"
#include "ProjectExchange/VKTExchangeEntryWriter.h"
#include "ProjectExchange/VKTExportProjectAction.h"

#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>
#include <minizip/zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

constexpr qint64 entryBenchBytes = 200LL * 1000 * 1000;

bool entryBenchWriteSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(31);
    for (qsizetype i = 0; i + 4 <= block.size(); i += 4) {
        const quint32 value = random.generate();
        memcpy(block.data() + i, &value, 4);
    }
    for (qint64 left = entryBenchBytes; left > 0;) {
        const qint64 n = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return file.flush();
}

// zlib's CRC-32 of the file at \a path, read in blocks of 1 MiB.
quint32 entryBenchCrc(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    for (qint64 n; (n = file.read(block.data(), block.size())) > 0;)
        crc = crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(n));
    return quint32(crc);
}

void BM_EntryWriter(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("video.mp4"));
    if (!entryBenchWriteSource(source)) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    double writerSeconds = 0, limitSeconds = 0, writingOutSeconds = 0, crcSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!exchangeBenchCopy(source, folder.filePath(QStringLiteral("copy")), true)) {
            state.SkipWithError("copy_file_range failed");
            return;
        }
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        QFile::remove(folder.filePath(QStringLiteral("copy")));
        timer.restart();
        if (!exchangeBenchCopy(source, folder.filePath(QStringLiteral("copy")), true,
                               8 * 1024 * 1024)) {
            state.SkipWithError("copy_file_range failed");
            return;
        }
        writingOutSeconds += double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        benchmark::DoNotOptimize(entryBenchCrc(source));
        crcSeconds += double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        Platform::ZipArchive archive;
        Platform::Error error;
        if (!archive.create(folder.filePath(QStringLiteral("export.vrqproj")), &error)) {
            state.SkipWithError("cannot create the archive");
            return;
        }
        VKTExchangeEntryWriter writer(archive);
        if (!writer.writeFile(source, QStringLiteral("contents/H/content"), 0,
                              QStringLiteral("video"), &error)
            || !archive.close(&error)) {
            state.SkipWithError("cannot write the entry");
            return;
        }
        writerSeconds += double(timer.nsecsElapsed()) / 1e9;
        QFile::remove(folder.filePath(QStringLiteral("copy")));
        QFile::remove(folder.filePath(QStringLiteral("export.vrqproj")));
    }
    const double iterations = double(state.iterations());
    state.counters["writer_s"] = writerSeconds / iterations;
    state.counters["limit_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? writerSeconds / limitSeconds : 0;
    state.counters["limit_writing_out_s"] = writingOutSeconds / iterations;
    state.counters["ratio_writing_out"]
        = writingOutSeconds > 0 ? writerSeconds / writingOutSeconds : 0;
    state.counters["crc_s"] = crcSeconds / iterations;
}

// The peak reset as exchangeBenchResetPeak() does, once the heap has handed back what earlier
// runs freed: memory the process still holds from them would take the export's allocations
// without raising the peak.
qint64 projectExchangeBenchResetPeak()
{
    malloc_trim(0);
    return exchangeBenchResetPeak();
}

void BM_HPRXExport(benchmark::State &state)
{
    ExchangeBenchProject &bench = ExchangeBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    QTemporaryDir folder;
    const VKTHPRXDefinition definition(
        VKTHPRXDefinition::version22,
        VKTHPRXCreatorInfo::creatorWithPlatformString(VKTHPRXCreatorPlatformStringMac,
                                                      QStringLiteral("8.4.4")));
    // The limit's input, taken beforehand: the element stream of the written document and the
    // files with their entries and levels.
    const QString recorded = folder.filePath(QStringLiteral("recorded.vrqx"));
    QList<ExchangeBenchFile> files;
    {
        VKTHPRXExportSession session(bench.project(), &definition);
        session.gatherEntities();
        Platform::Error error;
        auto sink = VKTHPRXTextSink::toFile(recorded, &error);
        if (!sink || !VKTHPRXXMLGenerator(session).generateXML(*sink, &error) || !sink->close()) {
            state.SkipWithError("cannot write the document");
            return;
        }
        for (VKTContentHandle *handle : session.contentHandles()) {
            VKTContent *main = handle->mainContent();
            const QByteArray uuid
                = handle->UUID().toString(QUuid::WithoutBraces).toUpper().toLatin1();
            files.append(
                { main->currentURL().toLocalFile(), "contents/" + uuid + "/content",
                  VKTExchangeEntryWriter::compressionLevel(main->type(), main->extension()) });
        }
    }
    const qint64 xmlBytes = QFileInfo(recorded).size();
    const QList<ExchangeBenchEvent> events = exchangeBenchRecord(recorded);

    double exportSeconds = 0, limitSeconds = 0, rssRatio = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QString written = folder.filePath(QStringLiteral("limit.vrqx"));
        if (!exchangeBenchWriteStream(events, written)) {
            state.SkipWithError("xmlTextWriter failed");
            return;
        }
        QList<ExchangeBenchFile> all { { written, "project.vrqx", 9 } };
        all += files;
        if (!exchangeBenchZip(all, folder.filePath(QStringLiteral("limit.zip")))) {
            state.SkipWithError("minizip failed");
            return;
        }
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        QFile::remove(written);
        QFile::remove(folder.filePath(QStringLiteral("limit.zip")));

        // The export itself; the peak it adds over what the process held before.
        bench.stores.project->refreshAllObjects();
        const qint64 before = projectExchangeBenchResetPeak();
        timer.restart();
        const VKTActionResultPtr result
            = exchangeBenchExport(bench, folder.filePath(QStringLiteral("export.vrqproj")),
                                  VKTExportProjectAction::containerFormatHPRX);
        exportSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!result || result->type() != VKTActionResult::Unchanged) {
            state.SkipWithError("the export failed");
            return;
        }
        rssRatio = std::max(rssRatio, exchangeBenchAddedPeakBytes(before) / double(xmlBytes));
        QFile::remove(folder.filePath(QStringLiteral("export.vrqproj")));
    }
    // The peak added once the objects are gathered.
    bench.stores.project->refreshAllObjects();
    double gatheredRssRatio = 0;
    {
        VKTHPRXExportSession gathered(bench.project(), &definition);
        gathered.gatherEntities();
        const qint64 before = projectExchangeBenchResetPeak();
        const VKTActionResultPtr result
            = exchangeBenchExport(bench, folder.filePath(QStringLiteral("export.vrqproj")),
                                  VKTExportProjectAction::containerFormatHPRX);
        if (!result || result->type() != VKTActionResult::Unchanged) {
            state.SkipWithError("the export failed");
            return;
        }
        gatheredRssRatio = exchangeBenchAddedPeakBytes(before) / double(xmlBytes);
        QFile::remove(folder.filePath(QStringLiteral("export.vrqproj")));
        // Of that, a second session's gathering of the objects in memory: its lists and keys.
        const qint64 beforeSession = projectExchangeBenchResetPeak();
        {
            VKTHPRXExportSession again(bench.project(), &definition);
            again.gatherEntities();
            state.counters["session_rss_ratio"]
                = exchangeBenchAddedPeakBytes(beforeSession) / double(xmlBytes);
        }
    }
    // The document's check alone (the schema, its keys and references), the part of the
    // export's peak that grows with the document beside the objects' own.
    double checkRssRatio = 0;
    {
        const auto schema = Platform::XMLSchema::forResource(VKTHPRXSchemaResourceFolder + u'/'
                                                                 + VKTHPRXSchemaResourceName,
                                                             VKTHPRXSchemaResourceType);
        const qint64 before = projectExchangeBenchResetPeak();
        QElapsedTimer timer;
        timer.start();
        if (!schema || !schema->validateFile(recorded)) {
            state.SkipWithError("the recorded document does not validate");
            return;
        }
        state.counters["check_s"] = double(timer.nsecsElapsed()) / 1e9;
        checkRssRatio = exchangeBenchAddedPeakBytes(before) / double(xmlBytes);
    }
    exchangeBenchExportCounters(state, exportSeconds, limitSeconds, xmlBytes, gatheredRssRatio);
    state.counters["rss_ratio_with_gathering"] = rssRatio;
    state.counters["check_rss_ratio"] = checkRssRatio;
}

void BM_HPRXGathering(benchmark::State &state)
{
    ExchangeBenchProject &bench = ExchangeBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    const VKTHPRXDefinition definition(
        VKTHPRXDefinition::version22,
        VKTHPRXCreatorInfo::creatorWithPlatformString(VKTHPRXCreatorPlatformStringMac,
                                                      QStringLiteral("8.4.4")));
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("Project.sqlite"));
    if (!BenchRawStore::copyFileSynced(
            bench.stores.folder.filePath(QStringLiteral("Project.sqlite")), copy)) {
        state.SkipWithError("cannot copy the store");
        return;
    }
    const QStringList entities { VKTUser::entityName(),
                                 VKTColor::entityName(),
                                 VKTMemo::entityName(),
                                 VKTDocument::entityName(),
                                 VKTLayer::entityName(),
                                 VKTMedium::entityName(),
                                 VKTMediumMetadatum::entityName(),
                                 VKTComment::entityName(),
                                 VKTQuotation::entityName(),
                                 VKTSynchroList::entityName(),
                                 VKTTag::entityName(),
                                 VKTNetwork::entityName(),
                                 VKTEntityGroup::entityName(),
                                 VKTRelation::entityName(),
                                 VKTTagTagLink::entityName(),
                                 VKTTagQuotationLink::entityName(),
                                 VKTWordList::entityName() };
    double gatherSeconds = 0, limitSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        sqlite3 *db = BenchRawStore::openRaw(copy);
        QSet<QString> read;
        qint64 cells = 0;
        for (const QString &entity : entities) {
            const BenchRawStore::RawTable table = BenchRawStore::rawTable(db, entity);
            if (read.contains(table.name))
                continue;
            read.insert(table.name);
            const QByteArray sql
                = (u"SELECT "_s + BenchRawStore::quoted(QStringList { table.key } + table.others)
                   + u" FROM \""_s + table.name + u"\""_s)
                      .toUtf8();
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    cells += sqlite3_column_bytes(statement, c);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        benchmark::DoNotOptimize(cells);
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;

        // A context that holds no objects: every row is read from the store.
        auto context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(bench.stores.projectCoordinator);
        VKTModel::setDataURL(context.get(),
                             QUrl::fromLocalFile(bench.stores.folder.path() + u"/"_s));
        VKTModel::setLibraryManagedObjectContext(context.get(), bench.stores.library);
        timer.restart();
        auto *project = dynamic_cast<VKTProject *>(context->existingObjectWithID(bench.projectID));
        VKTHPRXExportSession session(project, &definition);
        session.gatherEntities();
        benchmark::DoNotOptimize(session.calculateCost());
        gatherSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    const double iterations = double(state.iterations());
    state.counters["gather_s"] = gatherSeconds / iterations;
    state.counters["limit_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? gatherSeconds / limitSeconds : 0;
}

void BM_HPRXExportCancel(benchmark::State &state)
{
    ExchangeBenchProject &bench = ExchangeBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    QTemporaryDir folder;
    const QString destination = folder.filePath(QStringLiteral("export.vrqproj"));
    // The whole export once, to place the presses.
    bench.stores.project->refreshAllObjects();
    QElapsedTimer timer;
    timer.start();
    VKTActionResultPtr whole
        = exchangeBenchExport(bench, destination, VKTExportProjectAction::containerFormatHPRX);
    const qint64 wholeNs = timer.nsecsElapsed();
    if (!whole || whole->type() != VKTActionResult::Unchanged) {
        state.SkipWithError("the export failed");
        return;
    }
    QFile::remove(destination);

    const QList<double> moments { 0.02, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9 };
    double longestMs = 0, sumMs = 0;
    int cancelled = 0, finishedFirst = 0;
    for (auto _ : state) {
        for (const double moment : moments) {
            bench.stores.project->refreshAllObjects();
            VKTProgressMonitor monitor;
            std::atomic<qint64> pressedAt { -1 };
            QElapsedTimer clock;
            clock.start();
            std::atomic<bool> done { false };
            std::thread button([&] {
                const qint64 at = qint64(moment * double(wholeNs));
                while (!done.load() && clock.nsecsElapsed() < at)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (done.load())
                    return;
                pressedAt = clock.nsecsElapsed();
                monitor.cancel();
            });
            const VKTActionResultPtr result = exchangeBenchExport(
                bench, destination, VKTExportProjectAction::containerFormatHPRX, &monitor);
            const qint64 returnedAt = clock.nsecsElapsed();
            done = true;
            button.join();
            if (pressedAt < 0 || !result || result->type() != VKTActionResult::Cancelled) {
                // The export ended before the press (it can run faster than the first time).
                ++finishedFirst;
                QFile::remove(destination);
                continue;
            }
            if (QFileInfo::exists(destination)
                || !QDir(folder.path())
                        .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                        .isEmpty()) {
                state.SkipWithError("a cancelled export left a file behind");
                return;
            }
            const double ms = double(returnedAt - pressedAt) / 1e6;
            longestMs = std::max(longestMs, ms);
            sumMs += ms;
            state.counters["at_" + std::to_string(qRound(moment * 100)) + "_ms"] = ms;
            ++cancelled;
        }
    }
    state.counters["export_s"] = double(wholeNs) / 1e9;
    state.counters["cancel_ms"] = longestMs;
    state.counters["mean_cancel_ms"] = cancelled ? sumMs / cancelled : 0;
    state.counters["cancelled"] = cancelled;
    state.counters["finished_first"] = finishedFirst;
}

} // namespace

BENCHMARK(BM_HPRXExport)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HPRXGathering)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryWriter)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HPRXExportCancel)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The stores' main queue needs the application object; preferences and caches of the run
    // stay in a folder of its own.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/exchange-bench-home-XXXXXX"));
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ExchangeBenchProject::release();
    return 0;
}
