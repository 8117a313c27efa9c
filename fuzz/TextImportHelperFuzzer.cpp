// Feeds arbitrary bytes to the text import helper as imported text, with and without the
// composed form. A loaded text must have a table and a tree, and its key must make it current
// again after the text handed back was loaded too (HTML's serialisation need not parse back to
// the same tree, so that load may fail).

#include "Conversion/VKTTextImportHelper.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size));
    VKTTextImportHelper helper;
    (void)helper.createTextLookupTableForContentData(data);
    QByteArray converted;
    if (!helper.createTextLookupTableForContentData(data, true, &converted))
        return 0;
    if (!helper.currentTextLookupTable() || !helper.currentDOMDocument())
        std::abort();
    helper.commitCurrentTransactionForKey(QStringLiteral("text"));
    (void)helper.createTextLookupTableForContentData(converted);
    if (!helper.makeTransactionCurrentForKey(QStringLiteral("text")))
        std::abort();
    return 0;
}
