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

// The kind depends on the document and the order of the tests matters: 9, 19, 29 also satisfy
// document % 5 == 4, but the first test makes them time locators. That leaves 4, 14, 24 and so on
// for PDF, so 1,000 documents give 100 audio, 100 PDF and 800 text documents.
std::unique_ptr<VKTLocator> quotationLocator(int document, int q)
{
    // Scatters the starts so that the records are not already in order: q = 1, 2, 3 give 7919,
    // 15838, 3757. The length runs from 1 to 400 and is never zero; q = 1 gives 32.
    const quint64 start = quint64((q * 7919) % 20000);
    const quint64 length = quint64(1 + (q * 31) % 400);
    // Both times are counted in units of 1/600: the start comes out whole and the length is
    // halved, so q = 1 gives 7919 and 32 * 300 / 600 = 16.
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
    // Start and end are divided by 50 for the HTML locations, so q = 1 gives 7919 / 50 = 158 and
    // 7951 / 50 = 159. When both fall on the same number, as for q = 0, the fixed offsets 3 and 9
    // still keep the end behind the start.
    return VKTTextLocator::locatorWithHTMLRange(
        VKTHTMLRangeMake(VKTHTMLLocationMakeWithTextOffset(quint32(start / 50), 3),
                         VKTHTMLLocationMakeWithTextOffset(quint32((start + length) / 50), 9)),
        VKTNaturalRangeMake(start, length));
}

const QList<QByteArray> &storedRecords()
{
    // Encoded once, on the first call. The benchmarks fetch the list before their loops, so making
    // and encoding the locators is not timed.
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

// Keeps the order of the records; the vector owns the locators.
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
        // The locators are destroyed at the end of each round, so freeing them is part of the
        // time.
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
        // Decoded afresh each round, since the sort works in place and would hand the next round
        // sorted input. The time therefore includes decoding; compare it with
        // BM_DecodeLocatorRecords to see the share of the sort.
        auto locators = decodedLocators(records);
        // Locators that compare equal keep their record order. The list mixes time, PDF and text
        // locators, so compare() must order different classes consistently too.
        std::stable_sort(locators.begin(), locators.end(),
                         [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
        benchmark::DoNotOptimize(locators.data());
    }
    state.SetItemsProcessed(state.iterations() * records.size());
}
BENCHMARK(BM_DecodeAndSortLocatorRecords)->Unit(benchmark::kMillisecond);

} // namespace

// The PDF lookup table of a generated 300-page PDF: 40 lines of 80 characters a page (about
// 960,000 characters), as an import builds it: open the file, build the table (one glyph box per
// code unit), write its "PLUT" data; then reading that data back.

#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "TestSupport/PDFFixtures.h"

namespace {

const QByteArray &threeHundredPagePDF()
{
    static const QByteArray pdf = [] {
        QList<TavrelTest::PDFFixturePage> pages;
        for (int p = 0; p < 300; ++p) {
            TavrelTest::PDFFixturePage page;
            for (int line = 0; line < 40; ++line) {
                QByteArray text;
                // Adds whole words until the line has at least 80 characters; left(80) below then
                // cuts it to exactly 80, which makes the total 300 * 40 * 80 = 960,000. Each line
                // starts one number further than the line before.
                for (int w = 0; text.size() < 80; ++w)
                    text
                        += QByteArray("word") + QByteArray::number((p * 40 + line + w) % 997) + ' ';
                page.texts.append({ 40, 760 - 18.0 * line, text.left(80), 9 });
            }
            pages.append(page);
        }
        return TavrelTest::pdfFixture(pages);
    }();
    return pdf;
}

void BM_BuildPDFLookupTableAndPLUT(benchmark::State &state)
{
    const QByteArray &pdf = threeHundredPagePDF();
    qint64 characters = 0;
    for (auto _ : state) {
        const auto document = Platform::PDFDocument::documentWithData(pdf);
        const auto table = VKTPDFLookupTable::lookupTableWithPDFDocument(*document);
        const QByteArray plut = table->serialRepresentation();
        benchmark::DoNotOptimize(plut.size());
        // Reset each round, so that the counter reports the characters of one table and not the
        // sum over all rounds.
        characters = 0;
        for (quint64 p = 0; p < table->numberOfPages(); ++p)
            characters += qint64(table->numberOfCharactersForPage(p));
    }
    state.counters["characters"] = double(characters);
}
BENCHMARK(BM_BuildPDFLookupTableAndPLUT)->Unit(benchmark::kMillisecond);

void BM_ReadPLUT(benchmark::State &state)
{
    // Parsing the PDF and building the table happen once, before the loop; only reading the data
    // back is timed.
    const auto document = Platform::PDFDocument::documentWithData(threeHundredPagePDF());
    const QByteArray plut
        = VKTPDFLookupTable::lookupTableWithPDFDocument(*document)->serialRepresentation();
    for (auto _ : state) {
        const auto table = VKTPDFLookupTable::lookupTableWithData(nullptr, plut);
        benchmark::DoNotOptimize(table->numberOfPages());
    }
    state.counters["bytes"] = double(plut.size());
}
BENCHMARK(BM_ReadPLUT)->Unit(benchmark::kMillisecond);

} // namespace
