// The leftovers of interrupted work in the library's folders, and the plain reads of stores the
// clean-up and the library check make without opening a store for use.

#include "Library/VKTGarbageCollectionAction_p.h"

#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/DirectoryEnumerator.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/StoreSchema.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <sys/stat.h>

#include <cerrno>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace VKTLibraryLeftovers {

namespace {

// Taken when the library is loaded, before anything of this process writes in the library.
const QDateTime leftoversProcessStart = QDateTime::currentDateTimeUtc();

// A connection that reads and never writes: no journal is played back, nothing is created.
class ReadOnlyStore
{
public:
    explicit ReadOnlyStore(const QString &path)
    {
        struct stat status
        {
        };
        const QByteArray encoded = QFile::encodeName(path);
        // Links are never read through; an empty file is no store.
        if (::lstat(encoded.constData(), &status) != 0) {
            m_absent = errno == ENOENT || errno == ENOTDIR;
            return;
        }
        if (!S_ISREG(status.st_mode))
            return;
        if (status.st_size == 0) {
            m_absent = true;
            return;
        }
        if (sqlite3_open_v2(encoded.constData(), &m_database, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            sqlite3_close(m_database);
            m_database = nullptr;
        }
    }
    ~ReadOnlyStore() { sqlite3_close(m_database); }
    ReadOnlyStore(const ReadOnlyStore &) = delete;
    ReadOnlyStore &operator=(const ReadOnlyStore &) = delete;

    // Calls \a row with the blob of the first column of every row of the rows of \a entity (and
    // its sub-entities) in column \a column; false when the query fails.
    template<class Row>
    bool forEachValue(const Platform::EntityDescription *entity, const QString &column, Row row)
    {
        if (!m_database || !entity)
            return false;
        const QList<const Platform::EntityDescription *> kinds = entity->entityAndSubentities();
        QStringList marks;
        for (qsizetype i = 0; i < kinds.size(); ++i)
            marks.append(u"?"_s);
        const QString sql = u"SELECT %1 FROM %2 WHERE \"ent\" IN (%3)"_s.arg(
            Platform::StoreSchema::quoted(column),
            Platform::StoreSchema::quoted(Platform::StoreSchema::tableName(entity)),
            marks.join(u','));
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_database, sql.toUtf8().constData(), -1, &statement, nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(statement);
            return false;
        }
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const QByteArray name = kinds.at(i)->name().toUtf8();
            sqlite3_bind_text(statement, int(i + 1), name.constData(), int(name.size()),
                              SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, 0));
            const int size = sqlite3_column_bytes(statement, 0);
            row(QByteArray(bytes, bytes ? size : 0));
        }
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE;
    }

    // Nothing is there to read: no file, or an empty one.
    bool isAbsent() const { return m_absent; }

private:
    sqlite3 *m_database = nullptr;
    bool m_absent = false;
};

QUuid uuidOfData(const QByteArray &data)
{
    return data.size() == 16 ? QUuid::fromRfc4122(data) : QUuid();
}

} // namespace

bool isStoreTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(
        u"^\\..+\\.(copy|new|probe)-[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-"
        "[0-9A-Fa-f]{12}(-journal|-wal|-shm)?$"_s);
    // The checked copy a backup refresh makes beside the backup before it takes its name.
    static const QRegularExpression backupCopy(u"^\\..+\\.vrqbak\\.new(-journal|-wal|-shm)?$"_s);
    return pattern.match(name).hasMatch() || backupCopy.match(name).hasMatch();
}

bool isReplacementName(const QString &name, QString *original)
{
    static const QRegularExpression pattern(u"^\\.(.+)\\.replace-([A-Za-z0-9]{6}|backup)$"_s);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return false;
    if (original)
        *original = match.captured(1);
    return true;
}

bool isAtomicWriteTemporaryOf(const QString &name, const QString &file)
{
    static const QRegularExpression suffix(u"^\\.[A-Za-z0-9]{6}$"_s);
    const QString prefix = u'.' + file;
    return name.startsWith(prefix) && suffix.match(QStringView(name).mid(prefix.size())).hasMatch();
}

std::optional<QDateTime> setAsideTimeOfName(const QString &name)
{
    static const QRegularExpression pattern(
        u"^.+ - (?:Unopenable|Unrecorded) ([0-9]{8}-[0-9]{6})(-[0-9]+)?$"_s);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const QDateTime local = QDateTime::fromString(match.captured(1), u"yyyyMMdd-HHmmss"_s);
    if (!local.isValid())
        return std::nullopt;
    return QDateTime(local.date(), local.time(), QTimeZone::utc());
}

bool isDeletedName(const QString &name, QString *original)
{
    static const QRegularExpression pattern(u"^(.+) - Deleted(-[0-9]+)?$"_s);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return false;
    if (original)
        *original = match.captured(1);
    return true;
}

QUuid projectUUIDOfFolderName(const QString &name)
{
    static const QString suffix = u" Working Copy"_s;
    const QString stem = name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
    if (stem.size() != 36)
        return {};
    return QUuid::fromString(stem);
}

QDateTime processStartTime()
{
    return leftoversProcessStart;
}

bool isFromAnEarlierProcess(const QString &path)
{
    const std::optional<FS::FileAttributes> attributes = FS::attributes(path);
    if (!attributes || !(attributes->modificationDate() < leftoversProcessStart))
        return false;
    if (attributes->type != FS::FileType::Directory)
        return true;
    // A folder's own date changes only when names come or go; the files a copy or a store build
    // is writing change theirs.
    const std::optional<QList<FS::DirectoryEntry>> entries = FS::DirectoryEnumerator::entries(
        path, FS::EnumerationOption::IncludeDirectories | FS::EnumerationOption::RefuseLinkedRoot);
    if (!entries)
        return false;
    for (const FS::DirectoryEntry &entry : *entries) {
        if (!(entry.attributes.modificationDate() < leftoversProcessStart))
            return false;
    }
    return true;
}

std::optional<QSet<QUuid>> recordedProjectUUIDs(const QString &storePath)
{
    const Platform::ObjectModel model = VKTLocalLibraryModel::currentManagedObjectModel();
    ReadOnlyStore store(storePath);
    QSet<QUuid> uuids;
    if (!store.forEachValue(model.entityNamed(VKTProjectProxy::entityName()),
                            Platform::StoreSchema::attributeColumn(u"uuidData"_s),
                            [&](const QByteArray &data) {
                                if (const QUuid uuid = uuidOfData(data); !uuid.isNull())
                                    uuids.insert(uuid);
                            }))
        return std::nullopt;
    return uuids;
}

ProjectInStore projectInStore(const QString &storePath)
{
    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    ReadOnlyStore store(storePath);
    if (store.isAbsent())
        return ProjectInStore::Absent;
    bool found = false;
    if (!store.forEachValue(model.entityNamed(VKTProject::entityName()),
                            Platform::StoreSchema::attributeColumn(u"uuidData"_s),
                            [&](const QByteArray &) { found = true; }))
        return ProjectInStore::Unknown;
    return found ? ProjectInStore::Present : ProjectInStore::Absent;
}

bool storeHoldsProject(const QString &storePath)
{
    return projectInStore(storePath) == ProjectInStore::Present;
}

std::optional<QSet<QUuid>> referencedHandleUUIDs(const QString &storePath, bool *complete)
{
    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    ReadOnlyStore store(storePath);
    QSet<QUuid> uuids;
    bool all = true;
    for (const QString &entity : { VKTMedium::entityName(), VKTMediumMetadatum::entityName(),
                                   VKTMemo::entityName(), VKTComment::entityName() }) {
        if (!store.forEachValue(model.entityNamed(entity),
                                Platform::StoreSchema::attributeColumn(u"contentHandleUUIDData"_s),
                                [&](const QByteArray &data) {
                                    const QUuid uuid = uuidOfData(data);
                                    if (uuid.isNull())
                                        all = false;
                                    else
                                        uuids.insert(uuid);
                                }))
            return std::nullopt;
    }
    if (complete)
        *complete = all;
    return uuids;
}

namespace {

bool removeLeftover(const QString &path, const QString &why)
{
    TAVREL_LOG(lcLibrary, Warning).noquote() << u"Removing %1: %2"_s.arg(path, why);
    Platform::Error error;
    if (VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(path), &error))
        return true;
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << u"Unable to remove %1: %2"_s.arg(path, error.localizedDescription());
    return false;
}

bool moveLeftover(const QString &from, const QString &to, const QString &why)
{
    TAVREL_LOG(lcLibrary, Warning).noquote() << u"Moving %1 to %2: %3"_s.arg(from, to, why);
    Platform::Error error;
    if (FS::moveItem(from, to, &error))
        return true;
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << u"Unable to move %1: %2"_s.arg(from, error.localizedDescription());
    return false;
}

// The names in \a folder, links included; nothing for a folder that is not the library's own.
QStringList leftoverNamesIn(const QString &folder, const QString &root)
{
    if (!FS::exists(folder) || !VKTDebug::vkt_isOwnFolder(folder, root))
        return {};
    return FS::contentsOfDirectory(folder, true).value_or(QStringList());
}

bool isLink(const QString &path)
{
    const std::optional<FS::FileAttributes> attributes = FS::attributes(path);
    return attributes && attributes->type == FS::FileType::SymbolicLink;
}

// Replacement folders and backups of interrupted atomic copies in \a folder, of an earlier
// process: the interrupted replacement is finished or undone.
void recoverReplacementsIn(const QString &folder, const QStringList &names)
{
    QSet<QString> originals;
    for (const QString &name : names) {
        QString original;
        if (isReplacementName(name, &original) && !isLink(folder + u'/' + name)
            && isFromAnEarlierProcess(folder + u'/' + name))
            originals.insert(original);
    }
    for (const QString &original : std::as_const(originals)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Recovering the interrupted replacement of %1"_s.arg(folder + u'/' + original);
        Platform::Error error;
        FS::recoverInterruptedReplacement(folder + u'/' + original, {}, &error);
    }
}

} // namespace

bool clearLeftovers(const Folders &folders, const QSet<QUuid> &recorded)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto expired = [&](const QDateTime &time) {
        return time.isValid()
            && time.msecsTo(now) > std::chrono::milliseconds(keptCopiesPeriod).count();
    };
    QStringList kept;
    bool unrecordedKept = false;

    // The application files folder: atomic copies (backups) and the lock's writes.
    const QStringList files = leftoverNamesIn(folders.applicationFiles, folders.root);
    recoverReplacementsIn(folders.applicationFiles, files);
    for (const QString &name : files) {
        const QString path = folders.applicationFiles + u'/' + name;
        if (isAtomicWriteTemporaryOf(name, u"Lock.plist"_s) && !isLink(path)
            && isFromAnEarlierProcess(path))
            removeLeftover(path, u"an interrupted write left it"_s);
    }

    // The data folder: the library's copies set aside.
    const QStringList data = leftoverNamesIn(folders.data, folders.root);
    recoverReplacementsIn(folders.data, data);
    for (const QString &name : data) {
        if (const std::optional<QDateTime> time = setAsideTimeOfName(name)) {
            const QString path = folders.data + u'/' + name;
            if (expired(*time))
                removeLeftover(path, u"set aside longer than the library keeps such copies"_s);
            else
                kept.append(path);
        }
    }

    // "Projects": creations, deletions and copies that did not finish.
    const QStringList projects = leftoverNamesIn(folders.projects, folders.root);
    recoverReplacementsIn(folders.projects, projects);
    for (const QString &name : projects) {
        const QString path = folders.projects + u'/' + name;
        if (isLink(path))
            continue;
        QString original;
        // What this process, or another one still running, is building, setting aside or
        // copying is no leftover: only what nothing changed since before this process started.
        if (const QUuid building = VKTCreateProjectAction::projectUUIDOfBuildingFolderName(name);
            !building.isNull()) {
            // A build that takes long (an import) writes nothing while it reads its file: it
            // holds its folder instead.
            if (!isFromAnEarlierProcess(path) || VKTCreateProjectAction::isBuildingFolderHeld(path))
                continue;
            const QString destination = folders.projects + u'/' + name.mid(1, 36);
            if (recorded.contains(building) && !FS::exists(destination) && !isLink(destination))
                moveLeftover(path, destination, u"finishing the creation of a recorded project"_s);
            else
                removeLeftover(path, u"the creation of the project never finished"_s);
        } else if (isDeletedName(name, &original)) {
            const QUuid uuid = projectUUIDOfFolderName(original);
            if (uuid.isNull() || !isFromAnEarlierProcess(path))
                continue;
            const QString destination = folders.projects + u'/' + original;
            if (recorded.contains(uuid) && !FS::exists(destination) && !isLink(destination))
                moveLeftover(path, destination, u"its project was never deleted"_s);
            else
                removeLeftover(path, u"the deletion of its project never finished"_s);
        } else if (const std::optional<QDateTime> time = setAsideTimeOfName(name)) {
            if (expired(*time))
                removeLeftover(path, u"set aside longer than the library keeps such copies"_s);
            else
                kept.append(path);
        } else if (const QUuid uuid = projectUUIDOfFolderName(name);
                   !uuid.isNull() && !recorded.contains(uuid) && FS::isDirectory(path)) {
            const QString store = path + u'/' + folders.projectStoreFileName;
            const ProjectInStore project = projectInStore(store);
            if (project == ProjectInStore::Absent && !isFromAnEarlierProcess(path))
                continue;
            if (project == ProjectInStore::Absent) {
                removeLeftover(path, u"no record names it and it holds no project"_s);
                continue;
            }
            // A project, or a store that cannot be read, that no record names: the user's work
            // may be in it (a record lost by a repair, a folder put back by hand). It is set
            // aside under a dated name, so the library keeps it for its period from the day it
            // was first found, never by the store's own, possibly old, date.
            unrecordedKept = true;
            if (!isFromAnEarlierProcess(path)) {
                kept.append(path);
                continue;
            }
            const QString destination = folders.projects + u'/'
                + VKTRestorableStoreManager::setAsideName(path, u"Unrecorded"_s);
            kept.append(moveLeftover(path, destination, u"no record names it"_s) ? destination
                                                                                 : path);
        }
    }

    // Store folders: temporaries of store copies an earlier process left.
    for (const QString &folder : folders.storeFolders) {
        for (const QString &name : leftoverNamesIn(folder, folders.root)) {
            const QString path = folder + u'/' + name;
            if (isStoreTemporaryName(name) && !isLink(path) && isFromAnEarlierProcess(path))
                removeLeftover(path, u"an interrupted store copy left it"_s);
        }
    }

    if (!kept.isEmpty()) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Keeping copies for at most %1 days, for the user to look at: %2"_s.arg(
                   QString::number(
                       std::chrono::duration_cast<std::chrono::hours>(keptCopiesPeriod).count()
                       / 24),
                   kept.join(u", "_s));
    }
    return unrecordedKept;
}

} // namespace VKTLibraryLeftovers
