// Feeds arbitrary bytes to the "PLUT" reader (both versions: version 1 against a small document
// of one page). A table read must hold its invariants, answer line and geometry queries on every
// page, and write version 2 data that reads back to the same pages.

#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

class FuzzPDFPage final : public Platform::PDFPage
{
public:
    Platform::Rect mediaBox() const override { return Platform::Rect(0, 0, 612, 792); }
    int rotation() const override { return 90; }
    QString string() const override { return QStringLiteral("ab\uFFFCc"); }
    std::optional<Platform::Rect> boundsForCharacterAtIndex(qint64 index) const override
    {
        // The four indices match the four UTF-16 units of the string. Index 2 gives a box from x
        // 30 to 38; an index outside 0 to 3 has no box.
        if (index < 0 || index > 3)
            return std::nullopt;
        return Platform::Rect(10 + 10 * double(index), 100, 8, 12);
    }
};

class FuzzPDFDocument final : public Platform::PDFDocument
{
public:
    qint64 pageCount() const override { return 1; }
    std::shared_ptr<const Platform::PDFPage> pageAtIndex(qint64 index) const override
    {
        return index == 0 ? std::make_shared<FuzzPDFPage>() : nullptr;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static const FuzzPDFDocument document;
    // The bytes are not copied, so this array is valid only until the function returns.
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size));
    Platform::Error error;
    const auto table = VKTPDFLookupTable::lookupTableWithData(&document, data, &error);
    if (!table) {
        if (error.isNull())
            std::abort();
        return 0;
    }
    for (quint64 p = 0; p < table->numberOfPages(); ++p) {
        const quint64 n = table->numberOfCharactersForPage(p);
        // Each character takes 32 bytes of rectangle data: 4 characters need exactly 128.
        if (quint64(table->pages()[p].characterRects.size()) != 32 * n)
            std::abort();
        (void)table->numberOfCharacterLinesForPage(p);
        (void)table->rectsForRange(Platform::Range(0, qint64(n)), p, 0);
        (void)table->rectsForRange(Platform::Range(qint64(n), 0), p, 1);
        (void)table->nearestCharacterLocationAtPoint(Platform::Point(50, 100), p);
        (void)table->characterAtPoint(Platform::Point(12, 105), p);
    }
    (void)table->pagedRangeForGlobalRange(Platform::Range(3, 1000));
    // No document is passed here: the written data has to be readable by itself. Only the page
    // counts are compared.
    const auto again
        = VKTPDFLookupTable::lookupTableWithData(nullptr, table->serialRepresentation());
    if (!again || again->numberOfPages() != table->numberOfPages())
        std::abort();
    return 0;
}
