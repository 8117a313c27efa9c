// Feeds arbitrary bytes, as a document, to the validation against a schema whose keys and
// references are checked beside libxml2's validator, and to the validation against the same
// schema with one more constraint of a form that leaves all of them to libxml2: both always
// give the same answer (valid, or the same kind of error) for every well-formed document, and
// neither crashes.

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/XML/XMLSchema.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray identityFuzzSchemaText()
{
    QFile file(QStringLiteral(TAVREL_IDENTITY_SCHEMA_PATH));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Platform::CapturingDiagnosticsSink sink;
    static const QByteArray identityFuzzSchema = identityFuzzSchemaText();
    static const auto checked
        = Platform::XMLSchema::fromData(identityFuzzSchema, QStringLiteral("keys.xsd"));
    static const auto byLibxml2 = [] {
        QByteArray schema = identityFuzzSchema;
        schema.replace("    <xs:key name=\"aKey\">",
                       "    <xs:unique name=\"neverSelected\">\n"
                       "      <xs:selector xpath=\"links/none\"/>\n"
                       "      <xs:field xpath=\"child\"/>\n"
                       "    </xs:unique>\n"
                       "    <xs:key name=\"aKey\">");
        return Platform::XMLSchema::fromData(schema, QStringLiteral("keys.xsd"));
    }();
    if (!checked || !byLibxml2)
        std::abort();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Platform::Error error, expected;
    const bool valid = checked->validateData(bytes, QStringLiteral("doc.xml"), &error);
    // Both parse alike; libxml2's own identity tables leak when a parse stops inside an element
    // (seen with 2.9.14), so only well-formed documents go to the reference.
    if (!valid && error.isNull())
        std::abort();
    if (!valid && error.code() == Platform::XMLNotWellFormedError)
        return 0;
    const bool validForLibxml2
        = byLibxml2->validateData(bytes, QStringLiteral("doc.xml"), &expected);
    if (valid != validForLibxml2)
        std::abort();
    if (!valid && (error.isNull() || error.code() != expected.code()))
        std::abort();
    return 0;
}
