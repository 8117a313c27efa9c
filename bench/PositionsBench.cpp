// The locators of a project store of realistic size, shaped like the quotations of
// ModelStoreBench: 1,000 documents with 100 quotations each. Measured: decoding the 100,000
// stored locator records and sorting the locators with compare(), as the per-context maps and
// the quotation lists do. Most are text locators; every fifth document is a PDF (text and
// rectangle quotations) and every tenth an audio document.

#include "Positions/VKTLocatorDataTransformer.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int documentCount = 1000;
constexpr int quotationsPerDocument = 100;

std::unique_ptr<VKTLocator> quotationLocator(int document, int q)
{
    const quint64 start = quint64((q * 7919) % 20000);
    const quint64 length = quint64(1 + (q * 31) % 400);
    if (document % 10 == 9)
        return std::make_unique<VKTTimeLocator>(
            Platform::MediaTimeRange(Platform::MediaTime::make(qint64(start) * 600, 600),
                                     Platform::MediaTime::make(qint64(length) * 300, 600)));
    if (document % 5 == 4) {
        if (q % 4 == 0)
            return std::make_unique<VKTPDFRectLocator>(
                quint64(q % 30), Platform::Rect(double(start % 500), double(length), 120, 80));
        return std::make_unique<VKTPDFTextLocator>(quint64(q % 30), start, quint64(q % 30 + 1),
                                                   length);
    }
    return VKTTextLocator::locatorWithHTMLRange(
        VKTHTMLRangeMake(VKTHTMLLocationMakeWithTextOffset(quint32(start / 50), 3),
                         VKTHTMLLocationMakeWithTextOffset(quint32((start + length) / 50), 9)),
        VKTNaturalRangeMake(start, length));
}

const QList<QByteArray> &storedRecords()
{
    static const QList<QByteArray> records = [] {
        QList<QByteArray> list;
        list.reserve(documentCount * quotationsPerDocument);
        for (int d = 0; d < documentCount; ++d)
            for (int q = 0; q < quotationsPerDocument; ++q)
                list.append(
                    VKTLocatorDataTransformer::recordForLocator(quotationLocator(d, q).get()));
        return list;
    }();
    return records;
}

std::vector<std::unique_ptr<VKTLocator>> decodedLocators(const QList<QByteArray> &records)
{
    std::vector<std::unique_ptr<VKTLocator>> locators;
    locators.reserve(size_t(records.size()));
    for (const QByteArray &record : records)
        locators.push_back(VKTLocatorDataTransformer::locatorFromRecord(record));
    return locators;
}

void BM_DecodeLocatorRecords(benchmark::State &state)
{
    const QList<QByteArray> &records = storedRecords();
    for (auto _ : state) {
        const auto locators = decodedLocators(records);
        benchmark::DoNotOptimize(locators.data());
    }
    state.SetItemsProcessed(state.iterations() * records.size());
}
BENCHMARK(BM_DecodeLocatorRecords)->Unit(benchmark::kMillisecond);

void BM_DecodeAndSortLocatorRecords(benchmark::State &state)
{
    const QList<QByteArray> &records = storedRecords();
    for (auto _ : state) {
        auto locators = decodedLocators(records);
        std::stable_sort(locators.begin(), locators.end(),
                         [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
        benchmark::DoNotOptimize(locators.data());
    }
    state.SetItemsProcessed(state.iterations() * records.size());
}
BENCHMARK(BM_DecodeAndSortLocatorRecords)->Unit(benchmark::kMillisecond);

} // namespace
