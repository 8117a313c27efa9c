// The support archives, written from a library the test builds: which files go into each archive
// and under which names (relative, never through a link, empty files left out), live stores
// archived from consistent copies without their stale side files, the contents listing, the logs
// and crash logs, the computer description's layout, and the ways a run ends (cancelled before
// and during the projects archive, a folder that cannot be made).

#include "Library/VKTSupportDataAction.h"

#include "StoreManagerFixture.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include "TestSupport/TavrelTest.h"
#include "TestSupport/ZipReader.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;
using LibraryTest::readAll;
using LibraryTest::writeAll;
using TavrelTest::ZipEntry;

namespace {

const QString supportProjectUUID = u"0A1B2C3D-0000-4000-8000-00000000000A"_s;

// Keeps the order of the archive, so comparing the result with a whole list catches missing, extra
// and misplaced entries in one check.
QStringList supportEntryNames(const QList<ZipEntry> &entries)
{
    QStringList names;
    for (const ZipEntry &entry : entries)
        names << entry.name;
    return names;
}

// Answers the first entry of that name. A missing entry gives an empty array, which compares equal
// to an entry without bytes, so tests that care whether an entry is there check the names as well.
QByteArray supportEntryBytes(const QList<ZipEntry> &entries, const QString &name)
{
    for (const ZipEntry &entry : entries)
        if (entry.name == name)
            return entry.bytes;
    return {};
}

// Cancels itself once the task has been advanced \a limit times.
class SupportCancellingMonitor : public VKTProgressMonitor
{
public:
    // The limit counts calls of updateTask, not units: a single call that advances by many units
    // still counts as one.
    explicit SupportCancellingMonitor(int limit)
        : m_limit(limit)
    { }
    // The base class takes the units first, so the step that reaches the limit is still counted
    // before the cancel shows. With a limit of 2 the first call leaves m_updates at 1 and the
    // second cancels.
    void updateTask(quint64 units) override
    {
        VKTProgressMonitor::updateTask(units);
        if (++m_updates >= m_limit)
            setCancelled(true);
    }

private:
    int m_limit;
    int m_updates = 0;
};

// Gives a test its own application files folder at root/Lib, with the data folder inside it and
// the archives going to root/out. A test lays out files, replaces the sources it cares about, then
// calls action() and perform(), in that order.
class SupportData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The temporary path may itself lead through a link. The listing is compared with data()
        // character by character, so the root has to be the resolved path.
        root = QDir(folder.path()).canonicalPath();
        Platform::UserDefaults::standardUserDefaults().setObject(
            QString(root + u"/Lib"_s), VKTResourceManager::applicationFilesPathDefaultsKey());
    }
    // The resource manager is shared by the whole test process. The reset runs before the
    // fixture's members are destroyed, so the folder still exists at this point.
    void TearDown() override
    {
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    }
    QString data() const { return root + u"/Lib/Data"_s; }
    QString out() const { return root + u"/out"_s; }
    // Makes the missing parent folders first, so tests can name deep paths directly. A failed
    // assertion leaves only this helper; the calling test runs on.
    void makeFile(const QString &path, const QByteArray &bytes) const
    {
        ASSERT_TRUE(FS::ensureDirectory(QFileInfo(path).absolutePath()));
        writeAll(path, bytes);
    }
    // Asks for both archives by default; an empty name leaves that archive out. The sources are
    // handed over here, so a test must change them before this call.
    std::shared_ptr<VKTSupportDataAction> action(const QString &projects = u"Projects.vrqinfo"_s,
                                                 const QString &info = u"General.vrqinfo"_s)
    {
        auto support
            = std::make_shared<VKTSupportDataAction>(QUrl::fromLocalFile(out()), projects, info);
        support->setSources(sources);
        return support;
    }
    // The action runs inside the monitor's block, so that a monitor set to cancel, beforehand or
    // midway, reaches it. The result is read straight after the block and relies on it having run
    // by then.
    VKTActionResultPtr perform(const std::shared_ptr<VKTSupportDataAction> &support,
                               VKTProgressMonitor &monitor)
    {
        VKTActionContext context;
        VKTActionResultPtr result;
        monitor.performBlock([&] { result = context.performAction(support); });
        return result;
    }
    VKTActionResultPtr perform(const std::shared_ptr<VKTSupportDataAction> &support)
    {
        VKTProgressMonitor monitor;
        return perform(support, monitor);
    }

    QTemporaryDir folder;
    QString root;
    // Filled by position, so the order must follow the struct's. The defaults report no crash
    // logs, profiles, volumes, screens or logs, which keeps the machine running the test out of
    // the archives.
    VKTSupportDataAction::Sources sources {
        [](const QDateTime &) { return QStringList(); },
        [] { return QList<VKTSupportDataAction::ProfileEntry>(); },
        [] { return QList<VKTSupportDataAction::Volume>(); },
        [] { return std::optional<VKTSupportDataAction::Screens>(); },
        [] { return u"Test User"_s; },
        [] { return u"\n{\n}\n{\n}"_s; },
        [] { return std::optional<QString>(); },
        [] { return std::optional<QString>(); },
    };
};

TEST_F(SupportData, TheProjectsArchiveHoldsTheStoresAndTheContentsListing)
{
    makeFile(data() + u"/Version.txt"_s, "7");
    // The library open and written: its working copy is a live store.
    auto manager = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(
        QUrl::fromLocalFile(data() + u'/'), 0);
    Platform::Error error;
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
    const QString liveStore = data() + u"/Library Working Copy/Library.sqlite"_s;
    // Checks the premise of the next step: the side file only means something beside a store that
    // exists.
    ASSERT_TRUE(FS::exists(liveStore));
    // A stale log beside the live store is no part of its consistent copy.
    writeAll(liveStore + u"-wal"_s, "stale log");
    const QString project = data() + u"/Projects/"_s + supportProjectUUID;
    // Not a database at all: an ordinary file in a project folder is expected in the archive byte
    // for byte.
    makeFile(project + u"/Project.sqlite.vrqbak"_s, "backup bytes");
    makeFile(project + u"/Project.sqlite-journal"_s, ""); // zero bytes: no entry
    makeFile(root + u"/outside/secret"_s, "outside");
    // One link to a folder and, below, one to a file. The exact name list further down fails if
    // either link, or anything behind it, gets an entry.
    ASSERT_TRUE(FS::createSymbolicLink(data() + u"/Projects/link"_s, root + u"/outside"_s));
    ASSERT_TRUE(FS::createSymbolicLink(project + u"/file-link"_s, root + u"/outside/secret"_s));
    // The two files hold 7 and 11 bytes, the sizes the listing has to show. Their bytes are not
    // packed; the listing alone stands for this folder.
    makeFile(data() + u"/Contents/0123456789ABCDEF0123456789ABCDEF.txt"_s, "content");
    makeFile(data() + u"/Contents/sub/inner.pdf"_s, "12345678901");

    // Entries are dated when written, not by their files.
    {
        // The date lies far before the run, so an entry dated by its file would fall below start.
        // The inner scope closes the file before the archive is written.
        QFile version(data() + u"/Version.txt"_s);
        ASSERT_TRUE(version.open(QIODevice::ReadWrite));
        ASSERT_TRUE(version.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC),
                                        QFileDevice::FileModificationTime));
    }
    // One second of slack, so that rounding of an entry's time cannot fail the comparison.
    const qint64 start = QDateTime::currentSecsSinceEpoch() - 1;

    const auto support = action(u"Projects.vrqinfo"_s, {});
    // A run that goes through answers unchanged, not success.
    ASSERT_TRUE(perform(support)->isUnchanged());
    EXPECT_TRUE(support->infoZipFile().isEmpty());
    // Hidden files are listed too, so a leftover working file beside the archive would fail this.
    EXPECT_EQ(QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({ u"Projects.vrqinfo"_s }));
    const auto entries = TavrelTest::readZipArchive(out() + u"/Projects.vrqinfo"_s);
    ASSERT_TRUE(entries);
    EXPECT_EQ(supportEntryNames(*entries),
              QStringList({ u"Version.txt"_s, u"Library/Library.sqlite"_s,
                            u"Library Working Copy/Library.sqlite"_s,
                            u"Projects/"_s + supportProjectUUID + u"/Project.sqlite.vrqbak"_s,
                            u"Contents.txt"_s }));
    EXPECT_EQ(supportEntryBytes(*entries, u"Version.txt"_s), "7");
    // The order checked above puts the version file at index 0. An entry without a time counts as
    // 0 and fails.
    EXPECT_GE(entries->at(0).modificationTime.value_or(0), start);
    EXPECT_EQ(supportEntryBytes(*entries,
                                u"Projects/"_s + supportProjectUUID + u"/Project.sqlite.vrqbak"_s),
              "backup bytes");
    // The store entry is a whole store, readable on its own.
    const QString extracted = root + u"/extracted.sqlite"_s;
    // Written to a folder without side files, so the store can only be opened if the entry alone
    // holds everything it needs.
    writeAll(extracted, supportEntryBytes(*entries, u"Library Working Copy/Library.sqlite"_s));
    EXPECT_TRUE(Platform::SQLiteStore::metadataForStoreAtPath(extracted, &error).has_value())
        << error.debugDescription().toStdString();
    // The store stays usable: the copy took and dropped none of its locks.
    EXPECT_TRUE(manager->autosave(&error)) << error.debugDescription().toStdString();
    // The library is closed while its folder still exists; the listing below needs only the
    // entries already read and the files in the contents folder.
    ASSERT_TRUE(manager->shutdown(&error)) << error.debugDescription().toStdString();

    // Builds one expected line: the size right-aligned in 14 columns (7 becomes thirteen spaces
    // and a 7), the item's own date in local time, and a mark for folders. Passing all four texts
    // to one arg call replaces them in a single pass, so a percent sign in a name is not taken for
    // a placeholder.
    auto line = [&](const QString &relative, quint64 size, bool folder) {
        const QDateTime date
            = FS::attributes(data() + u"/Contents"_s + relative)->modificationDate().toLocalTime();
        return u"%1 %2 | %3%4\n"_s.arg(QString::number(size).rightJustified(14),
                                       date.toString(u"yyyy-MM-dd HH:mm:ss"_s), relative,
                                       folder ? u" (directory)"_s : QString());
    };
    // Compares the whole text, so order counts too: a folder comes before what it holds, with size
    // 0, and paths start with a slash relative to the contents folder.
    EXPECT_EQ(QString::fromUtf8(supportEntryBytes(*entries, u"Contents.txt"_s)),
              u"Tavrel Contents directory at "_s + data() + u"/Contents\n\n"_s
                  + line(u"/0123456789ABCDEF0123456789ABCDEF.txt"_s, 7, false)
                  + line(u"/sub"_s, 0, true) + line(u"/sub/inner.pdf"_s, 11, false));
}

TEST_F(SupportData, AnEmptyLibraryGivesOnlyTheListing)
{
    // "Version.txt" a folder, no store folders, no contents folder.
    ASSERT_TRUE(FS::ensureDirectory(data() + u"/Version.txt"_s));
    // A folder in the place of the version file and the missing folders are passed over; none of
    // them makes the run fail.
    ASSERT_TRUE(perform(action(u"Projects.vrqinfo"_s, {}))->isUnchanged());
    const auto entries = TavrelTest::readZipArchive(out() + u"/Projects.vrqinfo"_s);
    ASSERT_TRUE(entries);
    EXPECT_EQ(supportEntryNames(*entries), QStringList({ u"Contents.txt"_s }));
    // The heading names the contents folder even though it does not exist, and nothing follows the
    // blank line.
    EXPECT_EQ(supportEntryBytes(*entries, u"Contents.txt"_s),
              (u"Tavrel Contents directory at "_s + data() + u"/Contents\n\n"_s).toUtf8());
}

// Each store folder and the contents folder, in turn a link to a folder outside the library
// that holds a store and a file: nothing reached through the link is packed or listed.
TEST_F(SupportData, NothingReachedThroughALinkedFolderIsPacked)
{
    for (const QString &linked :
         { u"Library"_s, u"Library Working Copy"_s, u"Projects"_s, u"Contents"_s }) {
        SCOPED_TRACE(linked.toStdString());
        const QString outside = root + u"/outside-"_s + linked;
        // The same two files stand behind each link, so a store folder that was followed would add
        // entries and a followed contents folder would add lines to the listing.
        makeFile(outside + u"/Library.sqlite"_s, "outside store");
        makeFile(outside + u"/secret.txt"_s, "outside secret");
        ASSERT_TRUE(FS::ensureDirectory(data()));
        // The result is ignored on purpose, as there may be nothing to remove; the link needs the
        // name to be free.
        FS::removeItem(data() + u'/' + linked);
        ASSERT_TRUE(FS::createSymbolicLink(data() + u'/' + linked, outside));
        // Clears the archive of the pass before, so the one read below can only come from this
        // pass.
        FS::removeItem(out());

        ASSERT_TRUE(perform(action(u"Projects.vrqinfo"_s, {}))->isUnchanged());
        const auto entries = TavrelTest::readZipArchive(out() + u"/Projects.vrqinfo"_s);
        ASSERT_TRUE(entries);
        EXPECT_EQ(supportEntryNames(*entries), QStringList({ u"Contents.txt"_s }));
        EXPECT_FALSE(supportEntryBytes(*entries, u"Contents.txt"_s).contains("secret"));
        // Leaves the next pass with a single linked folder. The check after it makes sure that
        // removing the link did not remove its target's files.
        ASSERT_TRUE(FS::removeItem(data() + u'/' + linked));
        EXPECT_TRUE(FS::exists(outside + u"/secret.txt"_s));
    }
}

// The data folder itself a link out of the application files folder: neither its version file
// nor its stores are packed.
TEST_F(SupportData, NothingOfALinkedDataFolderIsPacked)
{
    const QString outside = root + u"/outside-Data"_s;
    makeFile(outside + u"/Version.txt"_s, "outside version");
    makeFile(outside + u"/Library/Library.sqlite"_s, "outside store");
    // Only the parent is made, because the link has to take the data folder's own name.
    ASSERT_TRUE(FS::ensureDirectory(root + u"/Lib"_s));
    FS::removeItem(data());
    ASSERT_TRUE(FS::createSymbolicLink(data(), outside));

    ASSERT_TRUE(perform(action(u"Projects.vrqinfo"_s, {}))->isUnchanged());
    const auto entries = TavrelTest::readZipArchive(out() + u"/Projects.vrqinfo"_s);
    ASSERT_TRUE(entries);
    // The run still succeeds and writes the listing, the same outcome as for an empty library.
    EXPECT_EQ(supportEntryNames(*entries), QStringList({ u"Contents.txt"_s }));
}

// On POSIX systems, closing any descriptor of a file drops the locks the process holds on it.
// Writer and action share this process, so a plain read of the store could release the writer's
// lock; the copy has to go through SQLite and report its busy error.
TEST_F(SupportData, AStoreAWriterKeepsLockedFailsTheArchiveAndIsNotReadBesideSQLite)
{
    // A writer holds the store's exclusive lock for the whole wait (a long transaction whose
    // pages went to the file before its commit).
    const QString store = data() + u"/Projects/"_s + supportProjectUUID + u"/Project.sqlite"_s;
    // SQLite creates a missing database file but not the folders above it.
    ASSERT_TRUE(FS::ensureDirectory(QFileInfo(store).absolutePath()));
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(store).constData(), &writer), SQLITE_OK);
    // Closes the connection on every way out, including a failed assertion, which returns from the
    // test early.
    struct Close
    {
        sqlite3 *db;
        ~Close() { sqlite3_close(db); }
    } close { writer };
    // Committed before the lock is taken, so the store is a real database with content and the
    // failure can only come from the lock.
    ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // Takes the exclusive lock at once and leaves the transaction open, so the lock lasts until
    // the commit at the end of the test.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO t VALUES(2);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);

    const VKTActionResultPtr result = perform(action(u"Projects.vrqinfo"_s, {}));
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().domain(), u"NSSQLiteErrorDomain"_s);
    // Extended SQLite codes keep the primary code in the low byte: 261, for example, is 256 + 5,
    // and the mask leaves 5, SQLITE_BUSY.
    EXPECT_EQ(result->error().code() & 0xFF, SQLITE_BUSY);
    // A failed run leaves neither a partial archive nor a hidden working file.
    EXPECT_TRUE(
        QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // The writer's transaction goes on undisturbed.
    EXPECT_EQ(sqlite3_exec(writer, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST_F(SupportData, TheGeneralArchiveHoldsStateLogsCrashLogsAndTheSystemDescription)
{
    // These two files belong to the application files folder itself, one level above the data
    // folder.
    makeFile(root + u"/Lib/State.plist"_s, "state");
    makeFile(root + u"/Lib/Unsupported elements.plist"_s, "unsupported");
    makeFile(root + u"/crash/Tavrel-1.crash"_s, "crash one");
    makeFile(root + u"/crash/empty.crash"_s, "");
    // Offers one good log, one path that was never created and one empty file. Only the first may
    // become an entry, and the other two must not fail the run.
    sources.crashLogs = [this](const QDateTime &since) {
        // The action asks for logs from second 0 of the epoch, so no log is too old to count here.
        EXPECT_EQ(since.toSecsSinceEpoch(), 0);
        return QStringList({ root + u"/crash/Tavrel-1.crash"_s, root + u"/crash/gone.crash"_s,
                             root + u"/crash/empty.crash"_s });
    };
    sources.currentLog = [] { return std::optional<QString>(u"now\n"_s); };
    // Settles the preferences file on disk before the action packs it and the test looks at its
    // size.
    Platform::UserDefaults::standardUserDefaults().synchronize();

    const auto support = action({}, u"General.vrqinfo"_s);
    ASSERT_TRUE(perform(support)->isUnchanged());
    EXPECT_TRUE(support->projectsZipFile().isEmpty());
    const auto entries = TavrelTest::readZipArchive(out() + u"/General.vrqinfo"_s);
    ASSERT_TRUE(entries);
    QStringList expected = { u"State.plist"_s, u"Unsupported elements.plist"_s };
    const QString preferences = Platform::UserDefaults::standardUserDefaults().filePath();
    // An empty or missing preferences file gets no entry, and QFileInfo reports size 0 for both.
    // The name comes from the path because it is not fixed by this test.
    if (QFileInfo(preferences).size() > 0)
        expected << QFileInfo(preferences).fileName();
    expected << u"Logfiles.txt"_s << u"CrashLogs/Tavrel-1.crash"_s << u"SystemInfo.txt"_s;
    EXPECT_EQ(supportEntryNames(*entries), expected);
    EXPECT_EQ(supportEntryBytes(*entries, u"State.plist"_s), "state");
    // With only the current log given, the part for the last log is left out, heading included.
    EXPECT_EQ(supportEntryBytes(*entries, u"Logfiles.txt"_s),
              "\n===============\nCurrent logfile\n===============\n\nnow\n");
    EXPECT_EQ(supportEntryBytes(*entries, u"CrashLogs/Tavrel-1.crash"_s), "crash one");
    EXPECT_TRUE(
        supportEntryBytes(*entries, u"SystemInfo.txt"_s).startsWith("System Info (Tavrel v"));
}

TEST_F(SupportData, LogsAreJoinedOnlyWhenTheyHaveText)
{
    // Both empty: no entry.
    ASSERT_TRUE(perform(action({}, u"A.vrqinfo"_s))->isUnchanged());
    auto entries = TavrelTest::readZipArchive(out() + u"/A.vrqinfo"_s);
    ASSERT_TRUE(entries);
    EXPECT_FALSE(supportEntryNames(*entries).contains(u"Logfiles.txt"_s));

    // Changed between two calls of action(), so only the second archive sees these logs.
    sources.previousLog = [] { return std::optional<QString>(u"before\n"_s); };
    sources.currentLog = [] { return std::optional<QString>(u"now\n"_s); };
    // The new name keeps the two archives apart in the output folder, which already exists by now.
    ASSERT_TRUE(perform(action({}, u"B.vrqinfo"_s))->isUnchanged());
    entries = TavrelTest::readZipArchive(out() + u"/B.vrqinfo"_s);
    ASSERT_TRUE(entries);
    // The older log comes first. The newline that opens the second heading is what separates the
    // two parts with a blank line.
    EXPECT_EQ(supportEntryBytes(*entries, u"Logfiles.txt"_s),
              "Last logfile\n============\n\nbefore\n"
              "\n===============\nCurrent logfile\n===============\n\nnow\n");
}

TEST_F(SupportData, CancelledBeforeTheArchivesNothingIsWritten)
{
    VKTProgressMonitor monitor;
    monitor.setCancelled(true);
    // A cancel seen before any work answers cancelled, while one during an archive comes back as a
    // failure, as the next test shows.
    EXPECT_TRUE(perform(action(), monitor)->isCancelled());
    // Also true if the folder was never made.
    EXPECT_TRUE(QDir(out()).isEmpty());
}

TEST_F(SupportData, CancelledDuringTheProjectsArchiveFailsAndWritesNoGeneralArchive)
{
    makeFile(data() + u"/Version.txt"_s, "7");
    // The first unit is the start, the second the version file: cancelled right after it.
    SupportCancellingMonitor monitor(2);
    // Both archives are asked for, so the empty folder below shows that the first was discarded
    // and the second never begun.
    const VKTActionResultPtr result = perform(action(), monitor);
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().isUserCancelled());
    EXPECT_TRUE(
        QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(SupportData, AFolderThatCannotBeMadeFails)
{
    // A plain file takes the name of the output folder, so the folder cannot be created.
    makeFile(out(), "a file in the way");
    const VKTActionResultPtr result = perform(action());
    ASSERT_TRUE(result->isFailure());
    EXPECT_FALSE(result->error().isNull());
}

// Without a folder URL the action picks one itself; without names it writes neither archive, which
// leaves just the making of the folder to check.
TEST(SupportDataFolder, ANewTemporaryFolderIsTheUsersAlone)
{
    const auto support = std::make_shared<VKTSupportDataAction>(QUrl(), QString(), QString());
    const QString folder = support->tempDirectory().toLocalFile();
    EXPECT_TRUE(folder.startsWith(QDir::tempPath()));
    // fromString answers a null UUID for text it cannot parse, so this requires the folder's name
    // to be a UUID.
    EXPECT_TRUE(QUuid::fromString(QFileInfo(folder).fileName()).isNull() == false);
    VKTActionContext context;
    VKTProgressMonitor monitor;
    VKTActionResultPtr result;
    monitor.performBlock([&] { result = context.performAction(support); });
    EXPECT_TRUE(result->isUnchanged());
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // The mask drops the file type bits: a folder with mode 040700 becomes 0700, meaning no access
    // for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The folder lies outside any QTemporaryDir, so the test has to remove it.
    QDir(folder).removeRecursively();
}

// --- The computer description ---

TEST(SupportDataSystemInfo, LinesFollowTheLayout)
{
    VKTSupportDataAction::Screens screens;
    screens.screens
        = { { QRect(0, 0, 1440, 900), 2.0, 24 }, { QRect(1440, 0, 800, 600), 1.0, 32 } };
    screens.separateSpaces = false;
    // All values are passed in, so the text does not depend on the machine. The second profile has
    // a 20-character name and a 25-character label.
    const QString text = VKTSupportDataAction::systemInfoText(
        u"Tavrel v1.0"_s, u"Ann"_s,
        { { u"short"_s, u"Vis"_s, u"v1"_s },
          { u"twenty_characters_aa"_s, u"twenty-five characters aa"_s, u"v2"_s } },
        { { u"root"_s, 0, 1234567890 } }, screens, u"\nP\nM"_s);
    // Short values are padded to their column, but long ones are not cut, so the second profile's
    // three parts meet without a space. The volume's numbers are free, then total: 0 of
    // 1,234,567,890 bytes.
    EXPECT_EQ(text,
              u"System Info (Tavrel v1.0)\n\n"
              u"User: “Ann”\n"
              u"\nshort          (Vis)                 v1"
              u"\ntwenty_characters_aa(twenty-five characters aa)v2"
              u"\n\n1 Volumes:\n"
              u"  Volume \"root\": 0 bytes of 1.23 GB (1,234,567,890 bytes) free\n"
              u"\n2 Screens (Screens do not have separate spaces):\n"
              u"  Screen 1: {{0, 0}, {1440, 900}} (scale 2.000000) at 24 bit\n"
              u"  Screen 2: {{1440, 0}, {800, 600}} (scale 1.000000) at 32 bit\n"
              u"\nP\nM"_s);
    // Headless: no screens and nothing said about spaces.
    EXPECT_TRUE(VKTSupportDataAction::systemInfoText(u"v"_s, u"u"_s, {}, {}, std::nullopt, {})
                    .endsWith(u"\n0 Volumes:\n\n0 Screens:\n"_s));
}

struct ByteCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and must be unique among the cases.
    const char *name;
    // Needs 64 bits: the largest case, 2,000,000,000,000, is far beyond a 32-bit count.
    qint64 bytes;
    const char16_t *text;
};

class ByteCounts : public ::testing::TestWithParam<ByteCase>
{
};

// Units step by 1000, and the exact count follows from 1 KB on. The larger the unit, the more
// decimals: 123456 gives 123 KB, 1234567 gives 1.2 MB and 1234567890 gives 1.23 GB, while a round
// value drops its zeros, as in 2 TB.
TEST_P(ByteCounts, AreDecimalWithTheExactCount)
{
    EXPECT_EQ(VKTSupportDataAction::byteCountString(GetParam().bytes),
              QString::fromUtf16(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteCounts,
    ::testing::Values(ByteCase { "Zero", 0, u"0 bytes" }, ByteCase { "One", 1, u"1 byte" },
                      ByteCase { "Bytes", 999, u"999 bytes" },
                      ByteCase { "Kilobyte", 1000, u"1 KB (1,000 bytes)" },
                      ByteCase { "Kilobytes", 123456, u"123 KB (123,456 bytes)" },
                      ByteCase { "Megabytes", 1234567, u"1.2 MB (1,234,567 bytes)" },
                      ByteCase { "Gigabytes", 1234567890, u"1.23 GB (1,234,567,890 bytes)" },
                      ByteCase { "Terabytes", 2000000000000, u"2 TB (2,000,000,000,000 bytes)" }),
    [](const ::testing::TestParamInfo<ByteCase> &info) { return info.param.name; });

} // namespace
