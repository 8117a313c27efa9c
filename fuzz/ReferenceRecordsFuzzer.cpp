// Feeds arbitrary bytes as a reference manager's XML export to its reader, then looks for every
// record's PDF around the export: it never crashes; the reader answers Unchanged with records or
// fails with 262 and none; a PDF found is a regular file below the export's parent folder, never
// a link.

#include "DataImport/VKTParseReferenceManagerXMLAction.h"

#include "DataImportFuzzRun.h"

#include "Shell/VKTConstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dataImportFuzzApplication("ReferenceRecordsFuzzer");
    static DataImportFuzzRun stores;
    static const QString parent = stores.folder.filePath(QStringLiteral("Refs"));
    static const bool tree = [] {
        // A PDF beside the export, one in a sibling folder, and a link out of the tree.
        if (!QDir().mkpath(parent + QStringLiteral("/export"))
            || !QDir().mkpath(parent + QStringLiteral("/PDF/1")))
            return false;
        for (const char *name : { "/export/a.pdf", "/PDF/1/M\xc3\xbcller.pdf" }) {
            QFile file(parent + QString::fromUtf8(name));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
        return QFile::link(QStringLiteral("/etc/hostname"), parent + QStringLiteral("/PDF/b.pdf"));
    }();
    if (!tree)
        std::abort();
    const auto action = std::make_shared<VKTParseReferenceManagerXMLAction>(
        stores.project, stores.input(data, size, QStringLiteral("Refs/export/references.xml")));
    const VKTActionResultPtr result = stores.run(action);
    if (result->isFailure()) {
        if (result->error().domain() != VKTErrorDomain || result->error().code() != 262
            || !action->records().isEmpty())
            std::abort();
        return 0;
    }
    if (!result->isUnchanged())
        std::abort();
    VKTReferenceManagerFileIndex index;
    for (const auto &record : action->records()) {
        if (!record->checkFilesWithPath(parent + QStringLiteral("/export"), &index))
            continue;
        const QFileInfo found(record->loadableDocumentURL().toLocalFile());
        if (found.isSymLink() || !found.isFile()
            || !found.absoluteFilePath().startsWith(parent + QLatin1Char('/')))
            std::abort();
    }
    return 0;
}
