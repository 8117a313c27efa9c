// Feeds arbitrary bytes, as a source path of a foreign REFI-QDA file, to the vocabulary's path
// helpers: an internal path gives nothing or a normalised path strictly below "sources/", an
// external one nothing or a normalised path strictly below the base path, and an export file
// name nothing or one path below its folder. None ever holds "..", a backslash or NUL.

#include "Platform/Foundation/DiagnosticsSink.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"

#include "ModelKit/Model/VKTModelTypes.h"

#include <QDir>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void qdpxRequireInside(const QString &result, const QString &folder)
{
    if (result.isNull())
        return;
    if (!result.startsWith(folder) || result.size() == folder.size()
        || QDir::cleanPath(result) != result || result.contains(u'\\')
        || result.contains(QChar(u'\0')) || result.split(u'/').contains(QStringLiteral("..")))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The soft assertions of the shorter prefixes stay quiet and are not kept.
    static Platform::CapturingDiagnosticsSink sink;
    static const VKTQDPXDefinition definition = *VKTQDPXDefinition::make({}, QStringLiteral("1.0"));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString base = QStringLiteral("/base/media");
    const QStringList paths
        = { text, QStringLiteral("internal://") + text, QStringLiteral("relative:///") + text };
    for (const QString &path : paths) {
        qdpxRequireInside(definition.replaceInternalPrefixWithZipFolder(path),
                          QStringLiteral("sources/"));
        qdpxRequireInside(definition.replaceExternalPrefixOfPath(path, base), base + u'/');
    }
    if (!text.isEmpty()) {
        qdpxRequireInside(definition.exportPathForFileName(text, base, VKTRendererTypeText),
                          QStringLiteral("sources/"));
        qdpxRequireInside(definition.exportPathForFileName(text, base, VKTRendererTypeAudio),
                          base + u'/');
    }
    sink.clear();
    return 0;
}
