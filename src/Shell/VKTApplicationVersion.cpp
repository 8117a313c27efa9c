/*
 * Works out the migration number a data folder or a backup stands at. The text of a version record
 * is tried first, and when it gives no number the model version found in the library or project
 * stores is turned into one. The folder entry points raise what they find to the lowest number,
 * while the helpers beneath them use 0 for "not known". The one piece of shared state is the
 * atomic hook, which has to be installed before stores of another model are judged, or they come
 * out as 0.
 */
#include "Shell/VKTApplicationVersion.h"

#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

// Bounds the read: a record is a number, never megabytes.
constexpr qint64 versionRecordMaximumSize = 4096;

quint64 versionAtLeastLowest(quint64 number)
{
    return std::max(number, VKTApplicationVersion::lowestMigrationNumber);
}

// A missing store, unreadable metadata and identifiers without a positive number all give 0, so
// callers can go on to another store. Identifiers "abc", "0", "12" give 12: the first that parses
// to more than 0 wins.
quint64 versionOfStoreAtPath(const QString &path)
{
    if (!Platform::FileSystem::exists(path))
        return 0;
    const std::optional<QVariantMap> metadata = Platform::SQLiteStore::metadataForStoreAtPath(path);
    if (!metadata)
        return 0;
    for (const QString &identifier :
         metadata->value(Platform::StoreModelVersionIdentifiersKey).toStringList()) {
        bool ok = false;
        const quint64 version = identifier.toULongLong(&ok);
        if (ok && version > 0)
            return version;
    }
    return 0;
}

// A function-local static, so the atomic exists whether installing or reading comes first.
std::atomic<VKTApplicationVersion::MigrationNumberForModelVersionHook> &migrationNumberHook()
{
    static std::atomic<VKTApplicationVersion::MigrationNumberForModelVersionHook> hook { nullptr };
    return hook;
}

} // namespace

std::optional<quint64>
VKTApplicationVersion::migrationNumberFromVersionRecord(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == ' ' || (text.at(i) >= '\t' && text.at(i) <= '\r')))
        ++i;
    bool invalid = false;
    // A sign marks the record invalid instead of ending the parse: "-5" has a digit and gives 0,
    // while "-" alone gives nothing, and callers treat the two differently.
    if (i < text.size() && (text.at(i) == '-' || text.at(i) == '+')) {
        invalid = true;
        ++i;
    }
    const qsizetype digitsStart = i;
    quint64 value = 0;
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max());
    while (i < text.size() && text.at(i) >= '0' && text.at(i) <= '9') {
        const quint64 digit = quint64(text.at(i) - '0');
        // Tested before multiplying, so value stays within 2^63 - 1. At 922337203685477580 a digit
        // 7 still fits, while an 8 makes the record invalid. Later digits are consumed, but the
        // flag stays set.
        if (value > (limit - digit) / 10)
            invalid = true;
        else
            value = value * 10 + digit;
        ++i;
    }
    if (i == digitsStart)
        return std::nullopt;
    return invalid ? 0 : value;
}

std::optional<quint64> VKTApplicationVersion::migrationNumberFromVersionRecordAtURL(const QUrl &url)
{
    // Only a regular file is opened: opening a pipe at the record's place would wait for a
    // writer, and the launch with it.
    if (!QFileInfo(url.toLocalFile()).isFile())
        return std::nullopt;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return migrationNumberFromVersionRecord(file.read(versionRecordMaximumSize));
}

quint64 VKTApplicationVersion::migrationNumberOfApplicationData()
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    return migrationNumberOfApplicationDataWithDataURL(resources.applicationDataURL(),
                                                       resources.legacyVersionDataURL());
}

quint64 VKTApplicationVersion::migrationNumberOfBackup()
{
    return migrationNumberOfBackupWithURL(
        VKTResourceManager::sharedResourceManager().backupFilesURL());
}

// An invalid record is still a record: "-5" yields 0, not nothing, so the search stops there and
// answers 56. A missing, unopenable or digitless record lets the next source decide.
quint64
VKTApplicationVersion::migrationNumberOfApplicationDataWithDataURL(const QUrl &dataURL,
                                                                   const QUrl &legacyVersionURL)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    if (const auto number
        = migrationNumberFromVersionRecordAtURL(resources.versionDataURLWithDataURL(dataURL)))
        return versionAtLeastLowest(*number);
    if (const auto number = migrationNumberFromVersionRecordAtURL(legacyVersionURL))
        return versionAtLeastLowest(*number);
    return versionAtLeastLowest(migrationNumberByUsedModelVersionWithDataURL(dataURL));
}

quint64 VKTApplicationVersion::migrationNumberOfBackupWithURL(const QUrl &backupURL)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    if (const auto number
        = migrationNumberFromVersionRecordAtURL(resources.versionDataURLWithDataURL(backupURL)))
        return versionAtLeastLowest(*number);
    return versionAtLeastLowest(migrationNumberByUsedModelVersionWithDataURL(backupURL));
}

// The result is not raised here: a folder without readable stores gives 0, which the callers turn
// into 56. Library 7 with projects 14 gives 1005, while library 12 with projects 14 asks the hook
// about 12.
quint64 VKTApplicationVersion::migrationNumberByUsedModelVersionWithDataURL(const QUrl &dataURL)
{
    const quint64 library = modelVersionOfLibraryWithDataURL(dataURL);
    const quint64 projects = modelVersionOfProjectsWithDataURL(dataURL);
    if (areStoresOfThisBuild(library, projects))
        return currentMigrationNumber;
    return migrationNumberForModelVersion(library != 0 ? library : projects);
}

// Both sides must fit, so library 14 with projects 9 is false. Two absent stores, 0 and 0, are
// false too, because without a library a matching project version is needed.
bool VKTApplicationVersion::areStoresOfThisBuild(quint64 libraryVersion, quint64 projectVersion)
{
    const bool library = libraryVersion == currentLibraryModelVersion
        || libraryVersion == earlierLibraryModelVersion;
    const bool projects = projectVersion == currentProjectModelVersion
        || projectVersion == earlierProjectModelVersion;
    if (library)
        return projectVersion == 0 || projects;
    return libraryVersion == 0 && projects;
}

void VKTApplicationVersion::setMigrationNumberForModelVersionHook(
    MigrationNumberForModelVersionHook hook)
{
    migrationNumberHook().store(hook);
}

quint64 VKTApplicationVersion::modelVersionOfLibraryWithDataURL(const QUrl &dataURL)
{
    return versionOfStoreAtPath(VKTResourceManager::sharedResourceManager()
                                    .libraryPersistentStoreURLWithDataURL(dataURL)
                                    .toLocalFile());
}

quint64 VKTApplicationVersion::modelVersionOfProjectsWithDataURL(const QUrl &dataURL)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl projectsURL = resources.projectsURLWithDataURL(dataURL);
    const std::optional<QStringList> names
        = Platform::FileSystem::contentsOfDirectory(projectsURL.toLocalFile(), false);
    if (!names)
        return 0;
    QList<QUuid> uuids;
    for (const QString &name : *names) {
        // Joined without a separator, so the projects folder's path has to end in "/".
        const QUrl entry = QUrl::fromLocalFile(projectsURL.toLocalFile() + name + u'/');
        if (!Platform::FileSystem::isDirectory(entry.toLocalFile()))
            continue;
        const QUuid uuid = resources.UUIDForProjectURL(entry, dataURL);
        // Entries without a project UUID are passed over, and entries that lead to the same UUID
        // have its stores looked at once.
        if (!uuid.isNull() && !uuids.contains(uuid))
            uuids.append(uuid);
    }
    for (const QUuid &uuid : uuids) {
        // Without the folder URL's trailing "/", so that a plain file of the name is seen.
        QString persistent = resources.projectPersistentURLForUUID(uuid, dataURL).toLocalFile();
        QString workingCopy = resources.projectWorkingCopyURLForUUID(uuid, dataURL).toLocalFile();
        while (persistent.endsWith(u'/'))
            persistent.chop(1);
        while (workingCopy.endsWith(u'/'))
            workingCopy.chop(1);
        bool isDirectory = false;
        // The result of exists() is tested first on both sides, so isDirectory is not read for a
        // path that is absent. A plain file in place of a project folder ends the whole search
        // with 0.
        if ((Platform::FileSystem::exists(persistent, &isDirectory) && !isDirectory)
            || (Platform::FileSystem::exists(workingCopy, &isDirectory) && !isDirectory))
            return 0;
        quint64 version = versionOfStoreAtPath(
            resources.projectPersistentStoreURLForUUID(uuid, dataURL).toLocalFile());
        if (version == 0)
            version = versionOfStoreAtPath(
                resources.projectWorkingCopyStoreURLForUUID(uuid, dataURL).toLocalFile());
        if (version != 0)
            return version;
    }
    return 0;
}

quint64 VKTApplicationVersion::migrationNumberForModelVersion(quint64 modelVersion)
{
    if (modelVersion == 0)
        return 0;
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces the hook in between.
    const MigrationNumberForModelVersionHook hook = migrationNumberHook().load();
    return hook ? hook(modelVersion) : 0;
}
