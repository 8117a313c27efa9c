// Feeds arbitrary bytes, read as UTF-16 little-endian code units, to the tablet plain-text
// conversion. Its QHTML1 text must parse into an EDR lookup table, the recorded line lengths
// must add up to the text (one more for every empty line that closes a paragraph), and the
// index after the last line must be that sum.

#include "Conversion/VKTTextImportHelper.h"
#include "ProjectImport/VKTHPRXTabletText.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// The empty lines that closed a paragraph: a br that ends the paragraph right after the br of
// a line with text. Counted by hand: a regular expression matches nothing in a text with an
// unpaired surrogate, which the input may hold.
quint64 closingLines(const QString &html)
{
    const QString br = QStringLiteral("<br id='");
    quint64 count = 0;
    qsizetype at = html.indexOf(br);
    while (at >= 0) {
        const qsizetype end = html.indexOf(QStringLiteral("'>"), at);
        if (end < 0)
            break;
        const qsizetype next = end + 2;
        if (html.sliced(next).startsWith(br)) {
            const qsizetype close = html.indexOf(QStringLiteral("'>"), next);
            if (close >= 0 && html.sliced(close).startsWith(QStringLiteral("'></p>")))
                ++count;
        }
        at = html.indexOf(br, next);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    VKTHPRXTabletText tablet;
    const QString html = tablet.convertText(text, QStringLiteral("ds"));
    const QList<quint64> lengths = tablet.documentLineLengths(QStringLiteral("ds"));
    quint64 sum = 0;
    for (const quint64 length : lengths)
        sum += length;
    const quint64 closings = closingLines(html);
    if (sum != quint64(text.size()) + closings)
        std::abort();
    bool failed = true;
    const std::optional<quint64> after
        = tablet.absoluteIndex(0, quint64(lengths.size()) + 1, QStringLiteral("ds"), &failed);
    if (!after || *after != sum || failed)
        std::abort();
    VKTTextImportHelper helper;
    if (!helper.createEDRLookupTableForContentData(html.toUtf8()))
        std::abort();
    return 0;
}
