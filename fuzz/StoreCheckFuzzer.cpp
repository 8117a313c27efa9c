// Feeds arbitrary bytes, as a project's persistent store file beside a working copy that is
// their own backup's target, to the store check, the version reader and the repair: none may
// crash, and after a repair each copy either passes the check or is gone (set aside).

#include "Library/VKTRestorableStoreManager.h"
#include "Platform/Foundation/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QTemporaryDir folder;
    const QString projects = folder.path() + QStringLiteral("/Data/Projects");
    const QUuid uuid = QUuid::createUuid();
    auto manager = VKTRestorableStoreManager::storeManagerForProjectWithUUID(
        uuid, QUrl::fromLocalFile(folder.path() + QStringLiteral("/Data/")),
        VKTRestorableStoreManagerOptionBackgroundQueue
            | VKTRestorableStoreManagerOptionAllModelVersions);
    const QString persistent = manager->persistentURL().toLocalFile();
    const QString workingCopy = manager->workingCopyURL().toLocalFile();
    QDir().mkpath(persistent);
    QDir().mkpath(workingCopy);
    for (const QString &path : { persistent + QStringLiteral("Project.sqlite"),
                                 workingCopy + QStringLiteral("Project.sqlite.vrqbak") }) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(bytes);
    }
    (void)manager->versionIdentifierIfExists();
    Platform::Error error;
    (void)manager->check(&error);
    if (!manager->repair(&error))
        std::abort();
    if (!manager->check(&error))
        std::abort();
    return 0;
}
