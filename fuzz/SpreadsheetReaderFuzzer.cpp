// Feeds arbitrary bytes to the converter program's sheet readers and the files of its sheet
// modes. The first byte chooses the reader: CSV text (the second byte: separator and code page),
// the parts of an XLSX workbook (sheet, shared strings and styles, split at NUL), the content of
// an ODS document, or a whole file by its content (zip archives, compound files, text). A sheet
// that is read holds no more than the bounds allow, and every mode's file of it is well-formed
// XML.

#include "SheetModes.h"
#include "SheetReader.h"

#include "Platform/XML/XMLEventParser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace VKTConverterProgram;

namespace {

void checkWellFormed(const QByteArray &xml)
{
    Platform::XMLEventHandler handler;
    Platform::XMLEventParser parser(handler);
    if (!parser.parse(xml))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));
    SheetReadOptions options;
    options.limits.maximumRows = 2000;
    options.limits.maximumColumns = 200;
    options.limits.maximumCells = 20000;
    options.limits.maximumCellLength = 4096;
    options.limits.maximumPartBytes = 1 << 20;
    Sheet sheet;
    QString problem;
    bool read = false;
    switch (data[0] % 4) {
    case 0: {
        static const QChar separators[] = { QChar(), u',', u';', u'\t' };
        static const quint32 codePages[] = { 0, 65001, 1200, 1201, 12000, 20127, 1252, 99999 };
        options.separator = separators[data[1] % 4];
        if (const quint32 codePage = codePages[(data[1] >> 2) % 8])
            options.codePage = codePage;
        read = readCSV(bytes, options, &sheet, &problem);
        break;
    }
    case 1: {
        const QList<QByteArray> parts = bytes.split('\0');
        read = readSpreadsheetMLParts(parts.value(0), parts.value(1), parts.value(2), data[1] & 1,
                                      options.limits, &sheet, &problem);
        break;
    }
    case 2:
        read = readOpenDocumentContent(bytes, options.limits, &sheet, &problem);
        break;
    default: {
        static QTemporaryFile file(QDir::tempPath() + u"/SpreadsheetReaderFuzzer.XXXXXX");
        if (!file.isOpen() && !file.open())
            return 0;
        file.resize(0);
        file.seek(0);
        file.write(bytes);
        file.flush();
        read = readSheet(file.fileName(), options, &sheet, &problem);
        break;
    }
    }
    if (!read) {
        if (problem.isEmpty())
            std::abort();
        return 0;
    }
    qint64 cells = 0;
    if (sheet.rows.size() > options.limits.maximumRows)
        std::abort();
    for (const QStringList &row : std::as_const(sheet.rows)) {
        if (row.size() > options.limits.maximumColumns)
            std::abort();
        cells += row.size();
        for (const QString &text : row) {
            if (text.size() > options.limits.maximumCellLength)
                std::abort();
        }
    }
    if (cells > options.limits.maximumCells)
        std::abort();
    checkWellFormed(rowXML(sheet));
    checkWellFormed(codeListXML(sheet));
    checkWellFormed(documentGroupsXML(sheet));
    for (const SurveyCase &survey : surveyCases(sheet, u"/request"_qs))
        checkWellFormed(survey.caseXML);
    return 0;
}
