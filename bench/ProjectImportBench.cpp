// The project exchange import. Each import runs as in the program, its import migration included
// (the library of every benchmark here has the application's data folder beside it).
// - BM_QuotationNumbering: a file of 100,000 quotations of one layer that all propose number 1,
//   and 10,000 codes all named "A", imported and saved, against inserting the same objects with
//   their final numbers and names straight into an empty project store and saving it. Handing
//   out "the smallest free number from the one proposed" and "A (n)" by searching from the start
//   each time would be quadratic (5·10⁹ probes); goal: ratio at most 1.5. The import's store
//   saves with its extended validations (every UUID and number unique), which the limit leaves
//   out: "limit_validated_s" is the limit with them, "ratio_with_validations" the import
//   against it. Each imported object also gets its change log (users and dates), which the
//   limit leaves out too: "limit_changelog_s" is the limit with the validations and the change
//   log, "ratio_with_changelog" the import against it.
// - BM_WindowsSegmentPositions: 100,000 segment positions of the older Windows editions placed
//   on the EDR table of one legacy text of 10,000 segments, through the text import helper,
//   against as many naturalRangeForCodeUnitRange calls on the same table. The segments' places
//   are looked up by element ID; a walk over the text per position would be 10⁹ steps; goal:
//   ratio at most 3. edr_points_s: the positions' two insertion points on the table,
//   their values read by name.
// - BM_ImportHPRX1Project: a container of a version 1.1 file of the Mac edition the size of a
//   research project (1,000 legacy texts of 40 segments, each with 100 quotations), imported
//   to the saved project, against the research-scale limit below: one xmlTextReader pass over
//   its project document, the texts copied, their EDR tables built with the text import
//   helper, and the imported store's rows inserted with prepared statements into an empty
//   project store. Goal: ratio at most 3. The import migration's steps for the file's release
//   (the texts converted to QHTML2 among them) are work the limit leaves out:
//   "phase_migration_s" is their time.
// - BM_ImportTabletText: a plain exchange file of the iOS edition with its documents folder:
//   100 plain texts (UTF-16) of 10,000 lines, 1,000 quotations each given as indexes within
//   lines, imported and saved, against decoding the same bytes into their QHTML1 texts and
//   building their EDR tables with the text import helper alone. A position's line start is a
//   prefix sum, not a walk over the lines before it (10⁹ steps); goal: ratio at most 1.5.
// - BM_ImportResearchScaleProject: the research-scale project with its contents (1,000 QHTML2
//   texts with their quotations, codes, codings, memos, groups, networks and a stored video)
//   exported once by the exchange export as a container, then imported through the exchange
//   import to the saved project, against the work done by the libraries alone: one
//   xmlTextReader pass over its project document touching every attribute, the content entries'
//   bytes copied, the text import helper building the 1,000 documents' lookup tables from their
//   texts, and the imported store's rows inserted with prepared statements into a copy of an
//   empty project store in one transaction. Goal: ratio at most 3. "peak_rss_mb" is the
//   process's peak during the import, "start_rss_mb" what it held when the import began;
//   "phase_…_s" the import's phases as its log gives them ("phase_store_s" the rest: storing
//   the project in the library and finishing), "step_…_s" parts of them.
// - BM_ImportCancelUnderProgressWindow: the numbering benchmark's file imported under the
//   progress window as the library window runs it (the import on the window's background queue,
//   the main thread turning), Cancel pressed 200 ms into the passes over the file (which poll
//   it). "cancel_ms": from the press
//   until the run has returned cancelled with no project folder left (goal under 1,000 ms);
//   "longest_main_queue_wait_ms": the longest a call posted to the main queue every 5 ms waited
//   over the whole run, the frame figure (goal under 16 ms).
// - BM_ImportOneLargeMedium: a container of a small project whose one video of 1 GB is stored
//   in it as the export stores videos (level 0), imported and saved, against minizip alone
//   reading that entry into a file (its CRC checked at the end). The library syncs a stored
//   content before its record is saved, which the plain read leaves out: "sync_s" is syncing
//   the limit's file afterwards, "ratio_with_sync" the import against both. Goal: ratio at most
//   1.3, and
//   the process's peak memory during the import at most 64 MB above what it held before
//   ("rss_growth_mb", the largest of three runs; the times are their means).

#include "BenchImportLibrary.h"
#include "BenchProjectStores.h"
#include "ExchangeBenchSupport.h"
#include "ImportBenchSupport.h"

#include "BenchWidgetsMain.h"

#include "Actions/VKTActionContext.h"
#include "ActionsUI/VKTProgressWindowController.h"
#include "Common/NSData+VKTHash.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSData+VKTAdditions.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Archiving/ZipReader.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Positions/VKTEDRLookupTable.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"
#include "ProjectImport/VKTHPRXRangeConverters.h"
#include "ProjectImport/VKTHPRXTabletText.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "Shell/VKTConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <malloc.h>
#include <minizip/unzip.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int benchQuotations = 100000;
constexpr int benchCodes = 10000;
const QUuid benchProjectUUID(u"5A6B7C8D-1E2F-4A3B-8C4D-665544332211"_s);

// The plain exchange file of the numbering benchmark.
QString numberingFile(const QString &folder)
{
    const QString path = folder + u"/Numbering.hprx"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QString xml
        = u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"2.2\" "
          u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\">\n<users/>\n"
          u"<dovaZode name=\"Numbering\" guid=\"%1\" pass=\"%2\"/>\n<documents>"
          u"<geoDocument id=\"doc_1\" name=\"Map\"><layer number=\"1\">\n"_s.arg(
              benchProjectUUID.toString(QUuid::WithoutBraces).toUpper(),
              VKTAdditions::vkt_hexString(VKTProjectProxy::legacyProjectPasswordHashForProjectUUID(
                  benchProjectUUID, QString())));
    for (int i = 0; i < benchQuotations; ++i)
        xml += u"<quotation id=\"q_1_%1\" name=\"\" number=\"1\"/>\n"_s.arg(i);
    xml += u"</layer></geoDocument></documents>\n<codes>\n"_s;
    for (int i = 0; i < benchCodes; ++i)
        xml += u"<tag id=\"t_%1\" name=\"A\"/>\n"_s.arg(i);
    xml += u"</codes>\n</ziziziRU>\n"_s;
    file.write(xml.toUtf8());
    return path;
}

// The same objects inserted with their final numbers and names, and saved; \a validated: with
// the store's extended validations (UUIDs and numbers unique), which the import's save runs;
// \a changeLog: each with the change log an imported object gets (its users and dates).
double insertedSeconds(bool validated, bool changeLog = false)
{
    BenchProjectStores stores;
    if (!stores.open())
        return -1;
    Platform::ManagedObjectContext *context = stores.project.get();
    VKTModel::setUseExtendedValidations(context, validated);
    QElapsedTimer timer;
    timer.start();
    auto *project = VKTProject::insertInManagedObjectContext(context);
    project->setName(u"Numbering"_s);
    auto *document = VKTDocument::insertInManagedObjectContext(context);
    document->setName(u"Map"_s);
    document->setRendererType(VKTRendererTypeGeo);
    document->setProject(project);
    auto *layer = VKTLayer::insertInManagedObjectContext(context);
    layer->setName(u"Layer 1"_s);
    layer->setDocument(document);
    VKTUser *user = nullptr;
    const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    if (changeLog) {
        user = VKTUser::insertInManagedObjectContext(context);
        user->setName(u"Importer"_s);
        user->setProject(project);
    }
    const auto logChange = [&](Platform::ManagedObject *object) {
        if (!user)
            return;
        object->setToOne(u"owner"_s, user);
        object->setToOne(u"creatingUser"_s, user);
        object->setValue(u"creationDate"_s, date);
        object->setValue(u"modificationDate"_s, date);
        object->setToOne(u"modifyingUser"_s, user);
    };
    for (int i = 0; i < benchQuotations; ++i) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
        quotation->setName(QString());
        quotation->setNumberValue(quint64(i + 1));
        logChange(quotation);
        quotation->setLayer(layer);
    }
    QString name = u"A"_s;
    for (int i = 0; i < benchCodes; ++i) {
        auto *tag = VKTTag::insertInManagedObjectContext(context);
        tag->setName(i == 0 ? name : u"A (%1)"_s.arg(i + 1));
        logChange(tag);
        tag->setProject(project);
    }
    Platform::Error error;
    if (!context->save(&error))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// The limit as the goal has it: without the extended validations.
double insertedSecondsPlain()
{
    return insertedSeconds(false);
}

// Imports the file that makeFile writes into a fresh library once per iteration, timing the
// import action against the limit that limitSeconds measures beside it.
void measureImport(benchmark::State &state, QString (*makeFile)(const QString &),
                   double (*limitSeconds)())
{
    BenchImportLibrary library;
    QTemporaryDir files;
    const QString path = library.open() ? makeFile(files.path()) : QString();
    if (path.isEmpty()) {
        state.SkipWithError("The library or the file could not be made");
        return;
    }
    double imported = 0, limit = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto action
            = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(path));
        VKTActionContext context;
        context.setLibraryContext(library.context);
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { result = context.performAction(action); });
        imported = timer.nsecsElapsed() / 1e9;
        if (!result || !result->isSuccess()) {
            state.SkipWithError("The import failed");
            return;
        }
        library.context->rollback();
        context.finishSuccessfully(false);
        limit = limitSeconds();
        state.SetIterationTime(imported);
    }
    state.counters["import_s"] = imported;
    state.counters["limit_s"] = limit;
    state.counters["ratio"] = limit > 0 ? imported / limit : 0;
}

void BM_QuotationNumbering(benchmark::State &state)
{
    measureImport(state, numberingFile, insertedSecondsPlain);
    // The limit leaves out the save's extended validations, which the import's store requires:
    // the limit with them, and the import against it.
    const double validated = insertedSeconds(true);
    state.counters["limit_validated_s"] = validated;
    state.counters["ratio_with_validations"]
        = validated > 0 ? double(state.counters["import_s"]) / validated : 0;
    // Every imported object also gets a change log (its creating, modifying and owning user and
    // its dates, the file's or the importing user's), which the limit leaves out as well: the
    // limit with the validations and the change log, and the import against it.
    const double logged = insertedSeconds(true, true);
    state.counters["limit_changelog_s"] = logged;
    state.counters["ratio_with_changelog"]
        = logged > 0 ? double(state.counters["import_s"]) / logged : 0;
}
BENCHMARK(BM_QuotationNumbering)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_ImportCancelUnderProgressWindow(benchmark::State &state)
{
    using namespace std::chrono_literals;
    BenchImportLibrary library;
    QTemporaryDir files;
    const QString path = library.open() ? numberingFile(files.path()) : QString();
    if (path.isEmpty()) {
        state.SkipWithError("The library or the file could not be made");
        return;
    }
    const QString projects = QDir(library.dataURL.toLocalFile()).filePath(u"Projects"_s);
    const auto leftInProjects = [&] {
        return QDir(projects)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .size();
    };
    VKTProgressWindowController &controller = VKTProgressWindowController::sharedInstance();
    double cancelMs = 0, worstCancelMs = 0;
    qint64 longestWaitNs = 0;
    for (auto _ : state) {
        const auto action
            = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(path));
        VKTActionContext context;
        context.setLibraryContext(library.context);
        VKTActionResultPtr result;
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> pressedNs = -1;
        std::atomic<bool> running = true;
        // The frame figure: a call posted to the main queue every 5 ms, its wait recorded.
        std::atomic<qint64> longest = 0;
        std::thread frames([&] {
            while (running) {
                const qint64 posted = clock.nsecsElapsed();
                const auto ran = std::make_shared<std::atomic<bool>>(false);
                Platform::OperationQueue::mainQueue().addOperationWithBlock(
                    [&clock, &longest, posted, ran] {
                        const qint64 wait = clock.nsecsElapsed() - posted;
                        qint64 seen = longest.load();
                        while (wait > seen && !longest.compare_exchange_weak(seen, wait)) { }
                        ran->store(true);
                    });
                while (!ran->load() && running)
                    std::this_thread::sleep_for(1ms);
                std::this_thread::sleep_for(5ms);
            }
        });
        // The user: Cancel, pressed on the main thread 200 ms into the passes over the file (the
        // import logs its version pass done as they begin), which poll it. A fixed time from the
        // start could fall past them in a warm run, into the save of a result that has
        // completed, which goes on to its end.
        ImportBenchPhases phases("tavrel.projectimport");
        std::thread user([&] {
            const auto passesBegun = [&] {
                const ImportBenchTimes times = phases.times();
                return std::any_of(times.phases.cbegin(), times.phases.cend(),
                                   [](const auto &phase) { return phase.first == u"version"_s; });
            };
            while (running && !passesBegun())
                std::this_thread::sleep_for(1ms);
            const qint64 begun = clock.elapsed();
            while (running && clock.elapsed() < begun + 200)
                std::this_thread::sleep_for(1ms);
            if (!running)
                return;
            Platform::OperationQueue::mainQueue().addOperationWithBlock([&] {
                pressedNs = clock.nsecsElapsed();
                controller.cancel();
            });
        });
        controller.performBlock([&] { result = context.performAction(action); });
        // The run has returned; what the cancel leaves goes with it.
        QElapsedTimer removal;
        removal.start();
        while (leftInProjects() > 0 && removal.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const qint64 endedNs = clock.nsecsElapsed();
        running = false;
        user.join();
        frames.join();
        // The calls still posted run before the next iteration.
        QCoreApplication::processEvents();
        context.finishSuccessfully(false);
        library.context->rollback();
        if (pressedNs < 0 || !result || !result->isCancelled()) {
            state.SkipWithError("the import ended before Cancel was pressed, or not cancelled");
            return;
        }
        if (leftInProjects() > 0) {
            state.SkipWithError("the cancelled import left a folder in Projects");
            return;
        }
        const double ms = double(endedNs - pressedNs) / 1e6;
        cancelMs += ms;
        worstCancelMs = std::max(worstCancelMs, ms);
        longestWaitNs = std::max(longestWaitNs, longest.load());
        state.SetIterationTime(ms / 1000);
    }
    state.counters["cancel_ms"] = cancelMs / double(state.iterations());
    state.counters["cancel_max_ms"] = worstCancelMs;
    state.counters["longest_main_queue_wait_ms"] = double(longestWaitNs) / 1e6;
}
BENCHMARK(BM_ImportCancelUnderProgressWindow)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

constexpr int benchSegments = 10000;
constexpr int benchSegmentPositions = 100000;

void BM_WindowsSegmentPositions(benchmark::State &state)
{
    VKTHPRXRangeConverters::install();
    QByteArray html = "<html><body>";
    for (int i = 1; i <= benchSegments; ++i)
        html += "<p id=\"" + QByteArray::number(i) + "\">Segment text of some words</p>";
    html += "</body></html>";
    VKTTextImportHelper helper;
    if (!helper.createEDRLookupTableForContentData(html)) {
        state.SkipWithError("The EDR table could not be made");
        return;
    }
    const VKTHPRXPositionDefinition definition(
        VKTHPRXDefinition(VKTHPRXDefinition::version11,
                          VKTHPRXCreatorInfo(VKTHPRXCreatorPlatformStringWindows, 7, 5, 11)));
    QList<VKTHPRXAttributesToRangeConverter::Attributes> positions;
    positions.reserve(benchSegmentPositions);
    for (int i = 0; i < benchSegmentPositions; ++i) {
        const int segment = 1 + (i * 7919) % (benchSegments - 2);
        positions.append({ { u"sSegment"_s, QString::number(segment) },
                           { u"sOffset"_s, QString::number(i % 20) },
                           { u"eSegment"_s, QString::number(segment + (i % 3)) },
                           { u"eOffset"_s, QString::number(i % 25) } });
    }
    const VKTTextLookupTable &table = *helper.currentTextLookupTable();
    const quint64 length = table.naturalLength();
    double converted = 0, limit = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        quint64 sum = 0;
        for (const auto &attributes : positions) {
            VKTNaturalRange range;
            if (!helper.makeNaturalRange(&range, attributes, definition, true, nullptr)) {
                state.SkipWithError("A segment position was not placed");
                return;
            }
            sum += range.location;
        }
        converted = timer.nsecsElapsed() / 1e9;
        timer.restart();
        for (int i = 0; i < benchSegmentPositions; ++i) {
            const qint64 location = qint64((quint64(i) * 7919) % length);
            sum += table.naturalRangeForCodeUnitRange(Platform::Range(location, 5)).location;
        }
        limit = timer.nsecsElapsed() / 1e9;
        // Where the time goes: the two insertion points of each position on the table, its four
        // values read by name.
        timer.restart();
        const auto &edr = static_cast<const VKTEDRLookupTable &>(table);
        for (const auto &attributes : positions) {
            const auto point = [&](const QString &segment, const QString &offset) {
                return edr
                    .naturalRangeForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(
                        attributes.value(segment).toLongLong(), 0,
                        attributes.value(offset).toLongLong()))
                    .location;
            };
            sum += point(u"sSegment"_s, u"sOffset"_s) + point(u"eSegment"_s, u"eOffset"_s);
        }
        state.counters["edr_points_s"] = timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(converted);
    }
    state.counters["convert_s"] = converted;
    state.counters["limit_s"] = limit;
    state.counters["ratio"] = limit > 0 ? converted / limit : 0;
}
BENCHMARK(BM_WindowsSegmentPositions)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

constexpr int benchLegacyTexts = 1000;
constexpr int benchLegacyQuotationsPerText = 100;

QByteArray legacyText(int number)
{
    QByteArray html = "<html><body>";
    for (int segment = 1; segment <= 40; ++segment)
        html += "<p id=\"" + QByteArray::number(segment) + "\">Text " + QByteArray::number(number)
            + " segment " + QByteArray::number(segment) + " with a few more words in it</p>";
    return html + "</body></html>";
}

// The container of the version 1 benchmark, made from files in \a folder that the limit reads
// too: the project document (\a projectFile) and the texts (\a texts). The creator is the last
// release of the Mac edition before QHTML2 texts and version 2 files, so the import migration
// runs what a real version 1 file needs: the texts converted to QHTML2 and the later steps.
QString legacyProjectFile(const QString &folder, QString *projectFile, QStringList *texts)
{
    QString xml = u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"1.1\" "
                  u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"1.0.51\">\n"
                  u"<dovaZode name=\"Research\" guid=\"%1\">\n<dataSources>\n"_s.arg(
                      benchProjectUUID.toString(QUuid::WithoutBraces).toUpper());
    for (int d = 1; d <= benchLegacyTexts; ++d)
        xml += u"<dataSource id=\"ds_%1\" loc=\"t%1\" mime=\"text/qhtml\" ext=\"html\"/>\n"_s.arg(
            d);
    xml += u"</dataSources>\n<primDocs>\n"_s;
    for (int d = 1; d <= benchLegacyTexts; ++d) {
        xml += u"<document id=\"P_%1\" name=\"Interview %1\" loc=\"ds_%1\">\n"_s.arg(d);
        for (int q = 1; q <= benchLegacyQuotationsPerText; ++q)
            xml += u"<q id=\"q_%1_%2\" name=\"\"><segmentedTextLoc loc=\"%3\" len=\"12\"/></q>\n"_s
                       .arg(d)
                       .arg(q)
                       .arg(q * 17);
        xml += u"</document>\n"_s;
    }
    xml += u"</primDocs>\n</dovaZode>\n</ziziziRU>\n"_s;
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    *projectFile = folder + u"/project.vrqx"_s;
    if (!write(*projectFile, xml.toUtf8()))
        return {};
    QList<ExchangeBenchFile> entries { { *projectFile, "project.vrqx", 9 } };
    for (int d = 1; d <= benchLegacyTexts; ++d) {
        const QString path = folder + u"/t%1.html"_s.arg(d);
        if (!write(path, legacyText(d)))
            return {};
        texts->append(path);
        entries.append({ path, u"documents/t%1/content"_s.arg(d).toUtf8(), 9 });
    }
    const QString path = folder + u"/Research.vrqpac"_s;
    return exchangeBenchZip(entries, path) ? path : QString();
}

// Against the research-scale limit: the XML reader's pass over the project document, the texts
// copied plainly, their EDR tables built with the text import helper, and the imported store's
// rows inserted into an empty project store.
void BM_ImportHPRX1Project(benchmark::State &state)
{
    QTemporaryDir folder;
    QString projectFile;
    QStringList texts;
    const QString archive = legacyProjectFile(folder.path(), &projectFile, &texts);
    const QString emptyStore = folder.filePath(u"Empty.sqlite"_s);
    if (archive.isEmpty() || !importBenchEmptyStore(emptyStore)) {
        state.SkipWithError("cannot make the container or an empty store");
        return;
    }
    importBenchResearch(
        state, archive, "tavrel.projectimport", texts, emptyStore,
        folder.filePath(u"Target.sqlite"_s), [&](ImportBenchLimit &limit) -> const char * {
            limit.reader = importBenchReaderPass(projectFile, XML_PARSE_NONET, true);
            QList<QByteArray> contents;
            for (const QString &path : std::as_const(texts)) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    contents.append(file.readAll());
            }
            QElapsedTimer timer;
            timer.start();
            qsizetype tables = 0;
            {
                VKTTextImportHelper helper;
                for (qsizetype d = 0; d < contents.size(); ++d) {
                    if (!helper.createEDRLookupTableForContentData(contents.at(d)))
                        break;
                    helper.commitCurrentTransactionForKey(u"ds_%1"_s.arg(d + 1));
                    ++tables;
                }
            }
            limit.tables = double(timer.nsecsElapsed()) / 1e9;
            return tables == benchLegacyTexts ? nullptr
                                              : "the limit could not build every text's EDR table";
        });
}
BENCHMARK(BM_ImportHPRX1Project)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

constexpr int benchTabletTexts = 100;
constexpr int benchTabletLines = 10000;
constexpr int benchTabletQuotationsPerText = 1000;

// The UTF-16LE bytes of tablet text \a number.
QByteArray tabletText(int number)
{
    QString text;
    for (int line = 1; line <= benchTabletLines; ++line) {
        if (line > 1)
            text += u'\n';
        text += u"Line %1 of text %2 with a few words"_s.arg(line).arg(number);
    }
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The plain file of the tablet benchmark and its documents folder.
QString tabletProjectFile(const QString &folder)
{
    if (!QDir(folder).mkpath(u"documents"_s))
        return {};
    QString xml = u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"1.0\" "
                  u"formatVersion=\"2\" creator=\"%1\" creatorVersion=\"3.0.0\">\n"
                  u"<dovaZode name=\"Tablet\" guid=\"%2\">\n<dataSources>\n"_s.arg(
                      VKTHPRXCreatorPlatformStringiOS,
                      benchProjectUUID.toString(QUuid::WithoutBraces).toUpper());
    for (int d = 1; d <= benchTabletTexts; ++d) {
        const QByteArray bytes = tabletText(d);
        QFile file(folder + u"/documents/t%1.txt"_s.arg(d));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        xml += u"<dataSource id=\"ds_%1\" loc=\"t%1.txt\" mime=\"text/plain\" ext=\"txt\" "
               u"md5=\"%2\"/>\n"_s.arg(d)
                   .arg(VKTHash::MD5Hash(bytes));
    }
    xml += u"</dataSources>\n<primDocs>\n"_s;
    for (int d = 1; d <= benchTabletTexts; ++d) {
        xml += u"<primDoc id=\"P_%1\" name=\"Interview %1\" loc=\"ds_%1\">\n"_s.arg(d);
        for (int q = 1; q <= benchTabletQuotationsPerText; ++q) {
            const int line = 1 + (q * 7919) % benchTabletLines;
            xml += u"<q id=\"q_%1_%2\" name=\"\" loc=\"1@%3, 10@%3\"/>\n"_s.arg(d).arg(q).arg(line);
        }
        xml += u"</primDoc>\n"_s;
    }
    xml += u"</primDocs>\n</dovaZode>\n</ziziziRU>\n"_s;
    const QString path = folder + u"/Tablet.hprx"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml.toUtf8()) < 0)
        return {};
    return path;
}

// The limit: the same bytes decoded into their QHTML1 texts and their EDR tables built.
double tabletLimitSeconds()
{
    QList<QByteArray> texts;
    for (int d = 1; d <= benchTabletTexts; ++d)
        texts.append(tabletText(d));
    QElapsedTimer timer;
    timer.start();
    VKTTextImportHelper helper;
    VKTHPRXTabletText tablet;
    for (int d = 1; d <= benchTabletTexts; ++d) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        const QString text = decoder.decode(texts.at(d - 1));
        const QString key = u"ds_%1"_s.arg(d);
        if (!helper.createEDRLookupTableForContentData(tablet.convertText(text, key).toUtf8()))
            return -1;
        helper.commitCurrentTransactionForKey(key);
    }
    return timer.nsecsElapsed() / 1e9;
}

void BM_ImportTabletText(benchmark::State &state)
{
    measureImport(state, tabletProjectFile, tabletLimitSeconds);
}
BENCHMARK(BM_ImportTabletText)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The content entries of the documents' texts in the project document recorded as \a events:
// "contents/<loc>/content" of each QHTML2 content a document's medium names.
QStringList researchDocumentTextEntries(const QList<ExchangeBenchEvent> &events)
{
    QHash<QByteArray, QByteArray> textLocations; // content ID → loc, QHTML2 only
    QHash<QByteArray, QByteArray> mediumContents; // medium ID → content ID
    QList<QByteArray> documentMedia;
    const auto attribute = [](const ExchangeBenchEvent &event, const char *name) {
        for (const auto &[key, value] : event.attributes)
            if (key == name)
                return value;
        return QByteArray();
    };
    for (const ExchangeBenchEvent &event : events) {
        if (event.end || event.text)
            continue;
        if (event.name == "content" && attribute(event, "type") == "qhtml2")
            textLocations.insert(attribute(event, "id"), attribute(event, "loc"));
        else if (event.name == "medium")
            mediumContents.insert(attribute(event, "id"), attribute(event, "content"));
        else if (event.name == "document")
            documentMedia.append(attribute(event, "medium"));
    }
    QStringList entries;
    for (const QByteArray &medium : std::as_const(documentMedia)) {
        const QByteArray location = textLocations.value(mediumContents.value(medium));
        if (!location.isEmpty())
            entries.append(u"contents/%1/content"_s.arg(QString::fromUtf8(location)));
    }
    return entries;
}

void BM_ImportResearchScaleProject(benchmark::State &state)
{
    ExchangeBenchProject &bench = ExchangeBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    // A project of the program has its library record, whose verifier (here: of no password)
    // the export carries and the import requires.
    VKTProjectProxy *record = bench.project()->projectProxy();
    if (!record || record->passwordHash().isEmpty()) {
        if (!record) {
            record = VKTProjectProxy::insertInManagedObjectContext(bench.stores.library.get());
            record->setUUID(QUuid::createUuid());
            record->setName(bench.project()->name());
            bench.project()->setProjectProxy(record);
        }
        if (record->projectUUID().isNull())
            record->setProjectUUID(bench.project()->UUID());
        record->resetPassword(QString());
        Platform::Error saveError;
        if (!bench.stores.library->save(&saveError) || !bench.stores.project->save(&saveError)) {
            state.SkipWithError("cannot save the project's record");
            return;
        }
    }
    QTemporaryDir folder;
    const QString archive = folder.filePath(u"Research.vrqproj"_s);
    // The exported project is not needed again: its stores close before the import.
    if (!importBenchExportAndRelease(state, bench, archive,
                                     VKTExportProjectAction::containerFormatHPRX))
        return;

    // The limit's inputs: the entries as files, the documents' texts among them.
    QString projectFile;
    QStringList contents;
    QHash<QString, QString> files; // entry name → file
    for (const auto &[name, path] : importBenchUnpack(archive, folder.filePath(u"entries"_s))) {
        files.insert(name, path);
        if (name == u"project.vrqx"_s)
            projectFile = path;
        else
            contents.append(path);
    }
    if (projectFile.isEmpty()) {
        state.SkipWithError("the archive holds no project document");
        return;
    }
    QList<QByteArray> texts;
    for (const QString &entry : researchDocumentTextEntries(exchangeBenchRecord(projectFile))) {
        QFile text(files.value(entry));
        if (text.open(QIODevice::ReadOnly))
            texts.append(text.readAll());
    }
    if (texts.size() != 1000) {
        state.SkipWithError("the archive does not hold the 1,000 documents' texts");
        return;
    }
    const QString emptyStore = folder.filePath(u"Empty.sqlite"_s);
    if (!importBenchEmptyStore(emptyStore)) {
        state.SkipWithError("cannot make an empty store");
        return;
    }

    importBenchResearch(
        state, archive, "tavrel.projectimport", contents, emptyStore,
        folder.filePath(u"Target.sqlite"_s), [&](ImportBenchLimit &limit) -> const char * {
            limit.reader = importBenchReaderPass(projectFile, XML_PARSE_NONET, true);

            QElapsedTimer timer;
            timer.start();
            qsizetype tables = 0;
            {
                VKTTextImportHelper helper;
                for (const QByteArray &text : std::as_const(texts))
                    tables += helper.createTextLookupTableForContentData(text);
            }
            limit.tables = double(timer.nsecsElapsed()) / 1e9;
            return tables == texts.size() ? nullptr
                                          : "the limit could not build every text's lookup table";
        });
}
BENCHMARK(BM_ImportResearchScaleProject)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

constexpr qint64 largeMediumBytes = 1000LL * 1000 * 1000;
const QString largeMediumEntry = u"contents/film/content"_s;

// A small project with one video document, its video of largeMediumBytes bytes stored in the
// container uncompressed, as the export stores videos.
QString largeMediumFile(const QString &folder)
{
    const QString xml
        = u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"2.2\" "
          u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\">\n<users/>\n"
          u"<dovaZode name=\"Film\" guid=\"%1\" pass=\"%2\"/>\n<contents>\n"
          u"<content id=\"cnt_1\" loc=\"film\" type=\"video\" size=\"%3\"/>\n</contents>\n"
          u"<media><medium id=\"med_1\" content=\"cnt_1\" ext=\"mp4\" name=\"Film\"/></media>\n"
          u"<documents><document id=\"doc_1\" name=\"Film\" medium=\"med_1\"/></documents>\n"
          u"</ziziziRU>\n"_s
              .arg(benchProjectUUID.toString(QUuid::WithoutBraces).toUpper(),
                   VKTAdditions::vkt_hexString(
                       VKTProjectProxy::legacyProjectPasswordHashForProjectUUID(benchProjectUUID,
                                                                                QString())))
              .arg(largeMediumBytes);
    const QString document = folder + u"/project.vrqx"_s;
    const QString medium = folder + u"/film.mp4"_s;
    QFile out(document);
    if (!out.open(QIODevice::WriteOnly) || out.write(xml.toUtf8()) < 0)
        return {};
    out.close();
    QFile film(medium);
    if (!film.open(QIODevice::WriteOnly))
        return {};
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(41);
    for (qsizetype i = 0; i + 4 <= block.size(); i += 4) {
        const quint32 value = random.generate();
        memcpy(block.data() + i, &value, 4);
    }
    for (qint64 left = largeMediumBytes; left > 0;) {
        const qint64 n = std::min<qint64>(left, block.size());
        if (film.write(block.constData(), n) != n)
            return {};
        left -= n;
    }
    film.close();
    const QString path = folder + u"/Film.vrqproj"_s;
    const bool zipped = exchangeBenchZip(
        { { document, "project.vrqx", 9 }, { medium, largeMediumEntry.toUtf8(), 0 } }, path);
    QFile::remove(medium);
    return zipped ? path : QString();
}

// minizip alone: the entry read into a new file in 1 MiB blocks, its CRC checked at its close.
// \a syncSeconds: what syncing the file then takes (the library syncs a stored content before
// its record is saved; the plain read leaves that out).
double largeMediumLimitSeconds(const QString &archive, const QString &target, double *syncSeconds)
{
    QElapsedTimer timer;
    timer.start();
    unzFile zip = unzOpen64(QFile::encodeName(archive).constData());
    bool ok = zip && unzLocateFile(zip, largeMediumEntry.toUtf8().constData(), 1) == UNZ_OK
        && unzOpenCurrentFile(zip) == UNZ_OK;
    const int out = ok ? ::open(QFile::encodeName(target).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                       : -1;
    ok = ok && out >= 0;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    while (ok) {
        const int n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = ::write(out, buffer.constData(), size_t(n)) == n;
        total += n;
    }
    if (zip) {
        ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
        unzClose(zip);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (out >= 0) {
        timer.restart();
        ok = ::fsync(out) == 0 && ok;
        *syncSeconds = double(timer.nsecsElapsed()) / 1e9;
        ::close(out);
    }
    QFile::remove(target);
    return ok && total == largeMediumBytes ? seconds : -1;
}

void BM_ImportOneLargeMedium(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString archive = largeMediumFile(folder.path());
    if (archive.isEmpty()) {
        state.SkipWithError("cannot write the container");
        return;
    }
    // Sums over the iterations: the disk is shared, one run alone says little.
    double importSeconds = 0, limitSeconds = 0, syncSeconds = 0;
    qint64 startKiB = 0, growthKiB = 0;
    for (auto _ : state) {
        BenchImportLibrary library;
        if (!library.open()) {
            state.SkipWithError("cannot make the library");
            return;
        }
        // Neither side waits on the other's (or the set-up's) dirty pages.
        ::sync();
        QCoreApplication::processEvents();
        malloc_trim(0);
        startKiB = exchangeBenchResetPeak();
        const double imported = importBenchRun(library, archive);
        growthKiB = std::max(growthKiB, exchangeBenchStatusKiB("VmHWM:") - startKiB);
        if (imported < 0) {
            state.SkipWithError("the import failed");
            return;
        }
        // The stored video goes with the library before the limit writes its own copy.
        library.context.reset();
        library.coordinator.reset();
        library.folder.remove();
        ::sync();
        double synced = 0;
        const double limit
            = largeMediumLimitSeconds(archive, folder.filePath(u"inflated"_s), &synced);
        if (limit < 0) {
            state.SkipWithError("minizip could not read the entry");
            return;
        }
        importSeconds += imported;
        limitSeconds += limit;
        syncSeconds += synced;
        state.SetIterationTime(imported);
    }
    const double iterations = double(state.iterations());
    state.counters["import_s"] = importSeconds / iterations;
    state.counters["limit_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? importSeconds / limitSeconds : 0;
    state.counters["sync_s"] = syncSeconds / iterations;
    state.counters["ratio_with_sync"]
        = limitSeconds > 0 ? importSeconds / (limitSeconds + syncSeconds) : 0;
    state.counters["rss_growth_mb"] = double(growthKiB) / 1024;
    state.counters["start_rss_mb"] = double(startKiB) / 1024;
}
BENCHMARK(BM_ImportOneLargeMedium)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Widgets: the cancel benchmark shows the progress window (offscreen unless asked).
    return runWidgetBenchmarks(argc, argv, [] { ExchangeBenchProject::release(); });
}
