/*
 * Sorts type strings into four kinds and turns the kinds that occur into named, localized filters
 * for a file panel. The caller's strings go into the filters unchanged; the resolved types serve
 * only to choose the kind.
 */
#include "ProjectControllerUI/VKTDocumentImportFilters.h"

#include "Common/NSString+VKTLocalization.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/FileSystem/UniformType.h"

namespace {

QString documentImportFilterName(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

QList<Platform::FileTypeFilter> vkt_documentImportFilters(const QStringList &types)
{
    enum Kind { Text, PDF, Images, Media, KindCount };
    // Indexed by Kind, so both lists must keep the same order, which is also the order of the
    // filters.
    const char *const names[KindCount] = { "Text", "PDF", "Images", "Audio and video" };
    QStringList ofKind[KindCount];
    for (const QString &type : types) {
        // A string may be a type identifier or a filename extension: "pdf" is not a declared
        // identifier, so it is looked up as an extension.
        const Platform::UniformType declared = Platform::UniformType::fromIdentifier(type);
        const Platform::UniformType uniform
            = declared.isDeclared() ? declared : Platform::UniformType::fromFilenameExtension(type);
        // Text is also the fallback for types that match none of the tests below.
        Kind kind = Text;
        if (uniform.conformsTo(Platform::kUTTypePDF))
            kind = PDF;
        else if (uniform.conformsTo(Platform::kUTTypeImage))
            kind = Images;
        else if (uniform.conformsTo(Platform::kUTTypeAudio)
                 || uniform.conformsTo(Platform::kUTTypeMovie)
                 || uniform.conformsTo(Platform::kUTTypeAudiovisualContent))
            kind = Media;
        ofKind[kind].append(type);
    }
    QList<Platform::FileTypeFilter> filters;
    for (int kind = 0; kind < KindCount; ++kind) {
        if (!ofKind[kind].isEmpty())
            filters.append({ documentImportFilterName(names[kind]), ofKind[kind] });
    }
    // "pdf" and "png" give Documents, PDF, Images, All files; "pdf" alone gives PDF, All files; an
    // empty list gives just All files.
    if (filters.size() > 1)
        filters.prepend({ documentImportFilterName("Documents"), types });
    filters.append({ documentImportFilterName("All files"), {} });
    return filters;
}
