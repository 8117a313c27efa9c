// The presentation over a project of realistic size: 2,000 documents with a layer of 50
// quotations each (100,000 quotations), 5,000 codes, and one coding per quotation. Measured: the
// quotations sorted by their default order, and the codes by theirs (by name, numeric, case- and
// diacritic-insensitive); the quotations grouped by each grouping their lists offer (the values
// read by key path, binned, and every group's title made); and the numbered and attributed
// titles of every quotation and code. The stores are filled once, not saved.

#include "BenchProjectStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "Presentation/VKTTag+VKTView.h"
#include "Query/VKTQueryModelHooks.h"

#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int Documents = 2000;
constexpr int QuotationsPerDocument = 50;
constexpr int Codes = 5000;

constexpr VKTResultType QuotationResultType { VKTEntityTypeQuotation, 0, 0, 0 };
constexpr VKTResultType CodeResultType { VKTEntityTypeTag, 0, 0, 0 };

// The stores of the whole run, filled on first use.
struct PresentationBenchProject : BenchProjectStores
{
    // Plain pointers to objects inserted into the project's context; the lists do not delete them.
    // They stay in insertion order, because the benchmarks see the project as const.
    QList<VKTEntity *> quotations;
    QList<VKTEntity *> codes;
    bool ready = false;

    static PresentationBenchProject &shared()
    {
        static PresentationBenchProject instance;
        // fill() runs only if open() succeeded. After a failure ready stays false, so the next
        // benchmark tries again and is skipped if that fails too.
        if (!instance.ready)
            instance.ready = instance.open() && instance.fill();
        return instance;
    }

    bool open()
    {
        // Both sets of hooks are installed before the stores open, so they are in place when
        // fill() inserts the first object.
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        return BenchProjectStores::open();
    }

    bool fill()
    {
        VKTManagedObjectContext *context = project.get();
        QList<VKTTag *> tags;
        // 7919 and 5,000 share no factor, so i * 7919 % Codes takes each number from 0 to 4,999
        // once, out of order: 0, 2919, 838. No two names are therefore equal, even with case and
        // accents ignored.
        for (int i = 0; i < Codes; ++i) {
            VKTTag *tag = VKTTag::insertInManagedObjectContext(context);
            // Mixed case, accents and numbers, so the name order does real work.
            tag->setName((i % 3 == 0       ? u"Émotion %1"_s
                              : i % 3 == 1 ? u"emotion %1"_s
                                           : u"Code %1"_s)
                             .arg((i * 7919) % Codes));
            // The typed list serves the links made below, the other one the benchmarks.
            tags.append(tag);
            codes.append(tag);
        }
        // Runs on across the documents, so the quotation names count from 1 to 100,000 while the
        // numbers start over in each layer.
        int quotationNumber = 0;
        // The document numbers are a permutation of 1 to 2,000, as 613 and 2,000 share no factor:
        // d = 0, 1, 4 give 1, 614, 453.
        for (int d = 0; d < Documents; ++d) {
            VKTDocument *document = VKTDocument::insertInManagedObjectContext(context);
            // Documents made in an order their numbers do not follow.
            document->setNumberValue(quint64((d * 613) % Documents + 1));
            document->setName(u"Interview %1"_s.arg(d));
            document->setRendererType(u"VKTRendererTypeText"_s);
            VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context);
            layer->setDocument(document);
            for (int q = 0; q < QuotationsPerDocument; ++q) {
                VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context);
                // Counts down from 50 to 1, so insertion order is the reverse of number order
                // within a layer.
                quotation->setNumberValue(quint64(QuotationsPerDocument - q));
                quotation->setName(u"Quotation %1"_s.arg(++quotationNumber));
                // Ranges start 40 apart and are 120 long, so neighbours overlap: q = 0 covers 0 to
                // 119, q = 1 covers 40 to 159.
                const VKTCodeUnitTextLocator locator(Platform::Range { q * 40, 120 });
                quotation->setLocatorObject(&locator);
                quotation->setLayer(layer);
                VKTTagQuotationLink *link
                    = VKTTagQuotationLink::insertInManagedObjectContext(context);
                // The number has already been raised, so the first quotation gets tag 7, the
                // second tag 14. As 7 and 5,000 share no factor, every code ends up with 100,000 /
                // 5,000 = 20 quotations.
                link->setSource(tags.at((quotationNumber * 7) % tags.size()));
                link->setTarget(quotation);
                quotations.append(quotation);
            }
        }
        return true;
    }
};

bool prepared(benchmark::State &state)
{
    if (PresentationBenchProject::shared().ready)
        return true;
    // This marks the run as skipped but does not leave the benchmark function, so callers must
    // return when they get false.
    state.SkipWithError("project did not open");
    return false;
}

void BM_SortQuotationsByDefaultOrder(benchmark::State &state)
{
    if (!prepared(state))
        return;
    const auto &project = PresentationBenchProject::shared();
    const auto descriptors
        = VKTEntityGroupings::defaultSortDescriptorsForResultType(QuotationResultType);
    // The input is const and the result a new value, so each round sorts the same unsorted list.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VKTPresentationSupport::sortedEntities(project.quotations, *descriptors));
    state.SetItemsProcessed(state.iterations() * project.quotations.size());
}
BENCHMARK(BM_SortQuotationsByDefaultOrder)->Unit(benchmark::kMillisecond);

void BM_SortCodesByName(benchmark::State &state)
{
    if (!prepared(state))
        return;
    const auto &project = PresentationBenchProject::shared();
    const auto descriptors
        = VKTEntityGroupings::defaultSortDescriptorsForResultType(CodeResultType);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VKTPresentationSupport::sortedEntities(project.codes, *descriptors));
    state.SetItemsProcessed(state.iterations() * project.codes.size());
}
BENCHMARK(BM_SortCodesByName)->Unit(benchmark::kMillisecond);

// The values of one grouping binned by their text, with every group's attributed title.
void BM_GroupQuotations(benchmark::State &state)
{
    if (!prepared(state))
        return;
    const auto &project = PresentationBenchProject::shared();
    // The argument is the grouping itself, stored as an integer by groupingArguments().
    const auto grouping = VKTEntityGrouping(state.range(0));
    const QString keyPath
        = VKTEntityGroupings::keyPathForGrouping(grouping, QuotationResultType, false);
    state.SetLabel(VKTEntityGroupings::titleForGrouping(grouping).toStdString());
    for (auto _ : state) {
        QHash<QString, std::pair<QVariant, quint64>> groups;
        for (VKTEntity *quotation : project.quotations) {
            // A grouping without a key path gives every quotation an invalid value, whose text is
            // empty, so all of them land in one group.
            const QVariant value
                = keyPath.isEmpty() ? QVariant() : quotation->valueForKeyPath(keyPath);
            // A list value counts the quotation once per element: two elements put it in two
            // groups, an empty list in none. A string is kept whole as a single value.
            const QVariantList values
                = value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString
                ? value.toList()
                : QVariantList { value };
            for (const QVariant &each : values) {
                // The first use of a key creates a pair with count 0. Values are told apart by
                // their text alone, and the group keeps the last value seen with that text for its
                // title.
                auto &group = groups[each.toString()];
                group.first = each;
                ++group.second;
            }
        }
        // Iterating a QHash yields its values, so the binding unpacks the stored pair, not key and
        // value. as_const keeps the loop from detaching the hash.
        for (const auto &[value, count] : std::as_const(groups))
            benchmark::DoNotOptimize(
                VKTEntityGroupings::titleForGrouping(grouping, value, count, true));
        benchmark::DoNotOptimize(groups.size());
    }
    state.SetItemsProcessed(state.iterations() * project.quotations.size());
}

// Called while the benchmark is registered, which happens before main(), so the list of groupings
// has to be available without an application or an open project.
void groupingArguments(benchmark::internal::Benchmark *benchmark)
{
    for (VKTEntityGrouping grouping :
         VKTEntityGroupings::groupingsForResultType(QuotationResultType))
        benchmark->Arg(qint64(grouping));
}
BENCHMARK(BM_GroupQuotations)->Apply(groupingArguments)->Unit(benchmark::kMillisecond);

void BM_QuotationTitles(benchmark::State &state)
{
    if (!prepared(state))
        return;
    const auto &project = PresentationBenchProject::shared();
    for (auto _ : state) {
        for (VKTEntity *entity : project.quotations) {
            // The unchecked cast relies on fill() putting only VKTQuotation objects in this list.
            const auto &quotation = static_cast<const VKTQuotation &>(*entity);
            benchmark::DoNotOptimize(
                VKTQuotationView::documentAndQuotationNumberAndName(quotation));
            benchmark::DoNotOptimize(VKTQuotationView::attributedName(quotation));
        }
    }
    state.SetItemsProcessed(state.iterations() * project.quotations.size());
}
BENCHMARK(BM_QuotationTitles)->Unit(benchmark::kMillisecond);

void BM_CodeTitles(benchmark::State &state)
{
    if (!prepared(state))
        return;
    const auto &project = PresentationBenchProject::shared();
    for (auto _ : state) {
        // codes holds only VKTTag objects, which the unchecked cast below depends on.
        for (VKTEntity *entity : project.codes)
            benchmark::DoNotOptimize(VKTTagView::attributedName(static_cast<VKTTag &>(*entity)));
    }
    state.SetItemsProcessed(state.iterations() * project.codes.size());
}
BENCHMARK(BM_CodeTitles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application is constructed, because Qt picks its platform plugin
    // there; this way no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Comes after the application, which has by then taken the Qt options it knows out of argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
