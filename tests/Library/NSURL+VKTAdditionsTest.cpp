// Volume tests: the answers for a URL that is not a file URL, and a place that does not exist
// yet judged by its nearest existing ancestor. Synchronised folders: one table of client setups
// made in a private home and data folder (never the user's own), each with the URL asked
// about: a root itself, inside it, a sibling that only shares a name prefix, each client's file
// of the wrong shape, a root that names no existing folder, the OneDrive account name that
// tries to leave its settings folder, the Cloud Drive settings files passed over or ending the
// search, and the order of the roots. The clients' databases are shown unchanged after being
// read, and one held locked by its client counts as unreadable.

#include "Library/NSURL+VKTAdditions.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/Volume.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include "TestSupport/TavrelTest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Checks what VKTAdditions answers about a URL: whether it lies in a folder that a sync client
// keeps, and what kind of volume it is on. For the sync tests, SyncFolders points HOME and
// XDG_DATA_HOME at a temporary sandbox, and its helpers write client settings and SQLite databases
// there through the two free functions. The SyncedFolders table runs a setup, asks vkt_isSynced
// and reads the diagnostics to see which client matched. The plain SyncFolders tests look at the
// database files themselves before and after a query. The volume tests use no sandbox home.
void writeSyncFixture(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(FS::ensureDirectory(QFileInfo(path).path()));
    QFile file(path);
    // Opening for writing replaces an earlier file of the same name. The bytes are on disk when
    // the function returns, because the QFile closes itself at the end of the scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Creates the database, runs the statements in order and stops at the first one that fails.
void makeSyncDatabase(const QString &path, const QStringList &statements)
{
    ASSERT_TRUE(FS::ensureDirectory(QFileInfo(path).path()));
    sqlite3 *database = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &database), SQLITE_OK);
    for (const QString &statement : statements)
        ASSERT_EQ(sqlite3_exec(database, statement.toUtf8().constData(), nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << statement.toStdString();
    // Closing the last connection also folds a write-ahead log into the database and removes its
    // side files, which the write-ahead log test depends on.
    sqlite3_close(database);
}

// A private home folder and data folder for the length of a test.
class SyncFolders : public ::testing::Test
{
protected:
    QTemporaryDir sandbox;
    // Read while the fixture is being constructed, which is before SetUp replaces the variables.
    QByteArray savedHome = qgetenv("HOME");
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    void SetUp() override
    {
        ASSERT_TRUE(FS::ensureDirectory(home()));
        ASSERT_TRUE(FS::ensureDirectory(data()));
        // The environment belongs to the whole process, so the saved values are written back in
        // TearDown. Both folders exist by now, so a search that starts from them finds real
        // directories.
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
    }

    void TearDown() override
    {
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedDataHome);
    }

public:
    // Public from here on, because the setup functions of the case table are plain lambdas that
    // receive the fixture as an argument.
    QString home() const { return sandbox.path() + u"/home"_s; }
    QString data() const { return sandbox.path() + u"/data"_s; }
    QString place(const QString &name) const { return home() + u'/' + name; }
    void folder(const QString &name) { ASSERT_TRUE(FS::ensureDirectory(place(name))); }

    void dropbox(const QByteArray &info)
    {
        writeSyncFixture(home() + u"/.dropbox/info.json"_s, info);
    }
    // Creates the folder and names it as the personal root. For "Dropbox" the file holds
    // {"personal": {"path": "<home>/Dropbox", "host": 1}}. The folder has to exist, since a root
    // that names no existing folder is not accepted.
    void dropboxAt(const QString &name)
    {
        folder(name);
        dropbox(R"({"personal": {"path": ")" + place(name).toUtf8() + R"(", "host": 1}})");
    }
    QString oneDriveSettings() const
    {
        return data()
            + u"/Containers/com.microsoft.OneDrive-mac/Data/Library/Application Support/OneDrive/settings/Personal"_s;
    }
    // Each row is the text between the brackets of an SQL values list, so it brings its own
    // quotes, as in 'other', '/'. The rows are inserted in the order given.
    void googleDrive(const QStringList &rows)
    {
        QStringList statements { u"create table data (entry_key text, data_value text)"_s };
        for (const QString &row : rows)
            statements.append(u"insert into data values (%1)"_s.arg(row));
        makeSyncDatabase(googleDatabase(), statements);
    }
    QString googleDatabase() const
    {
        return data() + u"/Google/Drive/user_default/sync_config.db"_s;
    }
    QString boxDatabase() const { return data() + u"/Box/Box Sync/sync.db"_s; }
    // Creates the folder and a database whose single preference row names it as the sync
    // directory.
    void boxAt(const QString &name)
    {
        folder(name);
        makeSyncDatabase(
            boxDatabase(),
            { u"create table preferences (name text, value text)"_s,
              u"insert into preferences values ('sync_directory_path', '%1')"_s.arg(place(name)) });
    }
    // The file name is left to the caller because it matters to the search: the cases mix names
    // that end in settings.json with one that does not.
    void cloudDriveSettings(const QString &fileName, const QByteArray &bytes)
    {
        writeSyncFixture(data() + u"/Amazon Cloud Drive/"_s + fileName, bytes);
    }
};

// One row of the table: the setup prepares the client files, then a single path is asked about.
// The name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
struct SyncCase
{
    const char *name;
    std::function<void(SyncFolders &)> setup;
    QString asked; // below the home folder
    QString found; // the message's prefix; empty: not synchronised
};

// Adds the parameter to the plain fixture, so that SyncFolders itself stays usable for the TEST_F
// tests below.
class SyncedFolders : public SyncFolders, public ::testing::WithParamInterface<SyncCase>
{
};

TEST_P(SyncedFolders, Answer)
{
    GetParam().setup(*this);
    // Created after the setup, so that it collects the messages of the query.
    Platform::CapturingDiagnosticsSink sink;
    // The place asked about need not exist; "Dropbox/Research/Lib", for example, is never created.
    const QUrl url = QUrl::fromLocalFile(place(GetParam().asked));
    EXPECT_EQ(VKTAdditions::vkt_isSynced(url), !GetParam().found.isEmpty());
    QStringList found;
    for (const auto &line : sink.lines())
        if (line.message.startsWith(u"Found "_s))
            found.append(line.message);
    if (GetParam().found.isEmpty()) {
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    } else {
        // Exactly one match is expected: the search ends with the first client that fits. The size
        // is asserted because the next line reads the first element.
        ASSERT_EQ(found.size(), 1);
        EXPECT_TRUE(found[0].startsWith(GetParam().found)) << found[0].toStdString();
    }
    ASSERT_FALSE(sink.lines().isEmpty());
    // The query first logs the URL it was given, whether or not a client is found later.
    EXPECT_EQ(sink.lines().first().message, u"Test: "_s + url.toString());
}

// A library line whose last quoted text is the folder, for the case without an account.
const QByteArray oneDriveLibrary
    = R"(library = 1 4 8F1A!103 1597858986 "SkyDrive" Personal "/ignored/" )";

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncedFolders,
    ::testing::Values(
        SyncCase { "NoClient", [](SyncFolders &) {}, u"Library"_s, {} },
        SyncCase { "DropboxRootItself", [](SyncFolders &f) { f.dropboxAt(u"Dropbox"_s); },
                   u"Dropbox"_s, u"Found Dropbox: "_s },
        SyncCase { "DropboxInside", [](SyncFolders &f) { f.dropboxAt(u"Dropbox"_s); },
                   u"Dropbox/Research/Lib"_s, u"Found Dropbox: "_s },
        SyncCase { "DropboxSiblingSharingPrefix",
                   [](SyncFolders &f) {
                       // "<home>/Dropbox2/Lib" starts with the text "<home>/Dropbox", so a bare
                       // prefix comparison would match. The root has to end at a path separator.
                       f.dropboxAt(u"Dropbox"_s);
                       f.folder(u"Dropbox2"_s);
                   },
                   u"Dropbox2/Lib"_s,
                   {} },
        SyncCase { "DropboxWithoutPersonal",
                   [](SyncFolders &f) {
                       // The folder exists and the path is right, so the missing "personal" entry
                       // is the one reason for the answer no.
                       f.folder(u"Dropbox"_s);
                       f.dropbox(R"({"business": {"path": ")" + f.place(u"Dropbox"_s).toUtf8()
                                 + R"("}})");
                   },
                   u"Dropbox/Lib"_s,
                   {} },
        SyncCase { "DropboxPathNotString",
                   [](SyncFolders &f) { f.dropbox(R"({"personal": {"path": 7}})"); },
                   u"Dropbox/Lib"_s,
                   {} },
        SyncCase { "DropboxGarbage",
                   [](SyncFolders &f) { f.dropbox("\x01{[not json"); },
                   u"Dropbox/Lib"_s,
                   {} },
        SyncCase { "DropboxRootMissing",
                   [](SyncFolders &f) {
                       // The asked path lies below the named root, but the folder is not created
                       // here, and that alone makes the answer no.
                       f.dropbox(R"({"personal": {"path": ")" + f.place(u"Dropbox"_s).toUtf8()
                                 + R"("}})");
                   },
                   u"Dropbox/Lib"_s,
                   {} },
        SyncCase { "DropboxRelativeRoot",
                   [](SyncFolders &f) { f.dropbox(R"({"personal": {"path": "Dropbox"}})"); },
                   u"Dropbox/Lib"_s,
                   {} },
        SyncCase { "OneDrive",
                   [](SyncFolders &f) {
                       f.folder(u"OneDrive"_s);
                       // The lookup takes two steps: cid in global.ini gives the account, and the
                       // account names the next file, here 8f1a.ini. The tab, the blank and the
                       // carriage return around the value must be trimmed, or the file name would
                       // not match.
                       writeSyncFixture(f.oneDriveSettings() + u"/global.ini"_s,
                                        "version = 1\r\ncid = \t8f1a \r\n");
                       // The first library line has no quoted text and is passed over. The second
                       // has two quoted texts, and the folder is the last of them; the 1 behind it
                       // does not disturb the reading.
                       writeSyncFixture(
                           f.oneDriveSettings() + u"/8f1a.ini"_s,
                           "library = nothing quoted\nlibrary = 1 4 8F1A!103 \"SkyDrive\" "
                           "Personal \""
                               + f.place(u"OneDrive"_s).toUtf8() + "\" 1\n");
                   },
                   u"OneDrive/Lib"_s, u"Found One Drive: "_s },
        SyncCase { "OneDriveAccountLeavingSettings",
                   [](SyncFolders &f) {
                       f.folder(u"OneDrive"_s);
                       // Joined to the settings folder, this account would lead two levels up, to
                       // the very file written next. That file names an existing folder, so
                       // following the account would give the answer yes.
                       writeSyncFixture(f.oneDriveSettings() + u"/global.ini"_s,
                                        "cid = ../../outside\n");
                       writeSyncFixture(f.oneDriveSettings() + u"/../../outside.ini"_s,
                                        "library = \"SkyDrive\" \""
                                            + f.place(u"OneDrive"_s).toUtf8() + "\"\n");
                   },
                   u"OneDrive/Lib"_s,
                   {} },
        SyncCase { "OneDriveWithoutAccount",
                   [](SyncFolders &f) {
                       // Only blanks follow the equals sign, so the trimmed account is empty. The
                       // file written next has the name that an empty account would produce.
                       writeSyncFixture(f.oneDriveSettings() + u"/global.ini"_s, "cid =  \n");
                       writeSyncFixture(f.oneDriveSettings() + u"/.ini"_s, oneDriveLibrary);
                   },
                   u"Lib"_s,
                   {} },
        SyncCase { "GoogleDrive",
                   [](SyncFolders &f) {
                       f.folder(u"Google Drive"_s);
                       // The row of another key comes first, which shows that the root is picked
                       // by its key and not by its position.
                       f.googleDrive(
                           { u"'other', '/'"_s,
                             u"'local_sync_root_path', '%1'"_s.arg(f.place(u"Google Drive"_s)) });
                   },
                   u"Google Drive/Lib"_s, u"Found Google Drive: "_s },
        SyncCase { "GoogleDriveWithoutRootRow",
                   [](SyncFolders &f) {
                       f.folder(u"Google Drive"_s);
                       // The value is an existing folder above the asked path, but it is stored
                       // under another key and must not count.
                       f.googleDrive({ u"'other', '%1'"_s.arg(f.place(u"Google Drive"_s)) });
                   },
                   u"Google Drive/Lib"_s,
                   {} },
        SyncCase { "GoogleDriveWrongTable",
                   [](SyncFolders &f) {
                       // A sound database without the expected table: the failing query means no
                       // root, not an error for the caller.
                       makeSyncDatabase(f.googleDatabase(), { u"create table other (x)"_s });
                   },
                   u"Lib"_s,
                   {} },
        SyncCase { "GoogleDriveNotADatabase",
                   [](SyncFolders &f) { writeSyncFixture(f.googleDatabase(), "not a database"); },
                   u"Lib"_s,
                   {} },
        SyncCase { "BoxSync", [](SyncFolders &f) { f.boxAt(u"Box Sync"_s); }, u"Box Sync/Lib"_s,
                   u"Found Boy Sync: "_s },
        SyncCase { "CloudDriveSettingsPassedOver",
                   [](SyncFolders &f) {
                       f.folder(u"Cloud Drive"_s);
                       // Valid JSON without SyncPath does not end the search, and neither does the
                       // unparsable b-notes.json, so c-settings.json still supplies the root.
                       f.cloudDriveSettings(u"a-settings.json"_s, R"({"Other": 1})");
                       f.cloudDriveSettings(u"b-notes.json"_s, "garbage");
                       f.cloudDriveSettings(u"c-settings.json"_s,
                                            R"({"SyncPath": ")" + f.place(u"Cloud Drive"_s).toUtf8()
                                                + R"("})");
                   },
                   u"Cloud Drive/Lib"_s, u"Found Cloud Drive: "_s },
        SyncCase { "CloudDriveGarbageEndsSearch",
                   [](SyncFolders &f) {
                       f.folder(u"Cloud Drive"_s);
                       // This is valid JSON, but an array where an object is expected, and it ends
                       // the search. The good c-settings.json is then not used, so the case rests
                       // on a-settings.json being looked at first.
                       f.cloudDriveSettings(u"a-settings.json"_s, "[1, 2]");
                       f.cloudDriveSettings(u"c-settings.json"_s,
                                            R"({"SyncPath": ")" + f.place(u"Cloud Drive"_s).toUtf8()
                                                + R"("})");
                   },
                   u"Cloud Drive/Lib"_s,
                   {} },
        SyncCase { "DropboxBeforeBox",
                   [](SyncFolders &f) {
                       // Both clients name the same folder, so only the order of the search
                       // decides which one is reported.
                       f.dropboxAt(u"Shared"_s);
                       f.boxAt(u"Shared"_s);
                   },
                   u"Shared/Lib"_s, u"Found Dropbox: "_s }),
    [](const ::testing::TestParamInfo<SyncCase> &info) { return info.param.name; });

TEST_F(SyncFolders, DatabasesAreReadWithoutWriting)
{
    boxAt(u"Box Sync"_s);
    // "Elsewhere" is never created, so Box is the client that gives the answer yes here.
    googleDrive({ u"'local_sync_root_path', '%1'"_s.arg(place(u"Elsewhere"_s)) });
    // The digest only serves to compare contents before and after. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    auto digest = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5);
    };
    const QByteArray box = digest(boxDatabase());
    const QByteArray google = digest(googleDatabase());
    const auto boxTime = FS::attributes(boxDatabase())->modificationTimeNs;

    EXPECT_TRUE(VKTAdditions::vkt_isSynced(QUrl::fromLocalFile(place(u"Box Sync/Lib"_s))));
    EXPECT_EQ(digest(boxDatabase()), box);
    EXPECT_EQ(digest(googleDatabase()), google);
    // The time would also reveal a rewrite that left the same bytes behind.
    EXPECT_EQ(FS::attributes(boxDatabase())->modificationTimeNs, boxTime);
    // The database must be alone in its folder, so no journal or other side file was left by the
    // reading.
    EXPECT_EQ(FS::contentsOfDirectory(QFileInfo(boxDatabase()).path(), true),
              QStringList { u"sync.db"_s });
}

TEST_F(SyncFolders, WriteAheadLogDatabaseIsReadWithoutSideFiles)
{
    folder(u"Google Drive"_s);
    // SQLite records the journal mode in the database file, so whoever opens it later meets a
    // write-ahead log database, which is normally read with the help of side files.
    makeSyncDatabase(googleDatabase(),
                     { u"pragma journal_mode=wal"_s,
                       u"create table data (entry_key text, data_value text)"_s,
                       u"insert into data values ('local_sync_root_path', '%1')"_s.arg(
                           place(u"Google Drive"_s)) });
    const QString databaseFolder = QFileInfo(googleDatabase()).path();
    // Makes sure the side files of the setup are gone; otherwise the last check could not tell who
    // had made them.
    ASSERT_EQ(FS::contentsOfDirectory(databaseFolder, true), QStringList { u"sync_config.db"_s });

    EXPECT_TRUE(VKTAdditions::vkt_isSynced(QUrl::fromLocalFile(place(u"Google Drive/Lib"_s))));
    EXPECT_EQ(FS::contentsOfDirectory(databaseFolder, true), QStringList { u"sync_config.db"_s });
}

TEST_F(SyncFolders, DatabaseLockedByItsClientCountsAsUnreadable)
{
    boxAt(u"Box Sync"_s);
    sqlite3 *client = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(boxDatabase()).constData(), &client), SQLITE_OK);
    // The open exclusive transaction keeps other connections from reading. The query must then
    // answer no instead of failing or waiting for the client to finish.
    ASSERT_EQ(sqlite3_exec(client, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(VKTAdditions::vkt_isSynced(QUrl::fromLocalFile(place(u"Box Sync/Lib"_s))));
    sqlite3_exec(client, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(client);
    // The same question after the lock is released gets a yes, so the lock alone caused the
    // earlier no.
    EXPECT_TRUE(VKTAdditions::vkt_isSynced(QUrl::fromLocalFile(place(u"Box Sync/Lib"_s))));
}

// For a URL that names no file, only vkt_isLocal answers true; the other five queries answer
// false.
TEST(VolumeTests, NonFileURLsAnswerTheDefaults)
{
    const QUrl web(u"https://example.org/library"_s);
    EXPECT_TRUE(VKTAdditions::vkt_isLocal(web));
    EXPECT_FALSE(VKTAdditions::vkt_isRemovable(web));
    EXPECT_FALSE(VKTAdditions::vkt_isEjectable(web));
    EXPECT_FALSE(VKTAdditions::vkt_isInternal(web));
    EXPECT_FALSE(VKTAdditions::vkt_supportsHardLinks(web));
    EXPECT_FALSE(VKTAdditions::vkt_isSynced(web));
}

TEST(VolumeTests, MissingPlaceIsJudgedByNearestExistingAncestor)
{
    QTemporaryDir folder;
    // The existing folder supplies the expected values. They are compared and not written out,
    // because the temporary folder may lie on any kind of volume.
    const std::optional<FS::VolumeInfo> volume = FS::volumeInfo(folder.path());
    ASSERT_TRUE(volume.has_value());
    // Three levels are missing here, so the search for an existing place has to climb from Library
    // over yet and not before it reaches the folder.
    const QUrl missing = QUrl::fromLocalFile(folder.path() + u"/not/yet/Library"_s);
    EXPECT_EQ(VKTAdditions::vkt_isLocal(missing), volume->isLocal);
    EXPECT_EQ(VKTAdditions::vkt_isRemovable(missing), volume->isRemovable);
    EXPECT_EQ(VKTAdditions::vkt_isEjectable(missing), volume->isEjectable);
    EXPECT_EQ(VKTAdditions::vkt_isInternal(missing), volume->isInternal);
    EXPECT_EQ(VKTAdditions::vkt_supportsHardLinks(missing), volume->supportsHardLinks);
    // A hard link can be made there exactly when the volume says so.
    writeSyncFixture(folder.path() + u"/a"_s, "x");
    // Both names are in one folder and so on one volume, which means the link cannot fail for
    // crossing volumes.
    EXPECT_EQ(FS::linkItem(folder.path() + u"/a"_s, folder.path() + u"/b"_s),
              VKTAdditions::vkt_supportsHardLinks(missing));
}

} // namespace
