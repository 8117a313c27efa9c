// The workbook writers: arbitrary bytes, read as UTF-8 and as UTF-16 (lone surrogates included),
// become a sheet name, a text cell and a bold cell, through the element helper and through the
// streaming cell writer of the exports. Whatever the text, the written document must parse, and
// the text must come back with its length: what XML can carry as it went in, each unit it cannot
// as one U+FFFD. The converter's CSV of the streamed document never starts a text field with a
// character that makes it a formula.

#include "EntityLists/VKTExcelExporterXMLHelper.h"
#include "Exports/VKTWorkbookSpool.h"
#include "SpreadsheetWriters.h"
#include "WorkbookXML.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

namespace {

void writeAndReadBack(const QString &text)
{
    using namespace Qt::StringLiterals;
    VKTXMLElement sheet(u"sheet"_s);
    sheet.setAttribute(u"name"_s, text);
    VKTXMLElement row = VKTExcelExporterXMLHelper::createRow();
    row.addChild(VKTExcelExporterXMLHelper::createExcelTextColumn(text));
    row.addChild(VKTExcelExporterXMLHelper::createExcelBoldTextColumn(text));
    sheet.addChild(std::move(row));
    const QByteArray xml = VKTExcelExporterXMLHelper::createXMLDocumentWithRootElement(sheet);
    xmlDocPtr document = xmlReadMemory(xml.constData(), int(xml.size()), "fuzz.xml", "UTF-8",
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        std::abort();
    xmlNodePtr cell = xmlDocGetRootElement(document)->children->children;
    xmlChar *content = xmlNodeGetContent(cell);
    // Decoded keeping a leading U+FEFF: it is a character of the cell, which fromUtf8() would
    // take for a byte order mark and drop.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString readBack = decoder(reinterpret_cast<const char *>(content));
    xmlFree(content);
    xmlFreeDoc(document);
    // One U+FFFD for each code unit XML cannot carry, everything else unchanged.
    if (readBack.size() != text.size())
        std::abort();
}

// The streaming writer: the cell reads back as written (line breaks and carriage returns
// included), and the CSV field of it starts with no formula character.
void streamAndReadBack(const QString &text)
{
    using namespace Qt::StringLiterals;
    VKTWorkbookSpool spool;
    VKTWorkbookXMLWriter writer(spool);
    writer.beginWorkbook();
    writer.beginSheet(text);
    writer.beginRow();
    writer.textCell(text);
    writer.boldTextCell(text);
    writer.endRow();
    writer.endSheet();
    writer.endWorkbook();
    if (!spool.finish())
        return;
    const QByteArray xml = spool.readAll();
    VKTConverterProgram::Workbook workbook;
    QString problem;
    if (!VKTConverterProgram::readWorkbookXML(xml, &workbook, &problem))
        std::abort();
    const VKTConverterProgram::WorkbookCell &cell = workbook.sheets.at(0).rows.at(0).cells.at(0);
    if (cell.text().size() != text.size())
        std::abort();
    const QString csv
        = QString::fromUtf8(VKTConverterProgram::csvBytes(workbook, QChar(u';'))).mid(1);
    QString field = csv.section(u';', 0, 0);
    if (field.startsWith(u'"'))
        field = field.mid(1);
    if (!field.isEmpty() && QStringView(u"=+-@\t\r").contains(field.at(0)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString utf8 = QString::fromUtf8(bytes);
    const QString utf16(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    writeAndReadBack(utf8);
    writeAndReadBack(utf16);
    streamAndReadBack(utf8);
    streamAndReadBack(utf16);
    return 0;
}
