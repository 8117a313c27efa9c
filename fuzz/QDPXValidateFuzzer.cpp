// Feeds arbitrary bytes, as a foreign REFI-QDA project file, to the parse of the XML document
// layer and the import's validation against the format's schema: no crash, no network, no
// entity expanded (a document type declaration is refused), the memory bounded by libxml2's
// limits. A document that parses keeps its root through the validation.

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/XML/XMLDocument.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXXMLGenerator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Platform::CapturingDiagnosticsSink sink;
    static const auto definition = VKTQDPXDefinition::makeForImport(QStringLiteral("1.0"));
    if (!definition)
        std::abort();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Platform::Error error;
    auto document = Platform::XMLDocument::fromData(bytes, &error);
    if (!document) {
        if (error.isNull())
            std::abort();
        return 0;
    }
    if (!document->hasRootElement())
        std::abort();
    const bool valid = VKTQDPXXMLGenerator::validateXML(*document, *definition, &error);
    if (!valid && error.isNull())
        std::abort();
    if (!document->rootAttribute(QStringLiteral("xsi:schemaLocation"))
             .startsWith(definition->xmlNameSpaceValue()))
        std::abort();
    return 0;
}
