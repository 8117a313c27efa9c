// The workbook writer: arbitrary bytes, read as UTF-8 and as UTF-16 (lone surrogates included),
// become a sheet name, a text cell and a bold cell. Whatever the text, the written document must
// parse, and the text must come back with its length: what XML can carry as it went in, each
// unit it cannot as one U+FFFD.

#include "EntityLists/VKTExcelExporterXMLHelper.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    writeAndReadBack(QString::fromUtf8(bytes));
    writeAndReadBack(QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2));
    return 0;
}
