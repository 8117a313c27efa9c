// The REFI-QDA project import.
// - BM_QDPXPositionMaps: the position maps of a 1 MB plain text (every 100th character beyond
//   the Basic Multilingual Plane, lines ended by CR LF) to its LF form, as a text source's
//   document holds it: the chain built and 10,000 selections placed through it, against one
//   pass of NFC over the same text (which the chain's middle stage must make at least). A map
//   that walked the text per selection would be 10¹⁰ steps. Goal: ratio at most 3. The limit
//   leaves out two passes the format requires as well (counting the code points, matching the
//   text against the document's): "required_s" adds them as the libraries make them (the code
//   points by Qt's conversion to UCS-4, the CR LF form made LF and compared), "ratio_required"
//   the map against it.
// - BM_QDPXTextSelections: a container of one text source with 10,000 selections of distinct
//   passages, imported through the exchange import and saved, against making as many quotations
//   at the same passages in one create-quotations run on a document of the same text. Asking the
//   action once per selection rescans the layer each time (quadratic); goal: ratio at most 1.5.
//   "import_s" includes parsing, the document, the codings' absence and the save; "limit_s" is
//   the one run alone. That limit leaves out work the format requires of the figure: reading the
//   project document, making the text's document with its lookup table, and storing the
//   quotations. "required_s" adds them as the libraries do them alone (one xmlTextReader pass
//   over project.qde; the text's page written as the plain-text import writes it and the text
//   import helper's lookup table of it; the imported store's rows inserted with prepared
//   statements into a copy of an empty project store in one transaction), "ratio_required" the
//   import against it. "password_s" is the new project record's password verifier, which every
//   new project derives (the import derives it beside its steps and the project's storing);
//   "phase_…_s" and "step_…_s" the importer's logged phases and their parts.
// - BM_QDPXImportResearchProject: the research-scale project with its contents exported once by
//   the REFI-QDA export, then imported through the exchange import to the saved project, against
//   the work done by the libraries alone: one xmlTextReader pass over its project.qde, the
//   sources' bytes copied, each plain text's page written as the plain-text import writes it
//   and the text import helper building its lookup table from it, and the
//   imported store's rows inserted with prepared statements into a copy of an empty project
//   store in one transaction. The recordings lie in the export's media folder, which a headless
//   import is not given: they stay out of both sides. Goal: ratio at most 4; peak memory under
//   1 GB ("peak_rss_mb", the process's peak during the import; "start_rss_mb" what it held
//   when the import began); "phase_…_s" the import's phases (the importer's log of reading the
//   file and of each step, "phase_store_s" the rest: storing the project and finishing).
// - BM_QDPXImportScaling: the same contents project made with 500 and with 1,000 documents (the
//   codes, memos, groups and networks alike), each exported and imported as above. Goal: the
//   import of 1,000 documents takes at most 2.2 times that of 500 ("ratio").

#include "BenchContentsProject.h"
#include "BenchImportLibrary.h"
#include "BenchProjectStores.h"
#include "BenchRawStore.h"
#include "ExchangeBenchSupport.h"
#include "ImportBenchSupport.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTTextImportHelper.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/Archiving/ZipReader.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// About 1 MB of text in lines ended by CR LF, every 100th character an emoji.
QString positionMapsBenchText()
{
    QString text;
    text.reserve(1 << 20);
    const QString words = u"the interview turned to diet and health again "_s;
    qsizetype column = 0;
    while (text.size() < (1 << 20)) {
        for (const QChar c : words) {
            if (column % 100 == 99)
                text += QString::fromUcs4(U"\U0001F600", 1);
            else
                text += c;
            if (++column % 70 == 0)
                text += u"\r\n"_s;
        }
    }
    return text;
}

void BM_QDPXPositionMaps(benchmark::State &state)
{
    const QString plain = positionMapsBenchText();
    QString target = plain;
    target.replace(u"\r\n"_s, u"\n"_s);
    const qint64 codePoints = plain.toUcs4().size();
    QList<Platform::Range> selections;
    QRandomGenerator random(83);
    for (int i = 0; i < 10000; ++i) {
        const qint64 start = random.bounded(codePoints - 200);
        selections.append({ start, 1 + random.bounded(199) });
    }
    VKTActionContext context;
    VKTImportQDPXProjectFromFile importer(QUrl(), QByteArray(), nullptr, context, QUuid());
    double mapSeconds = 0, limitSeconds = 0, requiredSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QString composed = plain.normalized(QString::NormalizationForm_C);
        benchmark::DoNotOptimize(composed.size());
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        requiredSeconds += double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        const qint64 counted = QStringView(plain).toUcs4().size();
        QString lines = plain;
        lines.replace(u"\r\n"_s, u"\n"_s);
        benchmark::DoNotOptimize(counted + qint64(lines == target));
        requiredSeconds += double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        if (!importer.buildPositionMaps(plain, target)) {
            state.SkipWithError("the target does not hold the text");
            return;
        }
        qint64 sum = 0;
        for (const Platform::Range &range : selections) {
            bool changed = false;
            sum += importer.documentRangeForQDPXRange(range, &changed).location;
        }
        benchmark::DoNotOptimize(sum);
        mapSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    const double iterations = double(state.iterations());
    state.counters["map_s"] = mapSeconds / iterations;
    state.counters["limit_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? mapSeconds / limitSeconds : 0;
    state.counters["required_s"] = requiredSeconds / iterations;
    state.counters["ratio_required"] = requiredSeconds > 0 ? mapSeconds / requiredSeconds : 0;
}
BENCHMARK(BM_QDPXPositionMaps)->Iterations(100)->Unit(benchmark::kMillisecond);

constexpr int selectionsBenchCount = 10000;
constexpr qsizetype selectionsBenchLength = 20;

// One line per selection; each selection the start of its line.
QString selectionsBenchText()
{
    QString text;
    for (int i = 0; i < selectionsBenchCount; ++i)
        text += u"Line %1 of the interview with a few more words.\n"_s.arg(i, 5, 10, QChar(u'0'));
    return text;
}

qsizetype selectionsBenchLineLength()
{
    return u"Line 00000 of the interview with a few more words.\n"_s.size();
}

QString selectionsBenchContainer(const QString &folder, const QString &text)
{
    QString xml = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project "
                  u"xmlns=\"urn:QDA-XML:project:1.0\" name=\"Selections\"><Sources><TextSource "
                  u"guid=\"%1\" name=\"Interview\" plainTextPath=\"internal://text.txt\">\n"_s.arg(
                      QUuid::createUuid().toString(QUuid::WithoutBraces));
    const qsizetype line = selectionsBenchLineLength();
    for (int i = 0; i < selectionsBenchCount; ++i)
        xml += u"<PlainTextSelection guid=\"%1\" name=\"s%2\" startPosition=\"%3\" "
               u"endPosition=\"%4\"/>\n"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces))
                   .arg(i)
                   .arg(i * line)
                   .arg(i * line + selectionsBenchLength);
    xml += u"</TextSource></Sources></Project>\n"_s;
    // The project document also as a file, for the limit's reader pass.
    QFile document(folder + u"/project.qde"_s);
    if (!document.open(QIODevice::WriteOnly) || document.write(xml.toUtf8()) < 0)
        return {};
    document.close();
    const QString path = folder + u"/Selections.qdpx"_s;
    Platform::ZipArchive archive;
    Platform::Error error;
    if (!archive.create(path, &error)
        || !archive.addData(xml.toUtf8(), u"project.qde"_s, {}, &error)
        || !archive.addData(text.toUtf8(), u"sources/text.txt"_s, {}, &error)
        || !archive.close(&error))
        return {};
    return path;
}

// The same passages made in one create-quotations run on a text document of the same lines
// (one paragraph each), made straight in the store with its lookup table.
double selectionsBenchLimit()
{
    BenchProjectStores stores;
    if (!stores.open())
        return -1;
    Platform::ManagedObjectContext *context = stores.project.get();
    auto *project = VKTProject::insertInManagedObjectContext(context);
    project->setName(u"Limit"_s);
    auto *user = VKTUser::insertInManagedObjectContext(context);
    user->setName(u"Bench"_s);
    project->setCurrentUser(user);
    QString html;
    for (int i = 0; i < selectionsBenchCount; ++i)
        html
            += u"<p id=\"%1\">Line %2 of the interview with a few more words.</p>"_s.arg(i + 1).arg(
                i, 5, 10, QChar(u'0'));
    const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
    const auto table
        = VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*dom));
    auto *document = VKTDocument::insertInManagedObjectContext(context);
    document->setName(u"Interview"_s);
    document->setRendererType(VKTRendererTypeText);
    document->setProject(project);
    auto *medium = VKTMedium::insertInManagedObjectContext(context);
    medium->setName(document->name());
    medium->setContentHandle(VKTContentHandle::contentHandleWithData(
        html.toUtf8(), QString(), u"com.tavrel.qhtml2"_s, stores.library.get()));
    document->setMedium(medium);
    auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(context);
    metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
    metadatum->setMedium(medium);
    metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
        Platform::KeyedArchiver::archivedDataWithRootObject(
            QVariant::fromValue(Platform::CodingPtr(table)), false),
        QString(), u"public.data"_s, stores.library.get()));
    auto *layer = VKTLayer::insertInManagedObjectContext(context);
    layer->setDocument(document);
    context->processPendingChanges();
    // Each paragraph's first characters, as the import's selections take them.
    QList<VKTLocatorPtr> locators;
    const qsizetype line = selectionsBenchLineLength() - 1; // no line feed between paragraphs
    for (int i = 0; i < selectionsBenchCount; ++i) {
        const VKTHTMLRange range
            = table->HTMLRangeForCodeUnitRange({ i * line, selectionsBenchLength });
        locators.append(
            std::make_shared<VKTTextLocator>(range, table->naturalRangeForHTMLRange(range)));
    }
    VKTActionContext actions;
    actions.setLibraryContext(stores.library);
    actions.setProjectContext(stores.project);
    QElapsedTimer timer;
    timer.start();
    const auto quotations = std::make_shared<VKTCreateQuotationsAction>(layer, locators);
    const bool made = actions.performAction(quotations)->isSuccess()
        && quotations->quotations().size() == selectionsBenchCount;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    actions.finishSuccessfully(false);
    // The contexts' deferred change processing runs before they go.
    QCoreApplication::processEvents();
    return made ? seconds : -1;
}

void BM_QDPXTextSelections(benchmark::State &state)
{
    BenchImportLibrary library;
    QTemporaryDir files;
    const QString text = selectionsBenchText();
    const QString textFile = files.filePath(u"text.txt"_s);
    QFile out(textFile);
    if (!library.open() || !out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0) {
        state.SkipWithError("the library or the text could not be made");
        return;
    }
    out.close();
    const QString path = selectionsBenchContainer(files.path(), text);
    if (path.isEmpty()) {
        state.SkipWithError("the container could not be written");
        return;
    }
    const QString emptyStore = files.filePath(u"Empty.sqlite"_s);
    if (!importBenchEmptyStore(emptyStore)) {
        state.SkipWithError("cannot make an empty store");
        return;
    }
    double imported = 0, limit = 0, reader = 0, tables = 0, inserts = 0, password = 0;
    ImportBenchTimes times;
    for (auto _ : state) {
        // On a background thread while the main thread serves the library; then the library is
        // saved (the project moves into place) and the import finished.
        {
            ImportBenchPhases log("tavrel.qdpximport");
            imported = importBenchRun(library, path);
            times = log.times();
        }
        if (imported < 0) {
            state.SkipWithError("the import failed");
            return;
        }
        ImportBenchRows rows;
        const QString store = BenchRawStore::projectStoreBelow(library.folder.path());
        if (store.isEmpty() || !rows.read(store)) {
            state.SkipWithError("cannot read the imported store");
            return;
        }
        limit = selectionsBenchLimit();
        if (limit <= 0) {
            state.SkipWithError("the limit could not be measured");
            return;
        }

        reader = importBenchReaderPass(files.filePath(u"project.qde"_s),
                                       XML_PARSE_NONET | XML_PARSE_HUGE, true);
        QElapsedTimer timer;
        timer.start();
        const QString page = textFile + u".html"_s;
        Platform::Error pageError;
        QFile written(page);
        qsizetype made = 0;
        if (VKTCreateContentHandlesAction::writePageOfPlainTextFile(textFile, page, 1 << 20,
                                                                    &pageError)
            && written.open(QIODevice::ReadOnly)) {
            VKTTextImportHelper helper;
            made = helper.createTextLookupTableForContentData(written.readAll());
        }
        tables = double(timer.nsecsElapsed()) / 1e9;
        written.remove();
        const QString target = files.filePath(u"Target.sqlite"_s);
        QFile::remove(target);
        QFile::copy(emptyStore, target);
        inserts = rows.insert(target);
        QFile::remove(target);
        if (!made || inserts < 0) {
            state.SkipWithError("the required work could not be measured");
            return;
        }
        timer.restart();
        benchmark::DoNotOptimize(
            VKTProjectProxy::projectPasswordHashForProjectUUID(QUuid::createUuid(), QString()));
        password = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(imported);
    }
    const double required = limit + reader + tables + inserts;
    state.counters["import_s"] = imported;
    state.counters["limit_s"] = limit;
    state.counters["ratio"] = limit > 0 ? imported / limit : 0;
    state.counters["reader_s"] = reader;
    state.counters["tables_s"] = tables;
    state.counters["inserts_s"] = inserts;
    state.counters["required_s"] = required;
    state.counters["ratio_required"] = required > 0 ? imported / required : 0;
    state.counters["password_s"] = password;
    state.counters["selections"] = selectionsBenchCount;
    times.addCounters(state, imported);
}
BENCHMARK(BM_QDPXTextSelections)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_QDPXImportResearchProject(benchmark::State &state)
{
    ExchangeBenchProject &bench = ExchangeBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    QTemporaryDir folder;
    const QString archive = folder.filePath(u"Research.qdpx"_s);
    // The exported project is not needed again: its stores close before the import.
    if (!importBenchExportAndRelease(state, bench, archive,
                                     VKTExportProjectAction::containerFormatQDPX))
        return;
    // The limit's inputs: the entries as files, the texts among them.
    QString projectFile;
    QStringList sources;
    QStringList texts;
    for (const auto &[name, path] : importBenchUnpack(archive, folder.filePath(u"entries"_s))) {
        if (name == u"project.qde"_s) {
            projectFile = path;
        } else {
            sources.append(path);
            if (name.endsWith(u".txt"_s))
                texts.append(path);
        }
    }
    if (projectFile.isEmpty()) {
        state.SkipWithError("the archive holds no project document");
        return;
    }
    // An empty project's store, the target of the raw inserts.
    const QString emptyStore = folder.filePath(u"Empty.sqlite"_s);
    if (!importBenchEmptyStore(emptyStore)) {
        state.SkipWithError("cannot make an empty store");
        return;
    }

    importBenchResearch(
        state, archive, "tavrel.qdpximport", sources, emptyStore,
        folder.filePath(u"Target.sqlite"_s), [&](ImportBenchLimit &limit) -> const char * {
            limit.reader
                = importBenchReaderPass(projectFile, XML_PARSE_NONET | XML_PARSE_HUGE, false);

            // Each text's page written as the plain-text import writes it, and its lookup table.
            QElapsedTimer timer;
            timer.start();
            qsizetype tables = 0;
            Platform::Error pageError;
            for (const QString &text : std::as_const(texts)) {
                const QString page = text + u".html"_s;
                QFile written(page);
                if (VKTCreateContentHandlesAction::writePageOfPlainTextFile(text, page, 1 << 20,
                                                                            &pageError)
                    && written.open(QIODevice::ReadOnly)) {
                    VKTTextImportHelper helper;
                    tables += helper.createTextLookupTableForContentData(written.readAll());
                }
                written.remove();
            }
            limit.tables = double(timer.nsecsElapsed()) / 1e9;
            return tables == texts.size() ? nullptr
                                          : "the limit could not build every text's lookup table";
        });
}
BENCHMARK(BM_QDPXImportResearchProject)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The contents project with \a documents documents, exported into \a folder and imported into a
// fresh library: the import's seconds, or -1.
double scalingBenchImport(int documents, const QString &folder)
{
    const QString archive = folder + u"/Research-%1.qdpx"_s.arg(documents);
    {
        ExchangeBenchProject bench;
        if (!bench.stores.open())
            return -1;
        VKTProject *record
            = fillBenchContentsProject(bench.stores.project.get(), bench.stores.library.get(), 1024,
                                       BenchContentsWords::Ten, documents);
        Platform::Error error;
        bench.ready = bench.stores.library->save(&error) && bench.stores.project->save(&error);
        bench.projectID = record->objectID();
        const VKTActionResultPtr exported = bench.ready
            ? exchangeBenchExport(bench, archive, VKTExportProjectAction::containerFormatQDPX)
            : nullptr;
        // The contexts' deferred change processing runs before they go.
        QCoreApplication::processEvents();
        if (!exported || exported->isFailure())
            return -1;
    }
    QCoreApplication::processEvents();
    BenchImportLibrary library;
    if (!library.open())
        return -1;
    const double seconds = importBenchRun(library, archive);
    QFile::remove(archive);
    return seconds;
}

void BM_QDPXImportScaling(benchmark::State &state)
{
    QTemporaryDir folder;
    double half = 0, whole = 0;
    for (auto _ : state) {
        half = scalingBenchImport(500, folder.path());
        whole = scalingBenchImport(1000, folder.path());
        if (half <= 0 || whole <= 0) {
            state.SkipWithError("a project could not be made, exported or imported");
            return;
        }
        state.SetIterationTime(whole);
    }
    state.counters["import_500_s"] = half;
    state.counters["import_1000_s"] = whole;
    state.counters["ratio"] = whole / half;
}
BENCHMARK(BM_QDPXImportScaling)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ExchangeBenchProject::release();
    return 0;
}
