// The code co-occurrence table of 500 × 500 codes beside its limit: plain SQLite computing the
// same P, A and B of every cell on a copy of the store (the quotations' ranges per document
// self-joined on overlap, joined with the codings on both sides, grouped by code pair). The
// project is generated here: 200 text documents of 50 quotations each at real code-unit ranges
// (about 30 % overlapping the one before), each coded with 1 to 4 of 500 codes. Each run
// computes the table in a private child of a fresh context over the store, under a progress
// monitor as the window's worker does, so the relation map, the query terms and the quotation
// sets are built anew, without a filter and with a quotation filter (the quotations of the
// first 250 codes). Counters: "ratio" (the table's time over the limit's; "goal_ratio" 1.5
// beside it), "limit_ms", "goal_ms" (2,000, the most the table may take), "map_ms" (the
// relation map alone), "pairs" (all pairs of the table), "limit_pairs" (the limit's, equal to
// "pairs" without the filter). The limit is given the quotations' ranges:
// "decode_ms" reads and decodes every stored locator, which the table must do, and
// "ratio_with_decode" divides by both. The same table of 500 codes on the research-scale
// project with its contents (1,000 texts, 100,000 quotations each coded twice, 5,000 codes; the
// first 500 codes by key), its quotations' ranges taken from their documents' lookup tables
// beforehand: BM_CooccurrenceTableContents500, both ways and with the same counters, the limit
// counting the pairs of those 500 codes alone. Besides, per run: "peak_mb" (the peak resident
// memory during the computation over the resident memory before it) and "held_mb" (what the
// finished table still holds), and the stages timed one after the other in another fresh child:
// "stage_map_ms" (the relation map of the context's positions), "stage_filters_ms" (the filter
// terms), "stage_quotation_sets_ms" (the codes' quotation sets) and "stage_pairs_ms" (the table
// made with these ready, which leaves the pairs).
//
// Then the code-document table of 5,000 codes × 1,000 documents in quotation mode (100
// quotations per document, 1 to 4 codes each) beside plain SQLite counting the distinct
// quotations of every (document, code) from a copy of the store. Counters: "ratio",
// "limit_ms", "cells" (the counts kept, one per coded (document, code)), "limit_cells" (the
// limit's rows, equal), "rss_mb" (the resident memory the run added, table included).
//
// Last, the code-document table in word mode, 50 codes × the 1,000 texts of the research-scale
// project with its contents (about 30 KB of seeded Zipf pseudo-words each), beside ICU's word
// break iterator alone over the same united ranges of each code's quotations per text, read
// beforehand. Counters: "ratio", "limit_ms", "words" (the table's, over all cells) and
// "limit_words" (equal). The limit is given the texts and ranges, which the table must read:
// "read_ms" is that reading alone in a fresh context (the codes' quotations in one fetch, each
// one's document text once and its text ranges), and "ratio_with_reads" divides by both.

#include "BenchContentsProject.h"
#include "BenchProjectStores.h"
#include "BenchRawStore.h"
#include "BenchWordBreaks.h"

#include "AnalysisTables/VKTAnalysisTableSupport.h"
#include "AnalysisTables/VKTTagCooccurrenceTable.h"
#include "AnalysisTables/VKTTagCooccurrenceTableResult.h"
#include "AnalysisTables/VKTTagDocumentTable.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTEphemeralQueryTerm+VKTFilters.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int benchDocuments = 200;
constexpr int benchQuotationsPerDocument = 50;
constexpr int benchCodes = 500;

struct BenchRange
{
    qint64 quotation, document, start, end;
};

// The stores of a generated project, with the store's path and fresh contexts over it.
struct GeneratedBenchProject
{
    BenchProjectStores stores;
    bool ready = false;

    QString storePath() const { return stores.folder.filePath(u"Project.sqlite"_s); }

    std::shared_ptr<VKTManagedObjectContext> freshContext() const
    {
        return benchFreshContext(stores);
    }
};

// \a count codes named "Code 0", "Code 1", … in \a context.
std::vector<VKTTag *> insertCodes(VKTManagedObjectContext *context, int count)
{
    std::vector<VKTTag *> tags;
    for (int c = 0; c < count; ++c) {
        auto *tag = VKTTag::insertInManagedObjectContext(context);
        tag->setName(u"Code %1"_s.arg(c));
        tags.push_back(tag);
    }
    return tags;
}

// Codes \a quotation with 1 to 4 distinct codes of \a tags drawn from \a generator.
void codeAtRandom(VKTManagedObjectContext *context, const QString &linkEntity,
                  QRandomGenerator &generator, const std::vector<VKTTag *> &tags,
                  VKTQuotation *quotation)
{
    const int codings = 1 + generator.bounded(4);
    QSet<int> chosen;
    while (chosen.size() < codings)
        chosen.insert(generator.bounded(int(tags.size())));
    for (const int c : chosen) {
        Platform::ManagedObject *link = context->insertNewObject(linkEntity);
        link->setToOne(u"source"_s, tags[std::size_t(c)]);
        link->setToOne(u"target"_s, quotation);
    }
}

// Saves the generated project, saying on the error stream why it could not.
bool saveProject(VKTManagedObjectContext *context)
{
    Platform::Error error;
    if (context->save(&error))
        return true;
    std::fprintf(stderr, "save failed: %s\n", qPrintable(error.localizedDescription()));
    return false;
}

// The research-scale project with its contents in \a stores, saved; says on the error stream
// why it could not.
bool makeContentsProject(BenchProjectStores &stores,
                         BenchContentsWords vocabulary = BenchContentsWords::Ten)
{
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    if (!stores.open())
        return false;
    fillBenchContentsProject(stores.project.get(), stores.library.get(), 1024, vocabulary);
    return saveProject(stores.library.get()) && saveProject(stores.project.get());
}

// A generated project with its quotations' ranges in code units, for the limit.
struct RangedBenchProject : GeneratedBenchProject
{
    std::vector<BenchRange> ranges;
};

struct CooccurrenceBenchProject : RangedBenchProject
{
    CooccurrenceBenchProject()
    {
        VKTQueryModelHooks::install();
        if (!stores.open())
            return;
        VKTManagedObjectContext *context = stores.project.get();
        QRandomGenerator generator(7);
        const std::vector<VKTTag *> tags = insertCodes(context, benchCodes);
        const QString linkEntity = VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation);
        quint64 number = 0;
        for (int d = 0; d < benchDocuments; ++d) {
            auto *document = VKTDocument::insertInManagedObjectContext(context);
            document->setNumberValue(quint64(d + 1));
            auto *layer = VKTLayer::insertInManagedObjectContext(context);
            layer->setDocument(document);
            qint64 position = 0;
            qint64 previousEnd = 0;
            for (int q = 0; q < benchQuotationsPerDocument; ++q) {
                const qint64 length = 20 + generator.bounded(400);
                // About 30 % start inside the quotation before.
                const qint64 start = (q > 0 && generator.bounded(10) < 3)
                    ? previousEnd - 1 - generator.bounded(qint64(10))
                    : position + generator.bounded(200);
                auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
                quotation->setLayer(layer);
                quotation->setNumberValue(++number);
                const VKTCodeUnitTextLocator locator(Platform::Range { start, length });
                quotation->setLocatorObject(&locator);
                ranges.push_back({ quotation->objectID().key(), document->objectID().key(), start,
                                   start + length });
                previousEnd = start + length;
                position = std::max(position, previousEnd);
                codeAtRandom(context, linkEntity, generator, tags, quotation);
            }
        }
        ready = saveProject(context);
    }
};

CooccurrenceBenchProject &cooccurrenceBenchProject()
{
    static CooccurrenceBenchProject project;
    return project;
}

// The research-scale project with its contents, each quotation's range the code units its text
// locator stands for in its document's text.
struct ContentsCooccurrenceBenchProject : RangedBenchProject
{
    ContentsCooccurrenceBenchProject()
    {
        if (!makeContentsProject(stores))
            return;
        const auto context = freshContext();
        for (Platform::ManagedObject *object :
             context->fetch(Platform::FetchRequest(VKTDocument::entityName()))
                 .value_or(QList<Platform::ManagedObject *>())) {
            auto *document = dynamic_cast<VKTDocument *>(object);
            if (!document || document->rendererType() != VKTRendererTypeText)
                continue;
            const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
                VKTDocumentView::textLookupTable(document));
            if (!table)
                return;
            for (VKTLayer *layer : document->layers())
                for (VKTQuotation *quotation : layer->quotations()) {
                    const VKTLocatorPtr locator = quotation->locatorObject();
                    const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
                    if (!text)
                        return;
                    const Platform::Range range
                        = table->codeUnitRangeForHTMLRange(text->HTMLRange());
                    ranges.push_back({ quotation->objectID().key(), document->objectID().key(),
                                       range.location, range.location + range.length });
                }
        }
        ready = ranges.size() == 100000;
    }
};

// P of every cell and A, B of every code from a copy of the store, in nanoseconds, for the
// codes whose keys are at most \a lastCode; the pairs counted go to \a pairs. The limit is given
// the quotations' ranges: \a decodeMs gets the time of every stored locator read from the copy
// and decoded, which the table must do.
qint64 rawCooccurrences(const RangedBenchProject &project, qint64 lastCode, qint64 &pairs,
                        double &decodeMs)
{
    const QString copy = project.stores.folder.filePath(u"raw-cooccurrence.sqlite"_s);
    sqlite3 *db = BenchRawStore::openRawCopy(project.storePath(), copy);
    if (!db)
        return -1;
    const BenchRawStore::RawTable link
        = BenchRawStore::rawTable(db, VKTTagQuotationLink::entityName());
    const QString source = BenchRawStore::rawColumnNamed(link, u"source"_s);
    const QString target = BenchRawStore::rawColumnNamed(link, u"target"_s);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db,
                 "CREATE TEMP TABLE R(q INTEGER PRIMARY KEY, doc INTEGER, s INTEGER, e INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO R VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr);
    for (const BenchRange &range : project.ranges) {
        sqlite3_bind_int64(insert, 1, range.quotation);
        sqlite3_bind_int64(insert, 2, range.document);
        sqlite3_bind_int64(insert, 3, range.start);
        sqlite3_bind_int64(insert, 4, range.end);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE INDEX temp.R_doc ON R(doc, s)", nullptr, nullptr, nullptr);
    // The codings as integer (quotation, code) rows: the link columns' declared types keep
    // SQLite from searching an index of them by a quotation's integer key.
    const QByteArray codings
        = u"CREATE TEMP TABLE C(q INTEGER, code INTEGER); "
          "INSERT INTO C SELECT CAST(\"%2\" AS INTEGER), CAST(\"%3\" AS INTEGER) FROM \"%1\" "
          "WHERE CAST(\"%3\" AS INTEGER) <= %4; "
          "CREATE INDEX temp.C_q ON C(q, code)"_s
              .arg(link.name, target, source, QString::number(lastCode))
              .toUtf8();
    sqlite3_exec(db, codings.constData(), nullptr, nullptr, nullptr);
    // Ranges overlap when each starts before the other ends. A range that overlaps ra starts
    // after ra.s minus the longest range, so the join reads a bounded run of the (doc, s) index
    // per quotation; CROSS JOIN keeps SQLite from reordering the join around the codings.
    qint64 longest = 0;
    for (const BenchRange &range : project.ranges)
        longest = std::max(longest, range.end - range.start);
    const QByteArray cells
        = "SELECT ca.code, cb.code, count(*) FROM R ra CROSS JOIN R rb "
          "ON rb.doc = ra.doc AND rb.s > ra.s - ?1 AND rb.s < ra.e AND rb.e > ra.s "
          "CROSS JOIN C ca ON ca.q = ra.q CROSS JOIN C cb ON cb.q = rb.q "
          "WHERE ca.code != cb.code GROUP BY ca.code, cb.code";
    const QByteArray sizes = "SELECT code, count(DISTINCT q) FROM C GROUP BY code";
    pairs = 0;
    qint64 quotations = 0;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, cells.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "limit query failed: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return -1;
    }
    sqlite3_bind_int64(statement, 1, longest);
    while (sqlite3_step(statement) == SQLITE_ROW)
        pairs += sqlite3_column_int64(statement, 2);
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, sizes.constData(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        quotations += sqlite3_column_int64(statement, 1);
    sqlite3_finalize(statement);
    const qint64 elapsed = timer.nsecsElapsed();
    benchmark::DoNotOptimize(quotations);
    qint64 decoded = 0;
    decodeMs = BenchRawStore::rawDecodeQuotationLocators(db, &decoded);
    sqlite3_close(db);
    QFile::remove(copy);
    return decoded == qint64(project.ranges.size()) ? elapsed : -1;
}

// The resident and the peak resident memory of the process in megabytes (VmRSS, VmHWM).
std::pair<double, double> residentAndPeakMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return { 0, 0 };
    double resident = 0;
    double peak = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const auto kilobytes
            = [&] { return line.simplified().split(' ').value(1).toDouble() / 1e3; };
        if (line.startsWith("VmRSS:"))
            resident = kilobytes();
        else if (line.startsWith("VmHWM:"))
            peak = kilobytes();
    }
    return { resident, peak };
}

// Starts the peak resident memory afresh from the current one (Linux 4.0 and later).
void resetPeakMemory()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The stages of one table, each in order in one fresh worker child, in milliseconds: the
// relation map of the context's positions, the filter terms' allowed IDs, the codes' quotation
// sets (every term made first, then each read and restricted), and then the table itself, whose
// map and terms are then ready, which leaves the pairs.
struct CooccurrenceStages
{
    double map = 0, filters = 0, quotationSets = 0, pairs = 0;
};

CooccurrenceStages cooccurrenceStages(const RangedBenchProject &project,
                                      const QList<VKTTag *> &tags,
                                      const VKTEphemeralQueryTerms &terms,
                                      const std::shared_ptr<VKTManagedObjectContext> &context)
{
    CooccurrenceStages stages;
    const auto child = benchWorkerContext(context, project.stores);
    Platform::CapturingDiagnosticsSink quiet(Platform::LogLevel::Error);
    VKTProgressMonitor monitor;
    child->performAndWait([&] {
        monitor.performBlock([&] {
            QElapsedTimer timer;
            timer.start();
            const auto map = VKTQuotationQuotationRelationMap::
                quotationQuotationRelationMapIncludingPendingChanges(child.get());
            benchmark::DoNotOptimize(map.get());
            stages.map = double(timer.nsecsElapsed()) / 1e6;

            timer.restart();
            VKTAnalysisTableSupport::Progress progress;
            const auto allowedQuotations = VKTAnalysisTableSupport::allowedIDsOfFilterTerms(
                terms, VKTResultTypeWithEntityType(VKTEntityTypeQuotation), child.get(), progress);
            const auto allowedCodes = VKTAnalysisTableSupport::allowedIDsOfFilterTerms(
                terms, VKTResultTypeWithEntityType(VKTEntityTypeTag), child.get(), progress);
            stages.filters = double(timer.nsecsElapsed()) / 1e6;

            timer.restart();
            QList<VKTTag *> childTags;
            std::vector<VKTComputationQueryTermPointer> linked;
            for (VKTTag *tag : tags) {
                Platform::Error error;
                auto *own
                    = dynamic_cast<VKTTag *>(child->existingObjectWithID(tag->objectID(), &error));
                childTags.append(own);
                if (own)
                    linked.push_back(VKTTagQueries::linkedWithQuotationsComputationQueryTerm(own));
            }
            qsizetype quotations = 0;
            for (const VKTComputationQueryTermPointer &term : linked) {
                VKTResultIDs ids = VKTAnalysisTableSupport::validResultIDs(term);
                if (allowedQuotations && *allowedQuotations)
                    ids = ids.intersected(**allowedQuotations);
                quotations += ids.size();
            }
            benchmark::DoNotOptimize(quotations);
            benchmark::DoNotOptimize(allowedCodes);
            stages.quotationSets = double(timer.nsecsElapsed()) / 1e6;

            timer.restart();
            const auto table = VKTTagCooccurrenceTable::makeWithFirstTags(childTags, childTags,
                                                                          terms, child.get());
            benchmark::DoNotOptimize(table.get());
            stages.pairs = double(timer.nsecsElapsed()) / 1e6;
        });
    });
    return stages;
}

// The goals beside the limit: the table at most 1.5 times the limit's time, and under 2 s.
constexpr double cooccurrenceGoalRatio = 1.5;
constexpr double cooccurrenceGoalMs = 2000;

// The table of the first 500 codes of \a project by key, with the first 250 as the quotation
// filter when \a filtered.
void runCooccurrenceTable(benchmark::State &state, const RangedBenchProject &project, bool filtered)
{
    if (!project.ready) {
        state.SkipWithError("the project could not be made");
        return;
    }
    double tableSeconds = 0;
    double limitSeconds = 0;
    double mapSeconds = 0;
    double decodeMs = 0;
    qint64 tablePairs = 0;
    qint64 limitPairs = 0;
    double peakMegabytes = 0;
    double heldMegabytes = 0;
    CooccurrenceStages stages;
    for (auto _ : state) {
        const std::shared_ptr<VKTManagedObjectContext> context = project.freshContext();
        auto fetched = context->fetch(Platform::FetchRequest(VKTTag::entityName()));
        QList<VKTTag *> tags;
        for (Platform::ManagedObject *object : fetched.value_or(QList<Platform::ManagedObject *>()))
            tags.append(static_cast<VKTTag *>(object));
        std::sort(tags.begin(), tags.end(), [](const VKTTag *a, const VKTTag *b) {
            return a->objectID().key() < b->objectID().key();
        });
        tags = tags.mid(0, benchCodes);
        const qint64 lastCode = tags.isEmpty() ? 0 : tags.last()->objectID().key();
        VKTEphemeralQueryTerms terms;
        if (filtered)
            terms.append(VKTEphemeralQueryTermFilters::quotationFilterByTags(
                tags.mid(0, 250), VKTEntityFilterModeAny));

        // As the window runs it: in a private child context, under a progress monitor.
        const auto child = benchWorkerContext(context, project.stores);
        // The worker runs off the main thread; here the engine's main-thread warning would be
        // written once per code inside the measured time.
        std::optional<Platform::CapturingDiagnosticsSink> quiet(std::in_place,
                                                                Platform::LogLevel::Error);
        // What earlier runs freed goes back to the system first, or this run's table would
        // reuse it unseen.
        malloc_trim(0);
        resetPeakMemory();
        const double residentBefore = residentAndPeakMegabytes().first;
        QElapsedTimer timer;
        timer.start();
        std::shared_ptr<VKTTagCooccurrenceTable> table;
        VKTProgressMonitor monitor;
        child->performAndWait([&] {
            monitor.performBlock([&] {
                table = VKTTagCooccurrenceTable::makeWithFirstTags(tags, tags, terms, child.get());
            });
        });
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const auto [residentAfter, peakAfter] = residentAndPeakMegabytes();
        peakMegabytes = peakAfter - residentBefore;
        heldMegabytes = residentAfter - residentBefore;
        quiet.reset();
        state.SetIterationTime(seconds);
        tableSeconds += seconds;
        tablePairs = 0;
        if (table)
            for (const auto &row : table->resultsForSecondTagID())
                for (const auto &cell : row)
                    tablePairs += cell->numberOfCooccurrences();

        state.PauseTiming();
        const std::shared_ptr<VKTManagedObjectContext> mapContext = project.freshContext();
        timer.restart();
        const VKTQuotationQuotationRelationMap map(mapContext.get(), true);
        mapSeconds += double(timer.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(map.quotationIDs().size());
        double runDecodeMs = 0;
        const qint64 limitNanoseconds
            = rawCooccurrences(project, lastCode, limitPairs, runDecodeMs);
        if (limitNanoseconds < 0) {
            state.SkipWithError("the limit could not be computed");
            return;
        }
        limitSeconds += double(limitNanoseconds) / 1e9;
        decodeMs += runDecodeMs;
        table.reset();
        stages = cooccurrenceStages(project, tags, terms, project.freshContext());
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["ratio"] = limitSeconds > 0 ? tableSeconds / limitSeconds : 0;
    state.counters["goal_ratio"] = cooccurrenceGoalRatio;
    state.counters["table_ms"] = tableSeconds / runs * 1e3;
    state.counters["limit_ms"] = limitSeconds / runs * 1e3;
    state.counters["goal_ms"] = cooccurrenceGoalMs;
    state.counters["map_ms"] = mapSeconds / runs * 1e3;
    state.counters["decode_ms"] = decodeMs / runs;
    state.counters["ratio_with_decode"]
        = limitSeconds + decodeMs / 1e3 > 0 ? tableSeconds / (limitSeconds + decodeMs / 1e3) : 0;
    state.counters["pairs"] = double(tablePairs);
    // The limit counts every cell with both codes unfiltered; equal only without the filter.
    state.counters["limit_pairs"] = double(limitPairs);
    state.counters["stage_map_ms"] = stages.map;
    state.counters["stage_filters_ms"] = stages.filters;
    state.counters["stage_quotation_sets_ms"] = stages.quotationSets;
    state.counters["stage_pairs_ms"] = stages.pairs;
    state.counters["peak_mb"] = peakMegabytes;
    state.counters["held_mb"] = heldMegabytes;
    if (!filtered && tablePairs != limitPairs)
        state.SkipWithError("the table and the limit counted other pairs");
}

void BM_CooccurrenceTable500x500(benchmark::State &state)
{
    runCooccurrenceTable(state, cooccurrenceBenchProject(), state.range(0) != 0);
}

BENCHMARK(BM_CooccurrenceTable500x500)
    ->ArgName("quotationFilter")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CooccurrenceTableContents500(benchmark::State &state)
{
    static ContentsCooccurrenceBenchProject project;
    runCooccurrenceTable(state, project, state.range(0) != 0);
}

BENCHMARK(BM_CooccurrenceTableContents500)
    ->ArgName("quotationFilter")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr int documentBenchDocuments = 1000;
constexpr int documentBenchQuotations = 100;
constexpr int documentBenchCodes = 5000;

struct TagDocumentBenchProject : GeneratedBenchProject
{
    TagDocumentBenchProject()
    {
        VKTQueryModelHooks::install();
        if (!stores.open())
            return;
        VKTManagedObjectContext *context = stores.project.get();
        QRandomGenerator generator(11);
        const std::vector<VKTTag *> tags = insertCodes(context, documentBenchCodes);
        const QString linkEntity = VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation);
        quint64 number = 0;
        for (int d = 0; d < documentBenchDocuments; ++d) {
            auto *document = VKTDocument::insertInManagedObjectContext(context);
            document->setNumberValue(quint64(d + 1));
            auto *layer = VKTLayer::insertInManagedObjectContext(context);
            layer->setDocument(document);
            for (int q = 0; q < documentBenchQuotations; ++q) {
                auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
                quotation->setLayer(layer);
                quotation->setNumberValue(++number);
                const VKTCodeUnitTextLocator locator(Platform::Range { q * 300, 200 });
                quotation->setLocatorObject(&locator);
                codeAtRandom(context, linkEntity, generator, tags, quotation);
            }
        }
        ready = saveProject(context);
    }
};

TagDocumentBenchProject &tagDocumentBenchProject()
{
    static TagDocumentBenchProject project;
    return project;
}

// The distinct quotations of every (document, code) from a copy of the store, in nanoseconds;
// the rows go to \a cells.
qint64 rawTagDocumentCounts(const TagDocumentBenchProject &project, qint64 &cells)
{
    const QString copy = project.stores.folder.filePath(u"raw-tagdocument.sqlite"_s);
    sqlite3 *db = BenchRawStore::openRawCopy(project.storePath(), copy);
    if (!db)
        return -1;
    const BenchRawStore::RawTable link
        = BenchRawStore::rawTable(db, VKTTagQuotationLink::entityName());
    const BenchRawStore::RawTable quotation
        = BenchRawStore::rawTable(db, VKTQuotation::entityName());
    const BenchRawStore::RawTable layer = BenchRawStore::rawTable(db, VKTLayer::entityName());
    QElapsedTimer timer;
    timer.start();
    // Codings and the quotations' documents as integer rows (the declared types of the link
    // columns keep SQLite off their indexes), then one grouped count.
    const QByteArray prepare
        = u"CREATE TEMP TABLE C(q INTEGER, code INTEGER); "
          "INSERT INTO C SELECT CAST(\"%2\" AS INTEGER), CAST(\"%3\" AS INTEGER) FROM \"%1\"; "
          "CREATE TEMP TABLE Q(q INTEGER PRIMARY KEY, doc INTEGER); "
          "INSERT INTO Q SELECT quotation.\"%5\", CAST(layer.\"%8\" AS INTEGER) "
          "FROM \"%4\" quotation JOIN \"%7\" layer "
          "ON layer.\"%9\" = CAST(quotation.\"%6\" AS INTEGER)"_s
              .arg(link.name, BenchRawStore::rawColumnNamed(link, u"target"_s),
                   BenchRawStore::rawColumnNamed(link, u"source"_s), quotation.name, quotation.key,
                   BenchRawStore::rawColumnNamed(quotation, u"layer"_s), layer.name,
                   BenchRawStore::rawColumnNamed(layer, u"document"_s), layer.key)
              .toUtf8();
    char *message = nullptr;
    if (sqlite3_exec(db, prepare.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "limit preparation failed: %s\n", message);
        sqlite3_free(message);
        sqlite3_close(db);
        return -1;
    }
    const QByteArray counts = "SELECT Q.doc, C.code, count(DISTINCT C.q) FROM C "
                              "JOIN Q ON Q.q = C.q GROUP BY Q.doc, C.code";
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, counts.constData(), -1, &statement, nullptr);
    cells = 0;
    qint64 sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++cells;
        sum += sqlite3_column_int64(statement, 2);
    }
    sqlite3_finalize(statement);
    const qint64 elapsed = timer.nsecsElapsed();
    benchmark::DoNotOptimize(sum);
    sqlite3_close(db);
    QFile::remove(copy);
    return elapsed;
}

// The resident memory of the process in megabytes.
double residentMegabytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / 1e6 : 0;
}

void BM_TagDocumentTable5000x1000(benchmark::State &state)
{
    TagDocumentBenchProject &project = tagDocumentBenchProject();
    if (!project.ready) {
        state.SkipWithError("the project could not be made");
        return;
    }
    double tableSeconds = 0;
    double limitSeconds = 0;
    double addedMegabytes = 0;
    qint64 cells = 0;
    qint64 limitCells = 0;
    for (auto _ : state) {
        const std::shared_ptr<VKTManagedObjectContext> context = project.freshContext();
        const auto ids = [&](const QString &entity) {
            QList<Platform::ObjectID> list;
            for (Platform::ManagedObject *object :
                 context->fetch(Platform::FetchRequest(entity))
                     .value_or(QList<Platform::ManagedObject *>()))
                list.append(object->objectID());
            std::sort(list.begin(), list.end(),
                      [](const auto &a, const auto &b) { return a.key() < b.key(); });
            return list;
        };
        const QList<Platform::ObjectID> tagIDs = ids(VKTTag::entityName());
        const QList<Platform::ObjectID> documentIDs = ids(VKTDocument::entityName());
        const auto child = benchWorkerContext(context, project.stores);
        std::optional<Platform::CapturingDiagnosticsSink> quiet(std::in_place,
                                                                Platform::LogLevel::Error);
        const double before = residentMegabytes();
        QElapsedTimer timer;
        timer.start();
        std::shared_ptr<VKTTagDocumentTable> table;
        VKTProgressMonitor monitor;
        child->performAndWait([&] {
            monitor.performBlock([&] {
                table = VKTTagDocumentTable::make(Platform::ObjectID(), documentIDs, {}, tagIDs, {},
                                                  std::make_shared<VKTTagDocumentTableOptions>(),
                                                  {}, child.get());
            });
        });
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        addedMegabytes = residentMegabytes() - before;
        quiet.reset();
        state.SetIterationTime(seconds);
        tableSeconds += seconds;
        cells = 0;
        if (table) {
            for (qint64 column = 0; column < qint64(documentIDs.size()); ++column)
                for (qint64 row = 0; row < qint64(tagIDs.size()); ++row)
                    cells += table->resultForColumn(column, row, 0)->absoluteFrequency > 0;
        }
        state.PauseTiming();
        const qint64 limitNanoseconds = rawTagDocumentCounts(project, limitCells);
        if (limitNanoseconds < 0) {
            state.SkipWithError("the limit could not be computed");
            return;
        }
        limitSeconds += double(limitNanoseconds) / 1e9;
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["ratio"] = limitSeconds > 0 ? tableSeconds / limitSeconds : 0;
    state.counters["table_ms"] = tableSeconds / runs * 1e3;
    state.counters["limit_ms"] = limitSeconds / runs * 1e3;
    state.counters["cells"] = double(cells);
    state.counters["limit_cells"] = double(limitCells);
    state.counters["rss_mb"] = addedMegabytes;
}

BENCHMARK(BM_TagDocumentTable5000x1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct TagDocumentWordsBenchProject
{
    BenchProjectStores stores;
    bool ready = false;
    QList<Platform::ObjectID> documentIDs;
    QList<Platform::ObjectID> tagIDs;
    // Per code and text, the united ranges of the code's quotations, with the text.
    QList<std::pair<QString, Platform::Range>> runs;
    // The quotations of those codes.
    QList<Platform::ObjectID> quotationIDs;

    TagDocumentWordsBenchProject()
    {
        ready = makeContentsProject(stores, BenchContentsWords::Zipf);
        if (!ready)
            return;
        const auto context = freshContext();
        Platform::FetchRequest documents(VKTDocument::entityName());
        documents.sortDescriptors = { Platform::SortDescriptor(u"number"_s) };
        for (Platform::ManagedObject *object :
             context->fetch(documents).value_or(QList<Platform::ManagedObject *>())) {
            auto *document = dynamic_cast<VKTDocument *>(object);
            if (document && document->rendererType() == VKTRendererTypeText)
                documentIDs.append(document->objectID());
        }
        Platform::FetchRequest codes(VKTTag::entityName());
        codes.sortDescriptors = { Platform::SortDescriptor(u"name"_s) };
        for (Platform::ManagedObject *object :
             context->fetch(codes).value_or(QList<Platform::ManagedObject *>())) {
            auto *tag = dynamic_cast<VKTTag *>(object);
            if (!tag)
                continue;
            tagIDs.append(tag->objectID());
            runs.append(TavrelBench::unitedQuotationRuns(tag));
            for (VKTEntity *quotation : VKTTagQueries::validLinkedWithQuotations(tag))
                quotationIDs.append(quotation->objectID());
            if (tagIDs.size() == 50)
                break;
        }
    }

    std::shared_ptr<VKTManagedObjectContext> freshContext() const
    {
        return benchFreshContext(stores);
    }
};

void BM_TagDocumentTableWords50x1000(benchmark::State &state)
{
    static TagDocumentWordsBenchProject project;
    if (!project.ready) {
        state.SkipWithError("the project could not be made");
        return;
    }
    double tableSeconds = 0;
    double limitSeconds = 0;
    double readSeconds = 0;
    double words = 0;
    qint64 limitWords = 0;
    for (auto _ : state) {
        const std::shared_ptr<VKTManagedObjectContext> context = project.freshContext();
        const auto child = benchWorkerContext(context, project.stores);
        auto options = std::make_shared<VKTTagDocumentTableOptions>();
        options->setCountWords(true);
        std::optional<Platform::CapturingDiagnosticsSink> quiet(std::in_place,
                                                                Platform::LogLevel::Error);
        QElapsedTimer timer;
        timer.start();
        std::shared_ptr<VKTTagDocumentTable> table;
        VKTProgressMonitor monitor;
        child->performAndWait([&] {
            monitor.performBlock([&] {
                table = VKTTagDocumentTable::make(Platform::ObjectID(), project.documentIDs, {},
                                                  project.tagIDs, {}, options, {}, child.get());
            });
        });
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        quiet.reset();
        state.SetIterationTime(seconds);
        tableSeconds += seconds;
        words = 0;
        if (table) {
            for (qint64 column = 0; column < qint64(project.documentIDs.size()); ++column)
                for (qint64 row = 0; row < qint64(project.tagIDs.size()); ++row)
                    words += table->resultForColumn(column, row, 0)->absoluteFrequency;
        }
        state.PauseTiming();
        timer.restart();
        limitWords = 0;
        for (const auto &[text, range] : project.runs)
            limitWords += TavrelBench::ubrkWords(text, range);
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        // What the limit is given and the table must read: in a fresh context, the quotations
        // (one fetch), the text of each of their documents and the text ranges of each.
        const std::shared_ptr<VKTManagedObjectContext> reader = project.freshContext();
        timer.restart();
        qint64 placedRanges = 0;
        VKTAnalysisTableSupport::loadObjects(reader.get(), VKTQuotation::entityName(),
                                             project.quotationIDs);
        QHash<VKTDocument *, qsizetype> textLengths;
        for (const Platform::ObjectID &id : project.quotationIDs) {
            auto *quotation = dynamic_cast<VKTQuotation *>(reader->existingObjectWithID(id));
            VKTDocument *document
                = quotation && quotation->layer() ? quotation->layer()->document() : nullptr;
            if (!document)
                continue;
            if (!textLengths.contains(document))
                textLengths.insert(document, VKTDocumentView::textContent(document).size());
            placedRanges += qint64(
                VKTDocumentView::textIndexesForLocator(document, quotation->locatorObject().get())
                    .value_or(Platform::IndexSet())
                    .count());
        }
        readSeconds += double(timer.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(placedRanges);
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["ratio"] = limitSeconds > 0 ? tableSeconds / limitSeconds : 0;
    state.counters["table_ms"] = tableSeconds / runs * 1e3;
    state.counters["limit_ms"] = limitSeconds / runs * 1e3;
    state.counters["read_ms"] = readSeconds / runs * 1e3;
    state.counters["ratio_with_reads"]
        = limitSeconds + readSeconds > 0 ? tableSeconds / (limitSeconds + readSeconds) : 0;
    state.counters["words"] = words;
    state.counters["limit_words"] = double(limitWords);
}

BENCHMARK(BM_TagDocumentTableWords50x1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
