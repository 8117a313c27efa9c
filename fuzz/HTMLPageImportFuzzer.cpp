// Feeds arbitrary bytes to the import of a web page, as the file imported. A page that is stored
// (a converted copy) must give a text lookup table, as a document is made of it: every element
// numbered, no text beside elements.

#include "Conversion/VKTQHTML2Converter.h"
#include "Conversion/VKTTextImportHelper.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "Platform/FileSystem/FileSystem.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static const bool installed = [] {
        VKTQHTML2Converter::install();
        return true;
    }();
    (void)installed;
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.html"));
    if (!Platform::FileSystem::writeDataAtomically(
            QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size)), path))
        return 0;
    const QUrl url = QUrl::fromLocalFile(path);
    const VKTCreateContentHandlesAction action({ url }, false);
    QStringList temporaryFolders;
    Platform::Error error;
    const auto prepared = action.prepareHTMLContent(url, &temporaryFolders, &error);
    if (prepared) {
        const std::optional<QByteArray> page
            = Platform::FileSystem::readFile(prepared->url.toLocalFile());
        VKTTextImportHelper helper;
        if (!page || !helper.createTextLookupTableForContentData(*page))
            std::abort();
    }
    for (const QString &temporary : std::as_const(temporaryFolders))
        QDir(temporary).removeRecursively();
    return 0;
}
