// Feeds arbitrary bytes, as the file of a project store, to the library migration's reader of a
// store's model version identifier: it answers one identifier or error 132, never crashes, and
// never writes the file it reads.

#include "Migration/VKTAbstractLibraryMigrationAction.h"

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Project.sqlite"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    Platform::Error error;
    const std::optional<QString> identifier
        = VKTAbstractLibraryMigrationAction::modelVersionIdentifierForProjectPersistentStoreURL(
            QUrl::fromLocalFile(path), &error);
    if (!identifier && error.code() != 132)
        std::abort();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
        std::abort();
    return 0;
}
