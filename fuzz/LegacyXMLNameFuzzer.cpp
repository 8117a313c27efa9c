// The legacy project XML's value forms: arbitrary bytes, read as UTF-8 and as UTF-16 (lone
// surrogates included) and split at NUL into names, are cleaned and written as the export writes
// them (libxml2's text writer, US-ASCII, as an attribute and as text). The document must be
// well-formed and pure ASCII and read back as the cleaned name; the relation identifiers of the
// names must be unique and never empty.

#include "Exports/VKTXMLExportAction.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

const xmlChar *xc(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

void writeAndReadBack(const QStringList &names)
{
    QStringList given;
    QSet<QString> identifiers;
    for (const QString &name : names) {
        const QString identifier = VKTXMLExportAction::uniqueRelationIdentifier(name, &given);
        if (identifier.isEmpty() || identifiers.contains(identifier))
            std::abort();
        identifiers.insert(identifier);
    }

    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
    xmlTextWriterStartDocument(writer, "1.0", "US-ASCII", "yes");
    xmlTextWriterStartElement(writer, BAD_CAST "names");
    for (const QString &name : names) {
        const QByteArray cleaned = VKTXMLExportAction::validXMLString(name).toUtf8();
        xmlTextWriterStartElement(writer, BAD_CAST "name");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "name", xc(cleaned));
        xmlTextWriterWriteString(writer, xc(cleaned));
        xmlTextWriterEndElement(writer);
    }
    xmlTextWriterEndElement(writer);
    xmlTextWriterEndDocument(writer);
    xmlFreeTextWriter(writer);
    const QByteArray xml(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                         xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    for (const char byte : xml)
        if (static_cast<unsigned char>(byte) >= 0x80)
            std::abort();
    xmlDocPtr document = xmlReadMemory(xml.constData(), int(xml.size()), "fuzz.xml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        std::abort();
    qsizetype index = 0;
    for (xmlNodePtr node = xmlDocGetRootElement(document)->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        xmlChar *content = xmlNodeGetContent(node);
        const QString readBack = QString::fromUtf8(reinterpret_cast<const char *>(content));
        xmlFree(content);
        // Carriage returns in text come back as line feeds: compare without either.
        QString expected = VKTXMLExportAction::validXMLString(names.at(index++));
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QChar(u'\r'), QChar(u'\n'));
        if (readBack != expected)
            std::abort();
    }
    xmlFreeDoc(document);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    writeAndReadBack(QString::fromUtf8(bytes).split(QChar(0)));
    writeAndReadBack(QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2)
                         .split(QChar(0)));
    return 0;
}
