// Walks the outline of PDF files whose outline the input shapes: each byte is an entry (its low
// bits the nesting step, the page it goes to, whether it has a destination), and the last byte
// may turn every entry's back link into a forward one, so that the chains run in circles. The
// walk must end within its limits of depth and entries.

#include "Platform/PDF/PDFDocument.h"

#include "../tests/TestSupport/PDFFixtures.h"

#include <cstdint>
#include <cstdlib>

namespace {

int countItems(const QList<Platform::PDFOutlineItem> &items, int depth)
{
    if (depth > Platform::PDFDocument::MaximumOutlineDepth)
        std::abort();
    int count = 0;
    for (const Platform::PDFOutlineItem &item : items) {
        if (item.pageIndex < -1 || item.pageIndex >= 3)
            std::abort();
        count += 1 + countItems(item.children, depth + 1);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    using TavrelTest::PDFFixtureOutline;
    if (size == 0 || size > 4096)
        return 0;
    // Entries added along a path of open levels: step 0 a sibling, 1 a child, 2 and 3 back up.
    QList<PDFFixtureOutline> roots;
    QList<QList<PDFFixtureOutline> *> path { &roots };
    for (size_t i = 0; i + 1 < size; ++i) {
        const uint8_t byte = bytes[i];
        const int step = byte & 3;
        if (step == 1 && !path.last()->isEmpty())
            path.append(&path.last()->last().children);
        else if (step >= 2 && path.size() > 1)
            path.removeLast();
        const int page = (byte >> 2) & 3; // 3: a page that does not exist
        path.last()->append(PDFFixtureOutline {
            "entry", (byte & 16) ? -1 : page, double(byte), double(byte) * 3, {} });
        // Appending to a level may move the levels below it: the path is made again.
        path = { &roots };
        while (path.size() < 8 && !path.last()->isEmpty()
               && !path.last()->last().children.isEmpty())
            path.append(&path.last()->last().children);
    }
    TavrelTest::PDFFixturePage page;
    QByteArray pdf = TavrelTest::pdfFixture({ page, page, page }, roots);
    if (bytes[size - 1] & 1)
        pdf.replace("/Prev", "/Next");
    const auto document = Platform::PDFDocument::documentWithData(pdf);
    if (!document)
        return 0;
    if (countItems(document->outline(), 1) > Platform::PDFDocument::MaximumOutlineItems)
        std::abort();
    return 0;
}
