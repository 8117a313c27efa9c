// Feeds arbitrary bytes, read as rows of a converted sheet (rows split at line feeds, cells at
// tabs, a leading "!" marking a frozen row), to the reader of the word list import: it must never
// crash, every word it gives must have been accepted, and no text may come back twice.

#include "Conversion/VKTSpreadSheetImporter.h"
#include "WordFrequencies/VKTWordListSheet.h"
#include "WordFrequencies/VKTWordTextRule.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<VKTSpreadSheetRow> rows;
    for (const QString &line : input.split(u'\n')) {
        VKTSpreadSheetRow row;
        QString cells = line;
        if (cells.startsWith(u'!')) {
            row.frozen = true;
            cells.remove(0, 1);
        }
        if (!cells.isEmpty())
            row.columns = cells.split(u'\t');
        rows.append(row);
    }
    const VKTWordListSheet::Content content = VKTWordListSheet::readRows(rows, [](QString &text) {
        text = VKTWordTextRule::cleanTextForText(text);
        return !text.isEmpty() && !text.contains(u' ');
    });
    QSet<QString> seen;
    for (const VKTWordListSheet::Word &word : content.words) {
        if (word.text.isEmpty() || word.text.contains(u' ') || seen.contains(word.text))
            std::abort();
        seen.insert(word.text);
    }
    if (content.type != 1 && content.type != 2)
        std::abort();
    return 0;
}
