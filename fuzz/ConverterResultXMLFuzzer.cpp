// Feeds arbitrary bytes as the converter's row file to the sheet importer's reader: it never
// crashes, a failed read says why (VKTErrorDomain 128 with the parser's message), and no read
// leaves a parser behind.

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Conversion/VKTSpreadSheetImporter.h"

#include <QDir>
#include <QTemporaryFile>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryFile file(QDir::tempPath() + u"/ConverterResultXMLFuzzer.XXXXXX");
    if (!file.isOpen() && !file.open())
        return 0;
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.flush();
    VKTSpreadSheetImporter importer;
    Platform::Error error;
    const bool read = importer.processXMLFile(QUrl::fromLocalFile(file.fileName()), &error);
    if (importer.parser())
        std::abort();
    if (!read && (error.domain() != VKTErrorDomain || error.code() != 128))
        std::abort();
    for (const VKTSpreadSheetRow &row : importer.rows())
        (void)VKTSpreadSheetImporter::cellIsPositive(row.columns.value(0), row.frozen);
    return 0;
}
