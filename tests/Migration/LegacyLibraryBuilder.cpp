/*
 * Builds data folders in the layout and at the model versions of earlier programs, and reads or
 * alters them for the tests. build() makes the record UUIDs first, writes the library store with
 * one record for each project, then the project stores under those UUIDs, the content files and
 * last the version record. Each store goes through writeStore(), which opens it with the chosen
 * model, lets a callback fill a context and saves. The other functions work on the files of a
 * finished folder, partly through SQLite and system calls directly, so no store should be open in
 * a context when they change it.
 */
#include "LegacyLibraryBuilder.h"

#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/DirectoryEnumerator.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace LegacyLibraryBuilder {

namespace {

// The URL of a folder ends in a slash, and QFileInfo::absolutePath() of "/x/Data/" is "/x/Data",
// not "/x". relabel() needs the slash gone to reach the folder above. A bare "/" becomes an empty
// path.
QString stripped(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Opens (creating) the store at \a path with \a model, runs \a fill in a context over it and
// saves.
void writeStore(const Platform::ObjectModel &model, const QString &path, const QUrl &dataURL,
                const std::function<void(VKTManagedObjectContext &)> &fill)
{
    // A failed assertion returns from this function only. build() carries on with the next store,
    // and the test is marked as failed.
    ASSERT_FALSE(model.isNull()) << "no model for " << path.toStdString();
    // SQLite creates a missing file but not the folders above it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
    Platform::Error error;
    ASSERT_TRUE(coordinator->addPersistentStore(Platform::SQLiteStoreType, path, {}, &error))
        << error.localizedDescription().toStdString();
    auto context = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    context->setPersistentStoreCoordinator(coordinator);
    // Kept outside the block, since an assertion inside the lambda would leave only the lambda and
    // skip the end of the observations.
    bool saved = false;
    context->performAndWait([&] {
        // Set before fill runs, so that the objects it inserts already find the data URL on their
        // context.
        VKTModel::setDataURL(context.get(), dataURL);
        context->setUndoManager(nullptr);
        fill(*context);
        saved = context->save(&error);
        // Comes after the save, whether it succeeded or not, while the context is still alive.
        VKTModel::stopObservationsIfNecessary(context.get());
    });
    ASSERT_TRUE(saved) << error.localizedDescription().toStdString();
}

} // namespace

Library build(const QUrl &dataURL, const Options &options)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    // These are the UUIDs of the records in the library, and the store paths are made from them.
    // The projects' own UUIDs, made below, are different ones and stay inside the stores.
    Library library { dataURL, {} };
    for (qsizetype i = 0; i < options.projectNames.size(); ++i)
        library.projects.append(QUuid::createUuid());

    // Each project store holds its project under the UUID its record names, with its name and
    // owner, as a program of that version wrote it.
    QList<QUuid> projectUUIDs;
    for (qsizetype i = 0; i < options.projectNames.size(); ++i)
        projectUUIDs.append(QUuid::createUuid());
    const Platform::ObjectModel libraryModel
        = VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(options.libraryIdentifier);
    // The callback may capture by reference throughout, as writeStore() runs it to its end before
    // it returns.
    writeStore(libraryModel, resources.libraryPersistentStoreURLWithDataURL(dataURL).toLocalFile(),
               dataURL, [&](VKTManagedObjectContext &context) {
                   for (qsizetype i = 0; i < options.projectNames.size(); ++i) {
                       VKTProjectProxy *proxy
                           = VKTProjectProxy::insertInManagedObjectContext(&context);
                       // The record's UUID leads to the project's files, while the project UUID on
                       // the next line must equal the "uuidData" written into both copies of that
                       // project's store below.
                       proxy->setUUID(library.projects.at(i));
                       proxy->setProjectUUID(projectUUIDs.at(i));
                       proxy->setName(options.projectNames.at(i));
                       // From library model 7 on every record holds its password verifier (the
                       // empty password's when the project has none); below, the 6 to 7 mapping
                       // gives it one.
                       if (options.libraryIdentifier.toInt() >= 7)
                           proxy->resetPassword(QString());
                   }
                   if (options.seedLibrary)
                       options.seedLibrary(context);
               });
    const Platform::ObjectModel projectModel
        = VKTProjectModel::managedObjectModelWithVersionIdentifier(options.projectIdentifier);
    for (qsizetype i = 0; i < options.projectNames.size(); ++i) {
        const QUuid uuid = library.projects.at(i);
        // Returns the callback for one copy. The user name and the copy flag are captured by value
        // because they are parameters of this outer lambda and end with its call; the UUID, the
        // index and the options outlive the use in this round of the loop.
        const auto fill = [&](const QString &userName, bool workingCopy) {
            return [&, userName, workingCopy](VKTManagedObjectContext &context) {
                VKTProject *project = VKTProject::insertInManagedObjectContext(&context);
                // Links the project back to its record: this is the record's UUID, the next line
                // the project's own.
                project->setProjectProxyUUIDData(VKTModelObject::dataFromUUID(uuid));
                project->setValue(u"uuidData"_s, VKTModelObject::dataFromUUID(projectUUIDs.at(i)));
                project->setName(options.projectNames.at(i));
                VKTUser *user = VKTUser::insertInManagedObjectContext(&context);
                user->setName(userName);
                // The user is tied to the project twice, as one of its users and as its owner.
                user->setProject(project);
                project->setToOne(u"owner"_s, user);
                if (options.seedProject)
                    options.seedProject(context, i, workingCopy);
            };
        };
        writeStore(projectModel,
                   resources.projectPersistentStoreURLForUUID(uuid, dataURL).toLocalFile(), dataURL,
                   fill(options.projectNames.at(i), false));
        // The working copy has the same project and UUIDs but a user of another name, such as
        // "Interviews (working)", so that userNames() can show which copy was read.
        if (options.workingCopies)
            writeStore(projectModel,
                       resources.projectWorkingCopyStoreURLForUUID(uuid, dataURL).toLocalFile(),
                       dataURL, fill(options.projectNames.at(i) + u" (working)"_s, true));
    }
    // withoutContents wins over the listed files, which are not empty by default. With an empty
    // list and the flag unset, an empty "Contents" folder is made.
    if (!options.withoutContents) {
        const QString contents = stripped(resources.libraryContentsURLWithDataURL(dataURL));
        // The checks here are EXPECT ones because gtest's ASSERT macros need a function that
        // returns void.
        EXPECT_TRUE(QDir().mkpath(contents));
        for (auto it = options.contents.cbegin(); it != options.contents.cend(); ++it) {
            // Keys are plain file names: no folder is made for a key with a slash, and opening
            // such a file would fail.
            QFile file(contents + u'/' + it.key());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
    }
    // Tests whether a number is set, not its value, so 0 is written too. The record is the bare
    // digits, and it goes into the data folder only; relabel() also writes the one above it.
    if (options.migrationNumber) {
        Platform::Error error;
        EXPECT_TRUE(Platform::FileSystem::writeDataAtomically(
            QByteArray::number(*options.migrationNumber),
            resources.versionDataURLWithDataURL(dataURL).toLocalFile(), &error));
    }
    return library;
}

QStringList userNames(const QUrl &dataURL, const QUuid &uuid, bool workingCopy)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QString path = (workingCopy ? resources.projectWorkingCopyStoreURLForUUID(uuid, dataURL)
                                      : resources.projectPersistentStoreURLForUUID(uuid, dataURL))
                             .toLocalFile();
    // The metadata are read first, without a model, because the store has to be opened with the
    // model of the version it names.
    const auto metadata = Platform::PersistentStoreCoordinator::metadataForPersistentStore(
        Platform::SQLiteStoreType, path);
    // A marker rather than an empty list, so that a test can tell a store whose metadata cannot be
    // read from one without users.
    if (!metadata)
        return { u"<unreadable>"_s };
    const QStringList identifiers
        = metadata->value(Platform::StoreModelVersionIdentifiersKey).toStringList();
    if (identifiers.isEmpty())
        return {};
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
        VKTProjectModel::managedObjectModelWithVersionIdentifier(identifiers.first()));
    Platform::SQLiteStoreOptions readOnly;
    // Reading must not alter what a test compares afterwards, nor create a store that is missing.
    readOnly.readOnly = true;
    readOnly.createIfMissing = false;
    if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, path, readOnly))
        return {};
    auto context = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    context->setPersistentStoreCoordinator(coordinator);
    QStringList names;
    context->performAndWait([&] {
        // The names are copied out inside the block, as the objects belong to the context's queue.
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *context, VKTUser::entityName(), {}, {}, nullptr))
            names.append(static_cast<VKTUser *>(object)->name());
        VKTModel::stopObservationsIfNecessary(context.get());
    });
    // The fetch asks for no order. Sorting goes by character code, so "Interviews" comes before
    // "at1002".
    std::sort(names.begin(), names.end());
    return names;
}

bool relabel(const QUrl &dataURL, const QString &identifier, quint64 migrationNumber)
{
    const QString data = stripped(dataURL);
    const auto entries = Platform::FileSystem::DirectoryEnumerator::entries(data);
    if (!entries)
        return false;
    // The metadata hold the identifiers as a JSON array of strings: 13 becomes ["13"]. The
    // identifier is put in unescaped, so it must hold no quote or backslash.
    const QByteArray identifiers = "[\"" + identifier.toUtf8() + "\"]";
    for (const auto &entry : *entries) {
        // The suffix test also passes over journals and logs, whose names go on after ".sqlite".
        if (entry.attributes.type != Platform::FileSystem::FileType::Regular
            || !entry.path.endsWith(u".sqlite"_s))
            continue;
        sqlite3 *db = nullptr;
        // Without the create flag a path that has gone is an error instead of a new, empty
        // database.
        bool done = sqlite3_open_v2(QFile::encodeName(entry.path).constData(), &db,
                                    SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK;
        sqlite3_stmt *statement = nullptr;
        // The chain stops at the first call that fails. The count of changed rows matters because
        // an UPDATE that matches no row also ends with SQLITE_DONE.
        done = done
            && sqlite3_prepare_v2(db,
                                  "UPDATE tavrel_metadata SET value = ? WHERE key = "
                                  "'VersionIdentifiers'",
                                  -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(statement, 1, identifiers.constData(), int(identifiers.size()),
                                 SQLITE_TRANSIENT)
                == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
        // The statement goes first, as sqlite3_close() refuses a connection that still has one.
        // Both calls accept null, so every failure above can come through here.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        // Stores done before this one keep their new label, and no record is written.
        if (!done)
            return false;
    }
    Platform::Error error;
    const QByteArray record = QByteArray::number(migrationNumber);
    // For a data folder "/x/Data" these are "/x/Data/Version.txt" and "/x/Version.txt". The second
    // is written only if the first succeeded.
    return Platform::FileSystem::writeDataAtomically(record, data + u"/Version.txt"_s, &error)
        && Platform::FileSystem::writeDataAtomically(
               record, QFileInfo(data).absolutePath() + u"/Version.txt"_s, &error);
}

QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const auto entries = Platform::FileSystem::DirectoryEnumerator::entries(folder);
    // A folder that cannot be listed gives an empty map, so a missing folder compares equal before
    // and after a run.
    if (!entries)
        return files;
    for (const auto &entry : *entries) {
        // Folders and symbolic links are left out, so an added empty folder does not show in a
        // comparison.
        if (entry.attributes.type != Platform::FileSystem::FileType::Regular)
            continue;
        QFile file(entry.path);
        // A file that cannot be opened is left out of the map rather than entered as empty.
        if (file.open(QIODevice::ReadOnly))
            files.insert(entry.relativePath, file.readAll());
    }
    return files;
}

void leaveHotJournal(const QString &path, const char *update)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // With a cache of one page, the large blob forces SQLite to write changed pages into the file
    // before the commit, after their old content has gone to the journal. The text in update is
    // joined in as it is, so it must end with its own semicolon unless it is empty.
    const QByteArray sql = QByteArray("PRAGMA cache_size=1; BEGIN; ") + update
        + " CREATE TABLE filler(x); INSERT INTO filler VALUES (randomblob(100000));";
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    const auto bytes = [](const QString &file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    // Both files are read while the transaction is open, since the rollback below restores the
    // pages and removes the journal.
    const QByteArray pages = bytes(path);
    const QByteArray journal = bytes(path + u"-journal"_s);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Empty if the store does not use a rollback journal, for instance in WAL mode; there would be
    // nothing to leave behind.
    ASSERT_FALSE(journal.isEmpty());
    const QString journalPath = path + u"-journal"_s;
    // Puts the half-written pages and their journal back once the connection is closed. The next
    // connection that may write finds the journal hot and rolls the store back from it.
    for (const auto &[file, content] :
         { std::pair { path, pages }, std::pair { journalPath, journal } }) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    }
}

bool setImmutable(const QString &path, bool immutable)
{
    // Opened for reading because an immutable file cannot be opened for writing, yet its flags can
    // still be changed. A symbolic link is refused, so its target is never touched.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first because the set call replaces them all; only the immutable
    // bit may differ.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Fails without the needed privilege or on a file system that lacks the flag, and callers
        // can then skip their test.
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

} // namespace LegacyLibraryBuilder
