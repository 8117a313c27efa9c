// Feeds arbitrary bytes, read as UTF-16 little-endian code units, to the tablet plain-text
// conversion. Its QHTML1 text must parse into an EDR lookup table, the recorded line lengths
// must add up to the text (one more for every empty line, whose br the stored text holds), the
// index after the last line must be that sum, and every line must start in the stored text
// where its text stands: after a line break, and running up to the next one.

#include "Conversion/VKTTextImportHelper.h"
#include "Positions/VKTTextLookupTable.h"
#include "ProjectImport/VKTHPRXTabletText.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

bool isTabletFuzzNewline(char16_t c)
{
    return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    QList<qsizetype> lineSizes { 0 };
    for (const QChar c : text) {
        if (isTabletFuzzNewline(c.unicode()))
            lineSizes.append(0);
        else
            ++lineSizes.last();
    }
    VKTHPRXTabletText tablet;
    const QString html = tablet.convertText(text, QStringLiteral("ds"));
    const QList<quint64> lengths = tablet.documentLineLengths(QStringLiteral("ds"));
    if (lengths.size() != lineSizes.size())
        std::abort();
    quint64 sum = 0;
    for (const quint64 length : lengths)
        sum += length;
    if (sum != quint64(text.size()) + quint64(lineSizes.count(0)))
        std::abort();
    bool failed = true;
    const std::optional<quint64> after
        = tablet.absoluteIndex(0, quint64(lengths.size()) + 1, QStringLiteral("ds"), &failed);
    if (!after || *after != sum || failed)
        std::abort();
    VKTTextImportHelper helper;
    if (!helper.createEDRLookupTableForContentData(html.toUtf8()))
        std::abort();
    // The HTML parser drops U+0000, and U+FEFF where it starts a text, which moves everything
    // after them.
    if (text.contains(QChar(0)) || text.contains(QChar(0xFEFF)))
        return 0;
    const QString stored = helper.currentTextLookupTable()->string();
    for (qsizetype line = 0; line < lineSizes.size(); ++line) {
        const std::optional<quint64> start
            = tablet.absoluteIndex(0, quint64(line) + 1, QStringLiteral("ds"), &failed);
        if (!start || failed || *start + quint64(lineSizes.at(line)) >= quint64(stored.size()))
            std::abort();
        const qsizetype at = qsizetype(*start);
        if (line > 0 && stored.at(at - 1) != u'\n')
            std::abort();
        if (stored.sliced(at, lineSizes.at(line)).contains(u'\n')
            || stored.at(at + lineSizes.at(line)) != u'\n')
            std::abort();
    }
    return 0;
}
