// The converter program's sheet modes: the first sheet of XLSX, ODS, XLS and CSV files read into
// cell texts (strings, numbers with their formats, dates, booleans, code pages, separators) and the
// faults each reader refuses, as tables; the files of the four modes from their column
// conventions; then the modes run for real through the bridge's sheet importers.

#include "SheetModes.h"
#include "SheetReader.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Conversion/VKTConverter.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Conversion/VKTSpreadSheetImporter.h"

#include "TestSupport/TavrelTest.h"
#include "TestSupport/ZipBuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace VKTConverterProgram;

namespace {

using Rows = QList<QStringList>;

const QByteArray spreadsheetNamespace
    = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

QByteArray worksheet(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + spreadsheetNamespace
        + "><sheetData>" + rows + "</sheetData></worksheet>";
}

// A workbook whose first sheet (by the workbook's order, not by the part's name) is \a sheet.
bool writeXLSX(const QString &path, const QByteArray &sheet, const QByteArray &strings = {},
               const QByteArray &styles = {}, bool date1904 = false)
{
    TavrelTest::ZipBuilder zip;
    zip.add(u"[Content_Types].xml"_s, "<Types/>");
    zip.add(u"xl/workbook.xml"_s,
            "<workbook " + spreadsheetNamespace + "><workbookPr date1904=\""
                + (date1904 ? "1" : "0")
                + "\"/><sheets><sheet name=\"Answers\" sheetId=\"2\" r:id=\"rId7\"/><sheet "
                  "name=\"Other\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.add(u"xl/_rels/workbook.xml.rels"_s,
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\"><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId7\" Target=\"worksheets/sheet2.xml\"/></Relationships>");
    zip.add(u"xl/worksheets/sheet1.xml"_s,
            worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>not the first sheet</t>"
                      "</is></c></row>"));
    zip.add(u"xl/worksheets/sheet2.xml"_s, sheet);
    if (!strings.isEmpty())
        zip.add(u"xl/sharedStrings.xml"_s, strings);
    if (!styles.isEmpty())
        zip.add(u"xl/styles.xml"_s, styles);
    return zip.write(path);
}

const QByteArray openDocumentNamespaces
    = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";

QByteArray openDocumentContent(const QByteArray &tables)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        + openDocumentNamespaces + "><office:body><office:spreadsheet>" + tables
        + "</office:spreadsheet></office:body></office:document-content>";
}

bool writeODS(const QString &path, const QByteArray &content,
              const QByteArray &mimetype = "application/vnd.oasis.opendocument.spreadsheet")
{
    TavrelTest::ZipBuilder zip;
    zip.add(u"mimetype"_s, mimetype, 0);
    zip.add(u"content.xml"_s, content);
    zip.add(u"META-INF/manifest.xml"_s, "<manifest/>");
    return zip.write(path);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QByteArray utf16LittleEndianWithMark(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder(text));
}

QByteArray withMark(QStringConverter::Encoding encoding, const QString &text)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

// --- XLS: a BIFF8 workbook in a compound file, written here (no writer of the format is at hand)

struct XLSCell
{
    quint16 row = 0;
    quint16 column = 0;
    enum Kind { String, Number, Integer, Boolean } kind = String;
    QString text;
    double number = 0;
};

void put16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
}

void put32(QByteArray &bytes, quint32 value)
{
    put16(bytes, quint16(value & 0xFFFF));
    put16(bytes, quint16(value >> 16));
}

QByteArray biffRecord(quint16 type, const QByteArray &data)
{
    QByteArray bytes;
    put16(bytes, type);
    put16(bytes, quint16(data.size()));
    return bytes + data;
}

QByteArray biffBeginning(quint16 kind)
{
    QByteArray data;
    put16(data, 0x0600);
    put16(data, kind);
    put16(data, 0x0DBB);
    put16(data, 0x07CC);
    put32(data, 0);
    put32(data, 6);
    return biffRecord(0x0809, data);
}

QByteArray biffString(const QString &text)
{
    QByteArray bytes;
    put16(bytes, quint16(text.size()));
    bytes.append(char(1)); // UTF-16
    for (const QChar c : text)
        put16(bytes, c.unicode());
    return bytes;
}

// The workbook stream of one sheet; \a protectedByPassword adds the record of an encrypted one.
QByteArray workbookStream(const QList<XLSCell> &cells, bool protectedByPassword,
                          std::optional<std::pair<quint32, quint16>> claimedSize)
{
    QStringList strings;
    for (const XLSCell &cell : cells) {
        if (cell.kind == XLSCell::String && !strings.contains(cell.text))
            strings << cell.text;
    }
    QByteArray sharedStrings;
    put32(sharedStrings, quint32(strings.size()));
    put32(sharedStrings, quint32(strings.size()));
    for (const QString &text : strings)
        sharedStrings += biffString(text);
    const auto globals = [&](quint32 sheetOffset) -> QByteArray {
        QByteArray codePage;
        put16(codePage, 1200);
        QByteArray sheet;
        put32(sheet, sheetOffset);
        sheet.append(char(0)).append(char(0)).append(char(7)).append(char(0)).append("Answers");
        QByteArray filePass;
        put16(filePass, 0);
        put16(filePass, 0x1234);
        put16(filePass, 0x5678);
        return biffBeginning(0x0005) + (protectedByPassword ? biffRecord(0x002F, filePass) : "")
            + biffRecord(0x0042, codePage) + biffRecord(0x0085, sheet)
            + biffRecord(0x00FC, sharedStrings) + biffRecord(0x000A, {});
    };
    quint16 rows = 0;
    quint16 columns = 0;
    QByteArray records;
    for (const XLSCell &cell : cells) {
        rows = qMax<quint16>(rows, cell.row + 1);
        columns = qMax<quint16>(columns, cell.column + 1);
        QByteArray data;
        put16(data, cell.row);
        put16(data, cell.column);
        put16(data, 0);
        switch (cell.kind) {
        case XLSCell::String:
            put32(data, quint32(strings.indexOf(cell.text)));
            records += biffRecord(0x00FD, data);
            break;
        case XLSCell::Number: {
            quint64 bits = 0;
            std::memcpy(&bits, &cell.number, sizeof bits);
            put32(data, quint32(bits & 0xFFFFFFFF));
            put32(data, quint32(bits >> 32));
            records += biffRecord(0x0203, data);
            break;
        }
        case XLSCell::Integer:
            put32(data, (quint32(qint32(cell.number)) << 2) | 2);
            records += biffRecord(0x027E, data);
            break;
        case XLSCell::Boolean:
            data.append(char(cell.number != 0)).append(char(0));
            records += biffRecord(0x0205, data);
            break;
        }
    }
    QByteArray dimensions;
    put32(dimensions, 0);
    put32(dimensions, claimedSize ? claimedSize->first : rows);
    put16(dimensions, 0);
    put16(dimensions, claimedSize ? claimedSize->second : columns);
    put16(dimensions, 0);
    const QByteArray sheet
        = biffBeginning(0x0010) + biffRecord(0x0200, dimensions) + records + biffRecord(0x000A, {});
    QByteArray stream = globals(quint32(globals(0).size())) + sheet;
    // At least the mini stream's cutoff, so that the stream lies in sectors of its own.
    stream.append(
        QByteArray(qMax<qsizetype>(4096, (stream.size() + 511) / 512 * 512) - stream.size(), '\0'));
    return stream;
}

// \a claimedSize: the rows and columns the sheet claims to have, else those of its cells.
bool writeXLS(const QString &path, const QList<XLSCell> &cells, bool protectedByPassword = false,
              std::optional<std::pair<quint32, quint16>> claimedSize = std::nullopt)
{
    const QByteArray stream = workbookStream(cells, protectedByPassword, claimedSize);
    const quint32 endOfChain = 0xFFFFFFFE;
    const quint32 free = 0xFFFFFFFF;
    const quint32 streamSectors = quint32(stream.size() / 512);
    const quint32 directorySector = streamSectors + 1;
    QByteArray file("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    file.append(QByteArray(16, '\0'));
    for (const quint16 value : { 0x3E, 3, 0xFFFE, 9, 6 })
        put16(file, quint16(value));
    file.append(QByteArray(6, '\0'));
    for (const quint32 value :
         { 0u, 1u, directorySector, 0u, 4096u, endOfChain, 0u, endOfChain, 0u, 0u })
        put32(file, value);
    while (file.size() < 512)
        put32(file, free);
    // Sector 0 the allocation table, then the stream, then the directory.
    QByteArray table;
    put32(table, 0xFFFFFFFD);
    for (quint32 sector = 1; sector < streamSectors; ++sector)
        put32(table, sector + 1);
    put32(table, endOfChain);
    put32(table, endOfChain);
    while (table.size() < 512)
        put32(table, free);
    const auto entry
        = [&](const QString &name, char type, quint32 child, quint32 start, quint32 size) {
              QByteArray bytes;
              for (const QChar c : name)
                  put16(bytes, c.unicode());
              if (!name.isEmpty())
                  put16(bytes, 0);
              const quint16 nameLength = quint16(bytes.size());
              bytes.append(QByteArray(64 - bytes.size(), '\0'));
              put16(bytes, nameLength);
              bytes.append(type).append(char(type ? 1 : 0));
              put32(bytes, free);
              put32(bytes, free);
              put32(bytes, child);
              bytes.append(QByteArray(36, '\0'));
              put32(bytes, start);
              put32(bytes, size);
              put32(bytes, 0);
              return bytes;
          };
    const QByteArray directory = entry(u"Root Entry"_s, 5, 1, endOfChain, 0)
        + entry(u"Workbook"_s, 2, free, 1, quint32(stream.size())) + entry({}, 0, free, 0, 0)
        + entry({}, 0, free, 0, 0);
    return writeBytes(path, file + table + stream + directory);
}

// --- Reading ---

const QByteArray sharedStrings = "<sst " + spreadsheetNamespace
    + "><si><t>Name</t></si><si><r><t>Bold </t></r><r><t>run</t></r><rPh><t>reading aid</t>"
      "</rPh></si><si><t>line_x0041_break</t></si></sst>";
const QByteArray styles = "<styleSheet " + spreadsheetNamespace
    + "><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0\"/><numFmt numFmtId=\"165\" "
      "formatCode=\"yyyy\\-mm\\-dd hh:mm\"/><numFmt numFmtId=\"166\" formatCode=\"&quot;Day"
      "s &quot;0\"/></numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs><xf "
      "numFmtId=\"0\"/><xf numFmtId=\"2\"/><xf numFmtId=\"9\"/><xf numFmtId=\"14\"/><xf "
      "numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"20\"/><xf numFmtId=\"166\"/>"
      "</cellXfs></styleSheet>";
const QByteArray typedSheet = worksheet(
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>inline"
    "</t></is></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>3.14159</v></c><c r=\"C2\" "
    "s=\"1\"><v>2.5</v></c><c r=\"D2\" s=\"2\"><v>0.25</v></c><c r=\"E2\"><v>-1E+21</v></c>"
    "</row>"
    "<row r=\"4\"><c r=\"A4\" s=\"3\"><v>45292</v></c><c r=\"B4\" s=\"5\"><v>45292.5</v></c>"
    "<c r=\"C4\" s=\"6\"><v>0.75</v></c><c r=\"D4\" s=\"4\"><v>7</v></c><c r=\"E4\" s=\"7\">"
    "<v>3</v></c></row>"
    "<row r=\"5\"><c r=\"A5\" t=\"b\"><v>1</v></c><c r=\"B5\" t=\"b\"><v>0</v></c><c r=\"C5\" "
    "t=\"e\"><v>#N/A</v></c><c r=\"D5\" t=\"str\"><f>A1&amp;\"x\"</f><v>Namex</v></c><c "
    "t=\"s\"><v>2</v></c><c r=\"F5\" t=\"s\"><v>99</v></c></row>");
const QByteArray dateStyles = "<styleSheet " + spreadsheetNamespace
    + "><numFmts><numFmt numFmtId=\"164\" formatCode=\"[h]:mm:ss\"/><numFmt numFmtId=\"165\" "
      "formatCode=\"[mm]:ss\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
      "<xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"46\"/><xf numFmtId=\"22\"/>"
      "</cellXfs></styleSheet>";
const Rows typedRows {
    { u"Name"_s, QString(), u"inline"_s },
    { u"Bold run"_s, u"3.14159"_s, u"2.50"_s, u"25%"_s, u"-1e+21"_s },
    {},
    { u"2024-01-01"_s, u"2024-01-01 12:00:00"_s, u"18:00:00"_s, u"7.0"_s, u"3"_s },
    { u"TRUE"_s, u"FALSE"_s, u"#N/A"_s, u"Namex"_s, u"lineAbreak"_s },
};

const QByteArray typedContent = openDocumentContent(
    "<table:table table:name=\"A\">"
    "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Name</text:p>"
    "</table:table-cell><table:table-cell table:number-columns-repeated=\"2\"/>"
    "<table:table-cell office:value-type=\"string\"><text:p>two</text:p><text:p>lines<text:s "
    "text:c=\"2\"/>x</text:p></table:table-cell></table:table-row>"
    "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
    "office:value-type=\"float\" office:value=\"1.5\"><text:p>1,50</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"percentage\" office:value=\"0.5\"><text:p>50 %"
    "</text:p></table:table-cell></table:table-row>"
    "<table:table-row><table:table-cell office:value-type=\"date\" "
    "office:date-value=\"2024-03-01\"><text:p>01.03.24</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-01T10:15:00\"/>"
    "<table:table-cell office:value-type=\"time\" office:time-value=\"PT10H30M05S\"/>"
    "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"/>"
    "<table:covered-table-cell><office:annotation><text:p>note</text:p></office:annotation>"
    "<text:p>plain</text:p></table:covered-table-cell></table:table-row>"
    "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
    "table:number-columns-repeated=\"16384\"/></table:table-row>"
    "</table:table><table:table table:name=\"B\"><table:table-row><table:table-cell "
    "office:value-type=\"string\"><text:p>second sheet</text:p></table:table-cell>"
    "</table:table-row></table:table>");
const Rows typedContentRows {
    { u"Name"_s, QString(), QString(), u"two\nlines  x"_s },
    { u"1.5"_s, u"50%"_s },
    { u"1.5"_s, u"50%"_s },
    { u"2024-03-01"_s, u"2024-03-01 10:15:00"_s, u"10:30:05"_s, u"TRUE"_s, u"plain"_s },
};

struct ReadCase
{
    const char *name;
    std::function<bool(const QString &path)> write;
    Rows rows;
    // Part of the sentence of a refused file; empty: it is read.
    QString problem;
    SheetReadOptions options = {};
};

SheetReadOptions withSeparator(QChar separator)
{
    SheetReadOptions options;
    options.separator = separator;
    return options;
}

SheetReadOptions withCodePage(quint32 codePage)
{
    SheetReadOptions options;
    options.codePage = codePage;
    return options;
}

SheetReadOptions withLimits(qint64 rows, qint64 columns, qint64 cells, qint64 length)
{
    SheetReadOptions options;
    options.limits.maximumRows = rows;
    options.limits.maximumColumns = columns;
    options.limits.maximumCells = cells;
    options.limits.maximumCellLength = length;
    return options;
}

SheetReadOptions withPartBytes(qint64 bytes)
{
    SheetReadOptions options;
    options.limits.maximumPartBytes = bytes;
    return options;
}

SheetReadOptions withXLSMemory(qint64 bytes)
{
    SheetReadOptions options;
    options.limits.maximumXLSMemoryBytes = bytes;
    return options;
}

std::function<bool(const QString &)> csv(const QByteArray &bytes)
{
    return [bytes](const QString &path) { return writeBytes(path, bytes); };
}

std::function<bool(const QString &)> xlsx(const QByteArray &sheet, const QByteArray &strings = {},
                                          const QByteArray &styleSheet = {}, bool date1904 = false)
{
    return
        [=](const QString &path) { return writeXLSX(path, sheet, strings, styleSheet, date1904); };
}

std::function<bool(const QString &)> ods(const QByteArray &content)
{
    return [content](const QString &path) { return writeODS(path, content); };
}

TEST(ConverterSheetReading, GivesTheCellTextsOfTheFirstSheet)
{
    const QList<ReadCase> cases {
        { "XLSX: shared, rich and inline strings, formats, dates, booleans, errors, formulas",
          xlsx(typedSheet, sharedStrings, styles), typedRows },
        { "XLSX counting days from 1904",
          xlsx(worksheet("<row><c s=\"3\"><v>0</v></c></row>"), {}, styles, true),
          { { u"1904-01-01"_s } } },
        { "XLSX dates about the leap day the 1900 count has, and times past a day",
          xlsx(worksheet("<row><c s=\"1\"><v>1</v></c><c s=\"1\"><v>59</v></c><c s=\"1\">"
                         "<v>61</v></c><c s=\"2\"><v>1.5</v></c><c s=\"3\"><v>0.0625</v></c>"
                         "<c s=\"4\"><v>1.25</v></c></row>"),
               {}, dateStyles),
          { { u"1900-01-01"_s, u"1900-02-28"_s, u"1900-03-01"_s, u"36:00:00"_s, u"01:30:00"_s,
              u"30:00:00"_s } } },
        { "XLSX dates counting from 1904",
          xlsx(worksheet("<row><c s=\"1\"><v>1</v></c><c s=\"1\"><v>43830</v></c><c s=\"5\">"
                         "<v>43830.75</v></c></row>"),
               {}, dateStyles, true),
          { { u"1904-01-02"_s, u"2024-01-01"_s, u"2024-01-01 18:00:00"_s } } },
        { "XLSX without styles or shared strings",
          xlsx(worksheet(
              "<row><c><v>12</v></c><c t=\"inlineStr\"><is><r><t>a</t></r><r><t>b"
              "</t></r></is></c><c><v>-0.50</v></c><c><v>007</v></c><c><v>0.000</v></c><c><v>"
              "1234567890123456</v></c></row>")),
          { { u"12"_s, u"ab"_s, u"-0.5"_s, u"7"_s, u"0"_s, u"1.23456789012346e+15"_s } } },
        { "ODS: values, repeated cells and rows, paragraphs, notes left out, first table only",
          ods(typedContent), typedContentRows },
        { "XLS: shared strings in UTF-16, numbers, whole numbers, booleans",
          [](const QString &path) {
              return writeXLS(path,
                              { { 0, 0, XLSCell::String, u"Name"_s },
                                { 0, 2, XLSCell::String, u"Caf\u00E9 \u2603"_s },
                                { 1, 0, XLSCell::Number, {}, 2.5 },
                                { 1, 1, XLSCell::Integer, {}, 42 },
                                { 1, 2, XLSCell::Boolean, {}, 1 },
                                { 1, 3, XLSCell::String, u"Name"_s } });
          },
          { { u"Name"_s, QString(), u"Caf\u00E9 \u2603"_s },
            { u"2.5"_s, u"42"_s, u"1"_s, u"Name"_s } } },
        { "XLS protected by a password",
          [](const QString &path) {
              return writeXLS(path, { { 0, 0, XLSCell::String, u"secret"_s } }, true);
          },
          {},
          u"protected"_s },
        { "CSV with commas", csv("a,b\n1,2\n"), { { u"a"_s, u"b"_s }, { u"1"_s, u"2"_s } } },
        { "CSV: semicolons found",
          csv("a;b;c,d\n1;2;3,4\n"),
          { { u"a"_s, u"b"_s, u"c,d"_s }, { u"1"_s, u"2"_s, u"3,4"_s } } },
        { "CSV: tabs found, no line end at the end",
          csv("a\tb\n1\t2"),
          { { u"a"_s, u"b"_s }, { u"1"_s, u"2"_s } } },
        { "CSV: the separator given wins",
          csv("a,b;c\n"),
          { { u"a,b"_s, u"c"_s } },
          {},
          withSeparator(u';') },
        { "CSV: quotes, doubled quotes, line breaks in a field, CRLF",
          csv("\"x, \"\"y\"\"\nz\",2\r\n3,4\r\n"),
          { { u"x, \"y\"\nz"_s, u"2"_s }, { u"3"_s, u"4"_s } } },
        { "CSV: empty lines stay rows", csv("a\n\nb\n"), { { u"a"_s }, {}, { u"b"_s } } },
        { "CSV: UTF-8 with its mark",
          csv("\xEF\xBB\xBF\xC3\xA9,\xC3\xBC\n"),
          { { u"\u00E9"_s, u"\u00FC"_s } } },
        { "CSV: UTF-16 by its mark",
          csv(utf16LittleEndianWithMark(u"\u00E4;b\n"_s)),
          { { u"\u00E4"_s, u"b"_s } } },
        { "CSV: not UTF-8, so Windows-1252",
          csv("caf\xE9,\x80\n"),
          { { u"caf\u00E9"_s, u"\u20AC"_s } } },
        { "CSV: the code page given",
          csv("\xE4;b\n"),
          { { u"\u00E4"_s, u"b"_s } },
          {},
          withCodePage(1252) },
        { "CSV: UTF-16 given, its mark says big-endian",
          csv(withMark(QStringConverter::Utf16BE, u"\u00E4;b\n"_s)),
          { { u"\u00E4"_s, u"b"_s } },
          {},
          withCodePage(1200) },
        { "CSV: UTF-32 given, its mark says big-endian",
          csv(withMark(QStringConverter::Utf32BE, u"\u00E4;b\n"_s)),
          { { u"\u00E4"_s, u"b"_s } },
          {},
          withCodePage(12000) },
        { "CSV: UTF-16 given without a mark is little-endian",
          csv(QByteArray(QStringEncoder(QStringConverter::Utf16LE)(u"\u00E4;b\n"_s))),
          { { u"\u00E4"_s, u"b"_s } },
          {},
          withCodePage(1200) },
        { "CSV: UTF-8 given, but the bytes are not",
          csv("\xE4;b\n"),
          {},
          u"is not text of the encoding 65001"_s,
          withCodePage(65001) },
        { "CSV: a code page nobody knows",
          csv("a\n"),
          {},
          u"encoding 99999 is not known"_s,
          withCodePage(99999) },
        { "CSV: a quote that never ends", csv("a,\"b\n"), {}, u"ends inside a quoted field"_s },
        { "CSV: binary bytes",
          csv(QByteArray("%PDF-1.4\n\0\0\x01", 13)),
          {},
          u"holds binary data"_s },
        { "bounds: rows", csv("a\nb\nc\n"), {}, u"more than 2 rows"_s, withLimits(2, 10, 10, 10) },
        { "bounds: columns",
          csv("a,b,c\n"),
          {},
          u"more than 2 columns"_s,
          withLimits(10, 2, 10, 10) },
        { "bounds: cells, the empty ones before a cell counted",
          csv("a\n,,b\n"),
          {},
          u"more than 3 cells"_s,
          withLimits(10, 10, 3, 10) },
        { "bounds: a cell's length",
          csv("abcde\n"),
          {},
          u"more than 4 characters"_s,
          withLimits(10, 10, 10, 4) },
        { "bounds: a cell past the format's last column",
          xlsx(worksheet("<row><c r=\"XFE1\" t=\"inlineStr\"><is><t>x</t></is></c></row>")),
          {},
          u"more than 16384 columns"_s },
        { "bounds: a filled row repeated past the format's rows",
          ods(openDocumentContent("<table:table><table:table-row table:number-rows-repeated="
                                  "\"2000000\"><table:table-cell office:value-type=\"string\">"
                                  "<text:p>x</text:p></table:table-cell></table:table-row>"
                                  "</table:table>")),
          {},
          u"more than 1048576 rows"_s },
        { "bounds: more shared strings than cells",
          xlsx(worksheet("<row/>"),
               "<sst><si><t>a</t></si><si><t>b</t></si><si><t>c</t></si></sst>"),
          {},
          u"more than 2 shared strings"_s,
          withLimits(10, 10, 2, 10) },
        { "bounds: a dimension that claims the whole sheet holds nothing",
          xlsx("<worksheet " + spreadsheetNamespace
               + "><dimension ref=\"A1:XFD1048576\"/>"
                 "<sheetData><row r=\"1\"><c r=\"B1\"><v>1</v></c></row></sheetData></worksheet>"),
          { { QString(), u"1"_s } },
          {},
          withLimits(10, 10, 2, 10) },
        { "bounds: a CSV file's bytes",
          csv("a,b\n1,2\n"),
          {},
          u"larger than 6 bytes"_s,
          withPartBytes(6) },
        { "bounds: an XLS sheet that claims the format's whole grid",
          [](const QString &path) {
              return writeXLS(path, { { 0, 0, XLSCell::String, u"Name"_s } }, false,
                              std::pair<quint32, quint16>(65536, 256));
          },
          {},
          u"claim more cells than can be read"_s,
          withXLSMemory(64 << 20) },
        { "bounds: an XLS file's bytes",
          [](const QString &path) {
              return writeXLS(path, { { 0, 0, XLSCell::String, u"Name"_s } });
          },
          {},
          u"larger than 1000 bytes"_s,
          withPartBytes(1000) },
        { "bounds: a sheet part's bytes, inflated as it is read",
          [](const QString &path) {
              TavrelTest::ZipBuilder zip;
              zip.add(u"xl/workbook.xml"_s, "<workbook/>");
              zip.add(u"xl/worksheets/sheet1.xml"_s,
                      worksheet("<row><c><v>1</v></c></row>").repeated(4));
              return zip.write(path);
          },
          {},
          u"The XML is larger than 200 bytes"_s,
          withPartBytes(200) },
        { "a cell reference that is none",
          xlsx(worksheet("<row><c r=\"1A\"><v>1</v></c></row>")),
          {},
          u"is no cell"_s },
        { "a sheet part that is not well-formed",
          xlsx(worksheet("<row><c><v>1</c></row>")),
          {},
          u"not well-formed XML"_s },
        { "a sheet part with a document type",
          xlsx("<!DOCTYPE worksheet [<!ENTITY e \"x\">]>" + worksheet("<row/>")),
          {},
          u"not well-formed XML"_s },
        { "a shared strings part that is not well-formed",
          xlsx(worksheet("<row/>"), "<sst><si><t>a</si></sst>"),
          {},
          u"xl/sharedStrings.xml"_s },
        { "a zip archive without a workbook",
          [](const QString &path) {
              TavrelTest::ZipBuilder zip;
              zip.add(u"word/document.xml"_s, "<document/>");
              return zip.write(path);
          },
          {},
          u"zip archive, but no workbook"_s },
        { "an office document that is no spreadsheet",
          [](const QString &path) {
              return writeODS(path, openDocumentContent({}),
                              "application/vnd.oasis.opendocument.text");
          },
          {},
          u"no spreadsheet"_s },
        { "a sheet part that inflates far beyond its size",
          [](const QString &path) {
              TavrelTest::ZipBuilder zip;
              zip.add(u"xl/workbook.xml"_s, "<workbook/>");
              zip.addFilled(u"xl/worksheets/sheet1.xml"_s, qint64(64) << 20, ' ');
              return zip.write(path);
          },
          {},
          u"cannot be read"_s },
        { "a damaged zip archive", csv("PK\x03\x04garbage"), {}, u"workbook cannot be read"_s },
        { "a compound file that is no workbook",
          csv(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0')),
          {},
          u"no XLS workbook"_s },
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int number = 0;
    for (const ReadCase &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(u"sheet%1.bin"_s.arg(++number));
        ASSERT_TRUE(row.write(path));
        Sheet sheet;
        sheet.rows = { { u"untouched"_s } };
        QString problem;
        const bool read = readSheet(path, row.options, &sheet, &problem);
        if (row.problem.isEmpty()) {
            EXPECT_TRUE(read) << problem.toStdString();
            EXPECT_EQ(sheet.rows, row.rows);
        } else {
            EXPECT_FALSE(read);
            EXPECT_TRUE(problem.contains(row.problem)) << problem.toStdString();
            EXPECT_EQ(sheet.rows, Rows { { u"untouched"_s } });
        }
    }
}

TEST(ConverterSheetReading, SeparatorIsTheOneUsedMostConsistently)
{
    const struct
    {
        QString text;
        QChar separator;
    } cases[] = {
        { u"a,b\n1,2\n"_s, u',' },       { u"a;b;c\n1,5;2;3\n"_s, u';' },
        { u"\"x;y\",b\n1,2\n"_s, u',' }, { u"a\tb,c\n1\t2\n"_s, u'\t' },
        { u"one column\n"_s, u',' },     { QString(), u',' },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(sniffSeparator(row.text), row.separator);
    }
}

// --- The files of the modes ---

// The elements of \a xml with their attributes and texts, or a fault.
QString elementListing(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QStringList items;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            QString item = reader.name().toString();
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                item += u' ' + attribute.name().toString() + u'=' + attribute.value().toString();
            items << item;
        } else if (reader.isCharacters()) {
            items << u'"' + reader.text().toString() + u'"';
        }
    }
    if (reader.hasError())
        return u"not well-formed: "_s + reader.errorString();
    return items.join(u" | "_s);
}

TEST(ConverterSheetModeFiles, FollowTheColumnConventions)
{
    const struct
    {
        const char *name;
        Rows rows;
        std::function<QByteArray(const Sheet &)> write;
        QByteArray xml;
    } cases[] = {
        { "importExcel: every row, the first frozen, no indentation",
          { { u"Name"_s, u"a<&>\"b"_s }, {}, { u"x\ty"_s, u"\u0001bad\r"_s } },
          [](const Sheet &sheet) { return rowXML(sheet); },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><row freeze=\"true\"><col>Name</col>"
          "<col>a&lt;&amp;&gt;\"b</col></row><row></row><row><col>x\ty</col><col>bad&#13;</col>"
          "</row></root>" },
        { "importCodeBook: name, colour, groups, comment; the header row is a record too",
          { { u"Name"_s, u"Colour"_s, u"Groups"_s, u"Comment"_s },
            { u"Joy & fun"_s, u" #FF0000 "_s, u"Feelings; Positive\nNew"_s, u"A &lt; B"_s },
            {},
            { u"Anger"_s } },
          [](const Sheet &sheet) { return codeListXML(sheet); },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><codes><code><name>Name</name><color>Colour"
          "</color><group>Groups</group><comment>Comment</comment></code><code><name>Joy "
          "&amp;amp; fun</name><color>#FF0000</color><group>Feelings</group><group>Positive"
          "</group><group>New</group><comment>A &amp;amp;lt; B</comment></code><code><name>Anger"
          "</name></code></codes>" },
        { "importCodeBook: an empty first row is still the header's record",
          { {}, { u"Joy"_s }, {}, { u"Anger"_s } },
          [](const Sheet &sheet) { return codeListXML(sheet); },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><codes><code><name></name></code><code>"
          "<name>Joy</name></code><code><name>Anger</name></code></codes>" },
        { "importDocumentGroups: the header row left out, a name, then a group per cell",
          { { u"Document"_s, u"Group"_s },
            { u"Interview 1"_s, u"North"_s, u"Women;Young"_s },
            { QString(), u"orphan"_s },
            { u"I\"2"_s } },
          [](const Sheet &sheet) { return documentGroupsXML(sheet); },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><documentGroups><document "
          "name=\"Interview 1\"><group>North</group><group>Women</group><group>Young</group>"
          "</document><document name=\"I&amp;quot;2\"></document></documentGroups>" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QByteArray xml = row.write(Sheet { row.rows });
        EXPECT_EQ(xml, row.xml);
        EXPECT_FALSE(elementListing(xml).startsWith(u"not well-formed"_s));
    }
}

TEST(ConverterSheetModeFiles, SurveyMakesACasePerRowWithItsText)
{
    const Sheet sheet { {
        { u"#name"_s, u"!Gender"_s, u"How are you?"_s, u"#groups"_s, QString(), u"Why?"_s },
        { u"Ann"_s, u"female"_s, u"Fine & well"_s, u"G1; G2"_s, u"ignored"_s, QString() },
        {},
        { QString(), u"male"_s, QString(), QString(), QString(), u"Because\n\u00E4"_s },
    } };
    const QList<SurveyCase> cases = surveyCases(sheet, u"/request"_s);
    ASSERT_EQ(cases.size(), 2);

    const SurveyCase &first = cases.at(0);
    EXPECT_EQ(first.position, 1);
    EXPECT_EQ(first.contentName, u"case-0001.html"_s);
    EXPECT_EQ(first.caseName, u"case-0001.xml"_s);
    EXPECT_EQ(first.content,
              "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/></head><body id=\"0\" "
              "style=\"white-space: pre-wrap;\"><p id=\"1\"><b id=\"2\">How are you?</b></p><p "
              "id=\"3\">Fine &amp; well</p></body></html>");
    const QString listing = elementListing(first.caseXML);
    SCOPED_TRACE(listing.toStdString());
    EXPECT_TRUE(
        listing.contains(u"dataSource id=content1 loc=/request/case-0001.html mime=text/qhtml"_s));
    const QRegularExpression document(
        u"primDoc id=(document1_[-0-9a-f]{36}) name=Ann loc=content1"_s);
    const QRegularExpressionMatch documentMatch = document.match(listing);
    ASSERT_TRUE(documentMatch.hasMatch());
    EXPECT_TRUE(QRegularExpression(u"q id=(q1-3_[-0-9a-f]{36}) name= truncatedTextContent="
                                   "Fine%20%26%20well startID=3 startIndex=0 endID=3 "
                                   "endIndex=11"_s)
                    .match(listing)
                    .hasMatch());
    EXPECT_TRUE(listing.contains(u"code name=How%20are%20you%3F"_s));
    EXPECT_TRUE(listing.contains(u"iLink codeName=How%20are%20you%3F target=q1-3_"_s));
    for (const QString group : { u"Gender%3A%20female"_s, u"G1"_s, u"G2"_s })
        EXPECT_TRUE(listing.contains(u"documentGroup name="_s + group + u" | item id="_s
                                     + documentMatch.captured(1)))
            << group.toStdString();
    EXPECT_FALSE(listing.contains(u"ignored"_s));

    const SurveyCase &second = cases.at(1);
    EXPECT_EQ(second.position, 2);
    EXPECT_TRUE(second.content.contains(
        "<p id=\"1\"><b id=\"2\">Why?</b></p><p id=\"3\">Because\n\xC3\xA4</p>"));
    const QString secondListing = elementListing(second.caseXML);
    EXPECT_TRUE(secondListing.contains(u"name=Case%202 loc=content2"_s));
    EXPECT_TRUE(secondListing.contains(u"endID=3 endIndex=9"_s));
    EXPECT_TRUE(secondListing.contains(u"documentGroup name=Gender%3A%20male"_s));

    // Only a header: no case.
    EXPECT_TRUE(surveyCases(Sheet { { { u"Q"_s } } }, u"/request"_s).isEmpty());
}

TEST(ConverterSheetModeFiles, SurveyCaseTextsAreStorableText)
{
    // Sheets written elsewhere may hold decomposed letters, carriage returns and markup.
    const Sheet sheet { {
        { u"#name"_s, u"Wie geht's? U\u0308ber <alles>"_s, u"Q2"_s },
        { u"A"_s, u"Gru\u0308n & \"gut\""_s, u"line\r\nbreak"_s },
        { u"B"_s, QString(), QString() },
    } };
    const QList<SurveyCase> cases = surveyCases(sheet, u"/request"_s);
    // The second row names a case without answers.
    ASSERT_EQ(cases.size(), 2);
    for (const SurveyCase &survey : cases) {
        VKTQHTML2Validator validator;
        Platform::Error error;
        EXPECT_TRUE(validator.validateHTMLString(QString::fromUtf8(survey.content), &error))
            << survey.content.toStdString() << "\n"
            << validator.validationErrorMessages().join(u"; "_s).toStdString();
    }
    // The quotation spans the answer as stored.
    EXPECT_TRUE(elementListing(cases.at(0).caseXML).contains(u"endID=3 endIndex=12"_s));
}

// --- The modes run for real ---

class ConverterSheetModesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
            qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
        ASSERT_TRUE(m_folder.isValid());
    }

    QString path(const QString &name) const { return m_folder.filePath(name); }

    static QByteArray contents(const QUrl &url)
    {
        QFile file(url.toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    QTemporaryDir m_folder;
};

TEST_F(ConverterSheetModesTest, SheetImporterReadsTheRowsOfEachKind)
{
    ASSERT_TRUE(writeXLSX(path(u"answers.xlsx"_s), typedSheet, sharedStrings, styles));
    ASSERT_TRUE(writeODS(path(u"answers.ods"_s), typedContent));
    ASSERT_TRUE(writeXLS(path(u"answers.xls"_s),
                         { { 0, 0, XLSCell::String, u"Word"_s },
                           { 1, 0, XLSCell::String, u"and"_s },
                           { 1, 1, XLSCell::Integer, {}, 7 } }));
    ASSERT_TRUE(writeBytes(path(u"stop words.csv"_s), "Word;Stop\nand;yes\n\"or;nor\";n\n"));
    const struct
    {
        QString file;
        QChar separator;
        Rows rows;
    } cases[] = {
        { u"answers.xlsx"_s, QChar(), typedRows },
        { u"answers.ods"_s, QChar(), typedContentRows },
        { u"answers.xls"_s, QChar(), { { u"Word"_s }, { u"and"_s, u"7"_s } } },
        { u"stop words.csv"_s,
          u';',
          { { u"Word"_s, u"Stop"_s }, { u"and"_s, u"yes"_s }, { u"or;nor"_s, u"n"_s } } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.file.toStdString());
        VKTSpreadSheetImporter importer;
        QList<QUrl> files;
        Platform::Error error;
        ASSERT_TRUE(
            importer.convert(QUrl::fromLocalFile(path(row.file)), &files, &error, row.separator))
            << error.localizedDescription().toStdString();
        ASSERT_EQ(files.size(), 1);
        Rows cells;
        for (const VKTSpreadSheetRow &read : importer.rows())
            cells << read.columns;
        // The row file drops no trailing cell the sheet has; the reader sees what it wrote.
        EXPECT_EQ(cells, row.rows);
        ASSERT_FALSE(importer.rows().isEmpty());
        EXPECT_TRUE(importer.rows().first().frozen);
        EXPECT_FALSE(importer.rows().last().frozen);
        EXPECT_EQ(importer.amountItems(), quint64(row.rows.size()));
    }
}

// Sheets as an office program writes them: a CSV file saved by the office as XLSX, ODS and XLS.
TEST_F(ConverterSheetModesTest, SheetsWrittenByTheOfficeGiveTheirCells)
{
    const QByteArray source = "Name,Groups,Age,Answer,Price,Date\n"
                              "Anna,A;B,34,\"Good, thanks & <fine>\",12.50,2024-03-05\n"
                              "Bob,B,41,\"Line one\nline two\",1234567.891,1999-12-31\n"
                              "\xC3\x9Cmit,C,,\xC3\x87"
                              "a va 'bien',0.1,2024-02-29 13:45:00\n";
    ASSERT_TRUE(writeBytes(path(u"answers.csv"_s), source));
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    const Rows expected {
        { u"Name"_s, u"Groups"_s, u"Age"_s, u"Answer"_s, u"Price"_s, u"Date"_s },
        { u"Anna"_s, u"A;B"_s, u"34"_s, u"Good, thanks & <fine>"_s, u"12.5"_s, u"2024-03-05"_s },
        { u"Bob"_s, u"B"_s, u"41"_s, u"Line one\nline two"_s, u"1234567.891"_s, u"1999-12-31"_s },
        { u"\u00DCmit"_s, u"C"_s, QString(), u"\u00C7a va 'bien'"_s, u"0.1"_s,
          u"2024-02-29 13:45:00"_s },
    };
    for (const QString format : { u"xlsx"_s, u"ods"_s, u"xls"_s }) {
        SCOPED_TRACE(format.toStdString());
        QProcess office;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, profile.path());
        office.setProcessEnvironment(environment);
        office.setWorkingDirectory(m_folder.path());
        office.start(u"soffice"_s,
                     { u"--headless"_s, u"--norestore"_s,
                       u"-env:UserInstallation="_s
                           + QUrl::fromLocalFile(profile.filePath(u"profile"_s)).toString(),
                       u"--infilter=CSV:44,34,76,1"_s, u"--convert-to"_s, format, u"--outdir"_s,
                       m_folder.path(), path(u"answers.csv"_s) });
        ASSERT_TRUE(office.waitForFinished(180000));
        const QString sheet = path(u"answers."_s + format);
        ASSERT_TRUE(QFileInfo::exists(sheet)) << office.readAllStandardError().toStdString();
        VKTSpreadSheetImporter importer;
        QList<QUrl> files;
        Platform::Error error;
        ASSERT_TRUE(importer.convert(QUrl::fromLocalFile(sheet), &files, &error, QChar()))
            << error.localizedDescription().toStdString();
        Rows cells;
        for (const VKTSpreadSheetRow &read : importer.rows())
            cells << read.columns;
        EXPECT_EQ(cells, expected);
    }
}

TEST_F(ConverterSheetModesTest, CodeListAndDocumentGroupImportersGetTheirFiles)
{
    ASSERT_TRUE(writeBytes(path(u"codes.csv"_s),
                           "Name,Colour,Groups,Comment\nJoy,#00FF00,Feelings,Glad\nAnger\n"));
    VKTCodelistImporter codes;
    QList<QUrl> files;
    Platform::Error error;
    ASSERT_TRUE(codes.convert(QUrl::fromLocalFile(path(u"codes.csv"_s)), &files, &error, u','));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(contents(files.first()),
              codeListXML(Sheet { { { u"Name"_s, u"Colour"_s, u"Groups"_s, u"Comment"_s },
                                    { u"Joy"_s, u"#00FF00"_s, u"Feelings"_s, u"Glad"_s },
                                    { u"Anger"_s } } }));
    EXPECT_EQ(codes.amountItems(), 3u);

    ASSERT_TRUE(writeXLSX(path(u"groups.xlsx"_s),
                          worksheet("<row><c t=\"inlineStr\"><is><t>Document</t></is></c></row>"
                                    "<row><c t=\"inlineStr\"><is><t>Interview 1</t></is></c><c "
                                    "t=\"inlineStr\"><is><t>North</t></is></c></row>")));
    VKTDocumentGroupsImporter groups;
    files.clear();
    ASSERT_TRUE(groups.convert(QUrl::fromLocalFile(path(u"groups.xlsx"_s)), &files, &error, u';'));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(contents(files.first()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><documentGroups><document "
              "name=\"Interview 1\"><group>North</group></document></documentGroups>");
}

TEST_F(ConverterSheetModesTest, SurveyListsEachCaseTextWithItsCaseFileBeside)
{
    ASSERT_TRUE(writeBytes(path(u"survey.csv"_s),
                           "#name,!Region,Opinion\nAnn,North,Good\nBen,South,Bad\n"));
    QList<QByteArray> keys;
    for (int run = 0; run < 2; ++run) {
        VKTSurveyImporter importer;
        QList<QUrl> files;
        Platform::Error error;
        ASSERT_TRUE(
            importer.convert(QUrl::fromLocalFile(path(u"survey.csv"_s)), &files, &error, u','));
        ASSERT_EQ(files.size(), 2);
        for (const QUrl &file : files) {
            const QFileInfo content(file.toLocalFile());
            EXPECT_EQ(content.suffix(), u"html"_s);
            const QString caseFile = content.path() + u'/' + content.completeBaseName() + u".xml"_s;
            QFile xml(caseFile);
            ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << caseFile.toStdString();
            EXPECT_TRUE(elementListing(xml.readAll()).contains(u"loc="_s + content.filePath()));
            keys << QCryptographicHash::hash(contents(file), QCryptographicHash::Sha1);
        }
        EXPECT_EQ(importer.amountItems(), 2u);
    }
    // The import knows a case again by the bytes of the file listed for it.
    EXPECT_EQ(keys.mid(0, 2), keys.mid(2, 2));
    EXPECT_NE(keys.at(0), keys.at(1));
}

TEST_F(ConverterSheetModesTest, AnUnreadableSheetFailsWithItsReasonAndNoFile)
{
    TavrelTest::ZipBuilder zip;
    zip.add(u"word/document.xml"_s, "<document/>");
    ASSERT_TRUE(zip.write(path(u"letter.xlsx"_s)));
    ASSERT_TRUE(writeBytes(path(u"quote.csv"_s), "a,\"b\n"));
    const struct
    {
        QString file;
        QString mode;
        QString reason;
    } cases[] = {
        { u"letter.xlsx"_s, u"importExcel"_s, u"The file is a zip archive, but no workbook."_s },
        { u"quote.csv"_s, u"survey"_s, u"The file ends inside a quoted field."_s },
        { u"missing.csv"_s, u"importCodeBook"_s, QString() },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.file.toStdString());
        VKTConverterImporter importer;
        QList<QUrl> files;
        Platform::Error error;
        EXPECT_FALSE(importer.convert(QUrl::fromLocalFile(path(row.file)), &files, &error, QChar(),
                                      row.mode, u"Could not convert spreadsheet."_s));
        EXPECT_TRUE(files.isEmpty());
        EXPECT_EQ(error.domain(), VKTErrorDomain);
        if (row.reason.isEmpty())
            continue;
        EXPECT_EQ(error.code(), 262);
        // The bridge takes the text after the marker as it stands, its space included.
        EXPECT_EQ(error.localizedDescription().trimmed(), row.reason);
        EXPECT_EQ(QDir(importer.requestFolderPath())
                      .entryList({ u"*.xml"_s, u"*.html"_s }, QDir::Files)
                      .size(),
                  0);
    }
}

TEST_F(ConverterSheetModesTest, ASuccessThatNamesNoFileGivesNoRows)
{
    const QString script = path(u"converter.sh"_s);
    ASSERT_TRUE(writeBytes(script, "#!/bin/sh\necho 'return: 0'\n"));
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray program = qgetenv(VKTConverterPathEnvironmentVariable);
    qputenv(VKTConverterPathEnvironmentVariable, script.toLocal8Bit());
    ASSERT_TRUE(writeBytes(path(u"a.csv"_s), "a\n"));
    VKTSpreadSheetImporter importer;
    importer.setRows({ VKTSpreadSheetRow { { u"old"_s }, false } });
    QList<QUrl> files;
    EXPECT_TRUE(importer.convert(QUrl::fromLocalFile(path(u"a.csv"_s)), &files, nullptr, QChar()));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_TRUE(importer.rows().isEmpty());
    qputenv(VKTConverterPathEnvironmentVariable, program);
}

} // namespace
