#pragma once

// Exports read back: the strings an XPath expression selects in a workbook; the test fails when
// the XML does not parse. A suite that reads with it links libxml2 (PkgConfig::LIBXML2).

#include "TestSupport/TavrelTest.h"

#include <QString>
#include <QStringList>

#include <libxml/parser.h>
#include <libxml/xpath.h>

namespace TavrelTest {

inline QStringList workbookXPath(const QString &xml, const char *expression)
{
    const QByteArray bytes = xml.toUtf8();
    QStringList values;
    xmlDocPtr document = xmlReadMemory(bytes.constData(), int(bytes.size()), "workbook.xml",
                                       "UTF-8", XML_PARSE_NONET);
    if (!document) {
        ADD_FAILURE() << "not well-formed: " << bytes.left(300).toStdString();
        return values;
    }
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    xmlXPathObjectPtr result
        = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression), context);
    if (!result)
        ADD_FAILURE() << "bad expression " << expression;
    if (result && result->nodesetval) {
        for (int index = 0; index < result->nodesetval->nodeNr; ++index) {
            xmlChar *text = xmlNodeGetContent(result->nodesetval->nodeTab[index]);
            values.append(QString::fromUtf8(reinterpret_cast<const char *>(text)));
            xmlFree(text);
        }
    }
    if (result && result->type == XPATH_NUMBER)
        values.append(QString::number(result->floatval));
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    xmlFreeDoc(document);
    return values;
}

// The number an XPath count() or other numeric expression gives.
inline double workbookXPathNumber(const QString &xml, const char *expression)
{
    const QStringList values = workbookXPath(xml, expression);
    return values.size() == 1 ? values.first().toDouble() : -1;
}

} // namespace TavrelTest
