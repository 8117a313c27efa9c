// The word frequency count on the research-scale project with its contents (1,000 texts of
// about 30 KB of seeded Zipf pseudo-words, 100,000 quotations, 5,000 codes), each figure beside
// its limit in the same run: ICU's word break iterator alone over the same texts (ubrk over
// each text or each united range, counting the segments of word status), on texts read
// beforehand. Each run counts as the window's worker does: in a private child of a fresh context
// over the store, under a progress monitor, reading every document's text anew.
//
// Counters: "ratio" (the count's time over the limit's), "count_ms", "limit_ms", "words" (the
// words the limit found), "distinct" (the distinct candidates the word rule decided on),
// "texts_ms" (reading alone what the count must read and the limit leaves out: the documents'
// texts; for the codes also their quotations and the positions these cover), "ratio_reading"
// (the count's time over the limit's and that reading's together) and, for the documents runs,
// "seg_ms" (the platform's word segmentation of the read texts alone), "rule_ms" (a fresh word
// rule over the read texts: segmentation, trimming, decisions and folding) and "cancel_ms" (from
// a cancel to the count's return). The count reads the texts ahead and segments them on a few
// threads besides its own ("workers"); "count_cpu_ms" is the processor time of all of them
// together, which the single-threaded limit compares with as "ratio_cpu".

#include "BenchContentsProject.h"
#include "BenchProjectStores.h"
#include "BenchWordBreaks.h"

#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Platform/Text/TextBoundaries.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTResultIDs.h"
#include "Query/VKTTag+VKTQueries.h"
#include "WordFrequencies/VKTStopList.h"
#include "WordFrequencies/VKTWordFrequenciesResult.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The processor time of the whole process so far.
double processSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct WordsBenchProject
{
    BenchProjectStores stores;
    bool ready = false;
    // The texts of the documents, and the united ranges of the first 50 codes, for the limits.
    QList<QString> texts;
    QList<QList<std::pair<QString, Platform::Range>>> codeRuns;

    static WordsBenchProject &shared()
    {
        static WordsBenchProject *project = [] {
            auto *made = new WordsBenchProject;
            VKTQueryModelHooks::install();
            if (!made->stores.open())
                return made;
            fillBenchContentsProject(made->stores.project.get(), made->stores.library.get(), 1024,
                                     BenchContentsWords::Zipf);
            Platform::Error error;
            made->ready = made->stores.library->save(&error) && made->stores.project->save(&error);
            if (!made->ready) {
                std::fprintf(stderr, "save failed: %s\n", qPrintable(error.localizedDescription()));
                return made;
            }
            made->readLimitsInput();
            return made;
        }();
        return *project;
    }

    std::shared_ptr<VKTManagedObjectContext> freshContext() const
    {
        auto context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(stores.projectCoordinator);
        VKTModel::setDataURL(context.get(), VKTModel::dataURL(stores.project.get()));
        VKTModel::setLibraryManagedObjectContext(context.get(), stores.library);
        return context;
    }

    // A private child of \a parent without undo, as the window's worker counts in.
    std::shared_ptr<VKTManagedObjectContext>
    workerContextOf(const std::shared_ptr<VKTManagedObjectContext> &parent) const
    {
        return benchWorkerContext(parent, stores);
    }

    template<class T>
    static QList<VKTEntity *> entitiesOf(Platform::ManagedObjectContext *context, qsizetype count)
    {
        Platform::FetchRequest request(T::entityName());
        request.sortDescriptors = { Platform::SortDescriptor(u"number"_s) };
        if constexpr (std::is_same_v<T, VKTTag>)
            request.sortDescriptors = { Platform::SortDescriptor(u"name"_s) };
        QList<VKTEntity *> entities;
        for (Platform::ManagedObject *object :
             context->fetch(request).value_or(QList<Platform::ManagedObject *>())) {
            auto *entity = dynamic_cast<T *>(object);
            if (entity
                && (!std::is_same_v<
                        T,
                        VKTDocument> || dynamic_cast<VKTDocument *>(entity)->rendererType() == VKTRendererTypeText))
                entities.append(entity);
            if (entities.size() == count)
                break;
        }
        return entities;
    }

    void readLimitsInput()
    {
        const auto context = freshContext();
        for (VKTEntity *entity : entitiesOf<VKTDocument>(context.get(), 1000))
            texts.append(VKTDocumentView::textContent(static_cast<VKTDocument *>(entity)));
        for (VKTEntity *entity : entitiesOf<VKTTag>(context.get(), 50)) {
            codeRuns.append(TavrelBench::unitedQuotationRuns(static_cast<VKTTag *>(entity)));
        }
    }
};

/*
    The reading the format requires for the codes, done as the count does it: each code's
    valid quotations by ID, resolved many at a time, their rows, layers, documents and media
    metadata read together, then every document's text and each quotation's positions. Answers
    the number of united ranges.
*/
qsizetype readCodeRuns(Platform::ManagedObjectContext *context, const QList<VKTEntity *> &codes)
{
    QList<Platform::ManagedObject *> quotations;
    for (VKTEntity *entity : codes) {
        const VKTComputationQueryTermPointer term
            = VKTTagQueries::linkedWithQuotationsComputationQueryTerm(
                static_cast<VKTTag *>(entity));
        const VKTResultIDs ids = term->validResultIDs();
        for (const Platform::ObjectID &id : ids)
            context->objectWithID(id);
        for (const Platform::ObjectID &id : ids) {
            if (Platform::ManagedObject *object = context->existingObjectWithID(id))
                quotations.append(object);
        }
    }
    Platform::RelationshipPrefetch::prefetch(*context, quotations,
                                             { u"layer.document.medium.metadata.name"_s });
    QHash<VKTDocument *, Platform::IndexSet> united;
    QHash<VKTDocument *, QString> texts;
    for (Platform::ManagedObject *object : std::as_const(quotations)) {
        auto *quotation = static_cast<VKTQuotation *>(object);
        VKTDocument *document = quotation->layer()->document();
        if (!texts.contains(document))
            texts.insert(document, VKTDocumentView::textContent(document));
        if (const auto indexes
            = VKTDocumentView::textIndexesForLocator(document, quotation->locatorObject().get()))
            united[document].addIndexes(*indexes);
    }
    qsizetype runs = 0;
    for (const Platform::IndexSet &indexes : std::as_const(united))
        runs += indexes.ranges().size();
    return runs;
}

enum class BenchList { None, Stop, Go };

// The 300 commonest pseudo-words.
QStringList commonBenchWords()
{
    QStringList words;
    for (int rank = 0; rank < 300; ++rank)
        words.append(QString::fromUtf8(BenchZipfWords::wordOfRank(rank)));
    return words;
}

void runCount(benchmark::State &state, bool codes, BenchList listKind)
{
    WordsBenchProject &project = WordsBenchProject::shared();
    if (!project.ready) {
        state.SkipWithError("the project could not be made");
        return;
    }
    VKTStopList stopList = VKTStopList::withWords({});
    if (listKind == BenchList::Stop) {
        for (const QString &word : commonBenchWords())
            stopList.addWord(word);
        for (const QString &pattern : VKTWord::defaultRegularExpressions())
            stopList.addRegex(pattern);
    }
    double countSeconds = 0;
    double countCpuSeconds = 0;
    double limitSeconds = 0;
    double readSeconds = 0;
    double ruleSeconds = 0;
    double segSeconds = 0;
    qint64 words = 0;
    qsizetype distinct = 0;
    double cancelMilliseconds = -1;
    for (auto _ : state) {
        const auto context = project.freshContext();
        VKTWordList *goList = nullptr;
        if (listKind == BenchList::Go) {
            goList = VKTWordList::insertInManagedObjectContext(context.get());
            goList->setTypeValue(VKTWordListTypeGoList);
            for (const QString &text : commonBenchWords()) {
                auto *word = VKTWord::insertInManagedObjectContext(context.get());
                word->setText(text);
                word->setEnabledValue(true);
                word->setWordList(goList);
            }
            context->processPendingChanges();
        }
        const QList<VKTEntity *> entities = codes
            ? WordsBenchProject::entitiesOf<VKTTag>(context.get(), 50)
            : WordsBenchProject::entitiesOf<VKTDocument>(context.get(), 1000);
        const auto child = project.workerContextOf(context);
        std::optional<Platform::CapturingDiagnosticsSink> quiet(std::in_place,
                                                                Platform::LogLevel::Error);
        QElapsedTimer timer;
        const double cpuBefore = processSeconds();
        timer.start();
        std::shared_ptr<const VKTWordFrequenciesResult> result;
        VKTProgressMonitor monitor;
        child->performAndWait([&] {
            monitor.performBlock([&] {
                result = VKTWordFrequenciesResult::makeWithEntities(
                    entities, {}, true, listKind == BenchList::Stop ? &stopList : nullptr, goList,
                    child.get());
            });
        });
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        countCpuSeconds += processSeconds() - cpuBefore;
        quiet.reset();
        state.SetIterationTime(seconds);
        countSeconds += seconds;
        distinct = result ? result->distinctCandidateCount() : 0;

        state.PauseTiming();
        timer.restart();
        words = 0;
        if (codes) {
            for (const auto &runs : project.codeRuns)
                for (const auto &[text, range] : runs)
                    words += TavrelBench::ubrkWords(text, range);
        } else {
            for (const QString &text : project.texts)
                words += TavrelBench::ubrkWords(text, Platform::Range { 0, text.size() });
        }
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;

        // Reading the codes' quotations, their positions and their documents' texts alone, as
        // the count reads them: work the format requires that the limit leaves out.
        if (codes) {
            const auto reading = project.freshContext();
            timer.restart();
            benchmark::DoNotOptimize(readCodeRuns(
                reading.get(), WordsBenchProject::entitiesOf<VKTTag>(reading.get(), 50)));
            readSeconds += double(timer.nsecsElapsed()) / 1e9;
        }
        // Reading the documents' texts alone, as the count reads them.
        if (!codes) {
            const auto reading = project.freshContext();
            timer.restart();
            for (VKTEntity *entity :
                 WordsBenchProject::entitiesOf<VKTDocument>(reading.get(), 1000))
                benchmark::DoNotOptimize(
                    VKTDocumentView::textContent(static_cast<VKTDocument *>(entity)).size());
            readSeconds += double(timer.nsecsElapsed()) / 1e9;
            VKTWordFrequenciesTexts texts;
            VKTWordFrequenciesIndexes indexes;
            for (qsizetype i = 0; i < project.texts.size(); ++i) {
                const Platform::ObjectID id = entities.at(i)->objectID();
                texts.insert(id, project.texts.at(i));
                indexes.insert(
                    id, Platform::IndexSet(Platform::Range { 0, project.texts.at(i).size() }));
            }
            const VKTWordFrequenciesWordRule rule(nullptr, nullptr, 0, true);
            timer.restart();
            qint64 n = 0;
            rule.visitForms(texts, indexes, nullptr, [&n](qsizetype) { ++n; });
            ruleSeconds += double(timer.nsecsElapsed()) / 1e9;
            timer.restart();
            for (qsizetype i = 0; i < project.texts.size(); ++i)
                n += Platform::textSegments(project.texts.at(i), Platform::TextSegmentUnit::Words)
                         .size();
            segSeconds += double(timer.nsecsElapsed()) / 1e9;
            benchmark::DoNotOptimize(n);
        }

        // From a cancel 50 ms into a run to the count's return, in a fresh context (its texts
        // read again, as in the timed run).
        if (!codes && listKind == BenchList::None) {
            const auto fresh = project.freshContext();
            const QList<VKTEntity *> chosen
                = WordsBenchProject::entitiesOf<VKTDocument>(fresh.get(), 1000);
            const auto worker = project.workerContextOf(fresh);
            // The count runs here (its context's parent answers on this thread); another thread
            // cancels it.
            VKTProgressMonitor cancelled;
            std::atomic<qint64> cancelAt { 0 };
            QElapsedTimer clock;
            clock.start();
            std::thread canceller([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                cancelAt = clock.nsecsElapsed();
                cancelled.cancel();
            });
            worker->performAndWait([&] {
                cancelled.performBlock([&] {
                    (void)VKTWordFrequenciesResult::makeWithEntities(chosen, {}, true, nullptr,
                                                                     nullptr, worker.get());
                });
            });
            const qint64 returnedAt = clock.nsecsElapsed();
            canceller.join();
            cancelMilliseconds = double(returnedAt - cancelAt) / 1e6;
        }
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["ratio"] = limitSeconds > 0 ? countSeconds / limitSeconds : 0;
    state.counters["count_ms"] = countSeconds / runs * 1e3;
    state.counters["count_cpu_ms"] = countCpuSeconds / runs * 1e3;
    state.counters["ratio_cpu"] = limitSeconds > 0 ? countCpuSeconds / limitSeconds : 0;
    state.counters["workers"] = VKTWordFrequenciesSettings().workers;
    state.counters["limit_ms"] = limitSeconds / runs * 1e3;
    state.counters["words"] = double(words);
    state.counters["texts_ms"] = readSeconds / runs * 1e3;
    state.counters["ratio_reading"]
        = limitSeconds + readSeconds > 0 ? countSeconds / (limitSeconds + readSeconds) : 0;
    if (!codes) {
        state.counters["rule_ms"] = ruleSeconds / runs * 1e3;
        state.counters["seg_ms"] = segSeconds / runs * 1e3;
    }
    state.counters["distinct"] = double(distinct);
    if (cancelMilliseconds >= 0)
        state.counters["cancel_ms"] = cancelMilliseconds;
}

// W-1: every document, ignoring case, no list. Goal: ratio at most 1.5 (3.0 without the summed
// totals).
void BM_WordFrequenciesDocuments(benchmark::State &state)
{
    runCount(state, false, BenchList::None);
}

// W-2: the same with a stop list of 300 words and the four exclusion patterns, and with a go
// list of 300 words. Goal: W-1's ratio + 0.3.
void BM_WordFrequenciesDocumentsStopList(benchmark::State &state)
{
    runCount(state, false, BenchList::Stop);
}

void BM_WordFrequenciesDocumentsGoList(benchmark::State &state)
{
    runCount(state, false, BenchList::Go);
}

// W-3: 50 codes over their quotations. Goal: ratio at most 2.0.
void BM_WordFrequenciesCodes(benchmark::State &state)
{
    runCount(state, true, BenchList::None);
}

BENCHMARK(BM_WordFrequenciesDocuments)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordFrequenciesDocumentsStopList)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordFrequenciesDocumentsGoList)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordFrequenciesCodes)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
