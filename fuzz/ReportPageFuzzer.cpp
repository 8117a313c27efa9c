// Feeds arbitrary bytes to the converter program's reading of a report page, as its HTML report
// writer cleans it: what comes out is a page again, without scripts, frames, embedded objects or
// event attributes, and with its charset declared.

#include "ReportWriters.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/Node.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace VKTConverterProgram;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No picture beside the page: the folder is one that holds none.
    static const QString pictureFolder = QDir::rootPath() + QStringLiteral("nonexistent");
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray cleaned = cleanedReportPage(page, pictureFolder);
    if (cleaned.isEmpty())
        return 0;
    if (!cleaned.contains("charset=utf-8"))
        std::abort();
    const std::unique_ptr<Platform::DOM::Document> document
        = Platform::DOM::HTMLParser::parseDocument(cleaned);
    if (!document || !document->documentElement())
        std::abort();
    Platform::DOM::Element *root = document->documentElement();
    for (Platform::DOM::Node *node = root; node; node = node->nextInTree(root)) {
        if (!node->isElement())
            continue;
        const auto *element = static_cast<const Platform::DOM::Element *>(node);
        for (const char *name : { "script", "iframe", "object", "embed", "frame" }) {
            if (element->localName() == QLatin1StringView(name))
                std::abort();
        }
        for (const Platform::DOM::Element::Attribute &attribute : element->attributes()) {
            if (attribute.name.startsWith(QLatin1StringView("on"), Qt::CaseInsensitive))
                std::abort();
        }
    }
    return 0;
}
