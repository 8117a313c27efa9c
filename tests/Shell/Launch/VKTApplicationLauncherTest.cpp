// The launch chain, headless, over temporary libraries: a first launch (what it writes and what
// not), the data version cases that end the chain (newer data, data that need a migration this
// build lacks, data at 282, damaged records that must never read as newer) and that nothing is
// written then, the lock (ours; the table of locks that are another user's: foreign, unreadable,
// wrongly typed, an unparsable "UserID"; one that cannot be written; one taken between the check
// and the write, found by the read-back), the corrupt library with and without repair, the failed
// backup, repair backup numbering, and the early exit. A graphical launch with a scripted
// presenter covers the running instance, the lock alerts' answers and the update alert.

#include "Shell/Launch/VKTApplicationLauncher.h"

#include "LaunchFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTPreConversionCopies.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/System/SingleInstance.h"
#include "Shell/VKTConstants.h"

#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimeZone>

#include <cerrno>
#include <future>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace ShellLaunchTest;
namespace FS = Platform::FileSystem;

namespace {

class LaunchChain : public LaunchFixture
{
protected:
    QString ownUserID() const
    {
        return VKTConstants::localUserUUID().toString(QUuid::WithoutBraces).toUpper();
    }
    QString lockUserID() const
    {
        return Platform::PropertyList::fromData(readFile(lockPath()))
            .toMap()
            .value(u"UserID"_s)
            .toString();
    }
    qint64 onlyErrorCode() const
    {
        const QList<Platform::Error> errors = recorder.errors();
        return errors.size() == 1 ? errors.first().code() : -1;
    }
};

TEST_F(LaunchChain, FirstLaunchCompletesAndWritesTheRecordsWithoutALock)
{
    const auto launcher = launchHeadless();

    EXPECT_TRUE(recorder.errors().isEmpty());
    EXPECT_EQ(recorder.successes().value(0),
              u"Check for running application completed successfully, continuing."_s);
    EXPECT_EQ(recorder.successes().last(), u"Application launch procedure completed."_s);
    EXPECT_TRUE(launcher->finishedLaunching());
    EXPECT_EQ(readFile(dataPath() + u"/Version.txt"_s), "1005");
    EXPECT_EQ(readFile(path(u"Version.txt"_s)), "1005");
    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    EXPECT_EQ(readFile(dataPath() + u"/Build.txt"_s),
              u"Version: %1, Build #%2"_s.arg(bundle.shortVersionString(), bundle.bundleVersion())
                  .toUtf8());
    // No Data folder when the lock was due: none is written.
    EXPECT_FALSE(exists(lockPath()));
    EXPECT_TRUE(VKTProjectLibraryController::sharedProjectLibraryController());
}

TEST_F(LaunchChain, SecondLaunchLocksAndRewritesAVersionRecordWithALineEnd)
{
    makeLibrary();
    writeFile(dataPath() + u"/Version.txt"_s, "1005\n");

    launchHeadless();

    EXPECT_TRUE(recorder.completed());
    EXPECT_EQ(lockUserID(), ownUserID());
    EXPECT_EQ(readFile(dataPath() + u"/Version.txt"_s), "1005");
}

TEST_F(LaunchChain, NewerDataEndWithOneErrorAndLeaveTheRecordAlone)
{
    makeLibrary();
    writeFile(dataPath() + u"/Version.txt"_s, "2000");
    QFile::remove(dataPath() + u"/Build.txt"_s);

    const auto launcher = launchHeadless();

    EXPECT_EQ(onlyErrorCode(), 258);
    EXPECT_EQ(recorder.errors().value(0).localizedDescription(),
              u"Project library was written with a newer version than the current version, "
              "please see logs for details, exiting."_s);
    EXPECT_EQ(readFile(dataPath() + u"/Version.txt"_s), "2000");
    EXPECT_FALSE(exists(dataPath() + u"/Build.txt"_s));
    EXPECT_FALSE(launcher->finishedLaunching());
    EXPECT_FALSE(VKTProjectLibraryController::sharedProjectLibraryController());
}

TEST_F(LaunchChain, OlderDataAreBackedUpAndNotMigratedHalfWay)
{
    makeLibrary();
    writeFile(dataPath() + u"/Version.txt"_s, "1000");

    launchHeadless();

    EXPECT_EQ(onlyErrorCode(), 138);
    EXPECT_EQ(readFile(path(u"Data Backup/Version.txt"_s)), "1000");
    EXPECT_EQ(readFile(dataPath() + u"/Version.txt"_s), "1000");
    EXPECT_FALSE(VKTProjectLibraryController::sharedProjectLibraryController());
}

// A library of this build that lost its records is read by its stores' model versions as
// current data: it opens unchanged and gets its records back.
TEST_F(LaunchChain, ALibraryOfThisBuildWithoutItsRecordsOpensAsCurrent)
{
    makeLibrary();
    ASSERT_TRUE(QFile::remove(dataPath() + u"/Version.txt"_s));
    ASSERT_TRUE(QFile::remove(path(u"Version.txt"_s)));

    const auto launcher = launchHeadless();

    EXPECT_TRUE(recorder.errors().isEmpty());
    EXPECT_TRUE(launcher->finishedLaunching());
    EXPECT_EQ(readFile(dataPath() + u"/Version.txt"_s), "1005");
    EXPECT_FALSE(exists(path(u"Data Backup"_s)));
}

// A kill during the replacement of "Data" by a migrated copy (the renames' fallback) left the
// data under the replacement's backup name: the launch puts them back before reading them.
TEST_F(LaunchChain, AnInterruptedReplacementOfTheDataIsRecoveredFirst)
{
    makeLibrary();
    writeFile(dataPath() + u"/Version.txt"_s, "1005");
    const QString backup = path(FS::defaultBackupName(dataPath()));
    ASSERT_TRUE(FS::moveItem(dataPath(), backup));

    const auto launcher = launchHeadless();

    EXPECT_TRUE(recorder.errors().isEmpty());
    EXPECT_TRUE(launcher->finishedLaunching());
    EXPECT_EQ(readFile(dataPath() + u"/Version.txt"_s), "1005");
    EXPECT_FALSE(exists(backup));
}

// A kill during the copy of a backup or of the older layout's record leaves the half-made copy
// in its hidden replacement folder beside it: the next launch removes it, the backup stays.
TEST_F(LaunchChain, HalfMadeCopiesOfTheBackupsAndTheRecordAreRemoved)
{
    makeLibrary();
    writeFile(path(u"Data Backup/Version.txt"_s), "1005");
    const QStringList halfMade = { u".Data Backup.replace-a1B2c3/Data Backup/Version.txt"_s,
                                   u".Data Backup - PreConversion.replace-d4E5f6/Marker"_s,
                                   u".Version.txt.replace-g7H8i9/Version.txt"_s };
    for (const QString &file : halfMade)
        writeFile(path(file), "half");

    const auto launcher = launchHeadless();

    EXPECT_TRUE(launcher->finishedLaunching());
    for (const QString &file : halfMade)
        EXPECT_FALSE(exists(path(file.section(u'/', 0, 0)))) << file.toStdString();
    EXPECT_EQ(readFile(path(u"Data Backup/Version.txt"_s)), "1005");
}

// A relaunch after a migration that did not finish keeps the backup made before it: the data
// are part-migrated, the backup is the only copy of them as they were.
TEST_F(LaunchChain, TheBackupOfAnUnfinishedMigrationIsKept)
{
    makeLibrary();
    writeFile(dataPath() + u"/Version.txt"_s, "1000");
    writeFile(path(u"Data Backup/Version.txt"_s), "999");
    writeFile(path(u"Data Backup/Marker"_s), "the data before the run");

    launchHeadless();

    EXPECT_EQ(readFile(path(u"Data Backup/Version.txt"_s)), "999");
    EXPECT_EQ(readFile(path(u"Data Backup/Marker"_s)), "the data before the run");
}

TEST_F(LaunchChain, DataBeforeTheConversionGoToThePreConversionBackup)
{
    makeLibrary();
    writeFile(dataPath() + u"/Version.txt"_s, "420");

    launchHeadless();

    EXPECT_EQ(onlyErrorCode(), 138);
    EXPECT_TRUE(exists(path(u"Data Backup - PreConversion/Version.txt"_s)));
    EXPECT_FALSE(exists(path(u"Data Backup"_s)));
}

// Data at 282 read their transcripts' documents from the backup before it is renewed; a backup
// that cannot be read stops the launch before any backup is made.
TEST_F(LaunchChain, DataAt282ReadTheirBackupsMappingsFirst)
{
    makeLibrary();
    writeFile(dataPath() + u"/Version.txt"_s, "282");
    writeFile(path(u"Data Backup/Library/Library.sqlite"_s), "not a store");
    ASSERT_TRUE(QDir().mkpath(path(u"Data Backup/Projects"_s)));

    launchHeadless();

    EXPECT_EQ(onlyErrorCode(), 164);
    EXPECT_EQ(recorder.errors().value(0).localizedDescription(),
              u"Project library could not be migrated, exiting."_s);
    EXPECT_FALSE(exists(path(u"Data Backup - PreConversion"_s)));
    EXPECT_EQ(readFile(path(u"Data Backup/Library/Library.sqlite"_s)), "not a store");
}

TEST_F(LaunchChain, AFailedBackupStopsAHeadlessLaunch)
{
    makeLibrary();
    writeFile(dataPath() + u"/Version.txt"_s, "1000");
    {
        const FS::ScopedFaultHook hook([](FS::FaultStep step, const QString &) {
            return step == FS::FaultStep::CopyItem ? EIO : 0;
        });
        launchHeadless();
    }

    EXPECT_EQ(onlyErrorCode(), 165);
    EXPECT_EQ(recorder.errors().value(0).localizedDescription(),
              u"Could not create backup of project library, this is a terminal error in headless "
              "mode, exiting."_s);
    // The migration step never ran.
    EXPECT_FALSE(
        recorder.successes().contains(u"Project library successfully migrated, continuing."_s));
    EXPECT_EQ(readFile(dataPath() + u"/Version.txt"_s), "1000");
}

TEST_F(LaunchChain, ACorruptLibraryWithoutRepairKeepsTheMessage)
{
    makeLibrary();
    writeFile(dataPath() + u"/Library/Library.sqlite"_s, "this is no store");

    launchHeadless();

    ASSERT_EQ(onlyErrorCode(), 132);
    EXPECT_EQ(recorder.errors().value(0).localizedDescription(),
              u"Project library is corrupt, no repair was requested, application could not load "
              "the the project library, exiting."_s);
    EXPECT_FALSE(exists(path(u"Data Repair Backup 1"_s)));
}

TEST_F(LaunchChain, ARepairFirstMakesTheNextFreeRepairBackup)
{
    makeLibrary();
    ASSERT_TRUE(QDir().mkpath(path(u"Data Repair Backup 1"_s)));
    ASSERT_TRUE(QDir().mkpath(path(u"Data Repair Backup 2"_s)));
    writeFile(dataPath() + u"/Library/Library.sqlite"_s, "this is no store");

    launchHeadless(true);

    EXPECT_TRUE(exists(path(u"Data Repair Backup 3/Library/Library.sqlite"_s)));
    EXPECT_TRUE(QDir(path(u"Data Repair Backup 1"_s)).isEmpty());
    for (const Platform::Error &error : recorder.errors())
        EXPECT_NE(error.code(), 132) << error.localizedDescription().toStdString();
}

TEST_F(LaunchChain, OurOwnLockIsTakenAndRenewed)
{
    makeLibrary();
    writeLock(ownUserID().toLower());

    launchHeadless();

    EXPECT_TRUE(recorder.completed());
    const QVariantMap lock = Platform::PropertyList::fromData(readFile(lockPath())).toMap();
    EXPECT_EQ(lock.value(u"UserID"_s).toString(), ownUserID());
    EXPECT_GT(lock.value(u"ModificationDate"_s).toDateTime(),
              QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_GT(lock.value(u"CreationDate"_s).toDateTime(),
              QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
}

struct ForeignLockCase
{
    const char *name;
    QByteArray bytes; // empty: a folder at the lock's place
};

class ForeignLocks : public LaunchChain, public ::testing::WithParamInterface<ForeignLockCase>
{
};

TEST_P(ForeignLocks, EndWith169AndStayAsTheyAre)
{
    makeLibrary();
    const QByteArray bytes = GetParam().bytes;
    if (bytes.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(lockPath()));
    } else {
        writeFile(lockPath(), bytes);
    }

    const auto launcher = launchHeadless();

    EXPECT_EQ(onlyErrorCode(), 169);
    EXPECT_EQ(recorder.errors().value(0).localizedDescription(), u"Could not lock library."_s);
    if (!bytes.isEmpty()) {
        EXPECT_EQ(readFile(lockPath()), bytes);
    }
    EXPECT_FALSE(VKTProjectLibraryController::sharedProjectLibraryController());
}

QByteArray lockWithUserID(const QByteArray &value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>UserID</key>"
        + value + "</dict></plist>\n";
}

QByteArray ownLockIDInBraces()
{
    return "<string>{"
        + VKTConstants::localUserUUID().toString(QUuid::WithoutBraces).toUpper().toUtf8()
        + "}</string>";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignLocks,
    ::testing::Values(
        ForeignLockCase { "AnotherUser",
                          lockWithUserID("<string>11111111-2222-3333-4444-555555555555</string>") },
        ForeignLockCase { "NoPropertyList", "not a property list at all" },
        ForeignLockCase { "UserIDOfTheWrongType", lockWithUserID("<integer>7</integer>") },
        ForeignLockCase { "UnparsableUserID", lockWithUserID("<string>garbage</string>") },
        ForeignLockCase { "OurUserIDInBraces", lockWithUserID(ownLockIDInBraces()) },
        ForeignLockCase { "AFolder", {} }),
    [](const ::testing::TestParamInfo<ForeignLockCase> &info) { return info.param.name; });

TEST_F(LaunchChain, ALockThatCannotBeWrittenEndsWith169)
{
    makeLibrary();
    {
        const FS::ScopedFaultHook hook([](FS::FaultStep step, const QString &path) {
            return step == FS::FaultStep::CreateTemporaryFile && path.contains(u"Lock.plist"_s)
                ? EROFS
                : 0;
        });
        launchHeadless();
    }

    EXPECT_EQ(onlyErrorCode(), 169);
    EXPECT_FALSE(exists(lockPath()));
}

TEST_F(LaunchChain, ALockTakenBetweenCheckAndWriteIsFoundByTheReadBack)
{
    makeLibrary();
    bool written = false;
    {
        // Right after our record is in place, another installation writes its own.
        const FS::ScopedFaultHook hook([&](FS::FaultStep step, const QString &folder) {
            if (step == FS::FaultStep::SyncFolder && !written && QDir(folder) == QDir(libraryPath())
                && exists(lockPath())) {
                written = true;
                writeLock();
            }
            return 0;
        });
        launchHeadless();
    }

    ASSERT_TRUE(written);
    EXPECT_EQ(onlyErrorCode(), 169);
    EXPECT_EQ(lockUserID(), u"11111111-2222-3333-4444-555555555555"_s);
}

struct BadRecordCase
{
    const char *name;
    QByteArray record;
};

class BadVersionRecords : public LaunchChain, public ::testing::WithParamInterface<BadRecordCase>
{
};

// A damaged record never reads as newer data: it reads as the oldest, which this build cannot
// migrate, and it stays as it was.
TEST_P(BadVersionRecords, ReadAsOlderDataNeverAsNewer)
{
    makeLibrary();
    writeFile(dataPath() + u"/Version.txt"_s, GetParam().record);

    launchHeadless();

    EXPECT_EQ(onlyErrorCode(), 138);
    EXPECT_EQ(readFile(dataPath() + u"/Version.txt"_s), GetParam().record);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadVersionRecords,
                         ::testing::Values(BadRecordCase { "Negative", "-5" },
                                           BadRecordCase { "Huge", "99999999999999999999" },
                                           BadRecordCase { "BeyondSigned", "9223372036854775808" },
                                           BadRecordCase { "Garbage", "12abc" }),
                         [](const ::testing::TestParamInfo<BadRecordCase> &info) {
                             return info.param.name;
                         });

// A pipe at the record's place is never opened (that would wait for a writer): the legacy record
// stands in, and the record is written again as a file.
TEST_F(LaunchChain, APipeAtTheVersionRecordDoesNotHoldTheLaunch)
{
    makeLibrary();
    const QString record = dataPath() + u"/Version.txt"_s;
    ASSERT_TRUE(QFile::remove(record));
    ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0600), 0) << errno;

    launchHeadless();

    EXPECT_TRUE(recorder.completed());
    EXPECT_TRUE(QFileInfo(record).isFile());
    EXPECT_EQ(readFile(record), "1005");
}

TEST_F(LaunchChain, TheEarlyExitFlagRunsNothing)
{
    auto launcher = headlessLauncher();
    launcher->setEarlyExitFlag();
    launcher->launchApplication();

    EXPECT_TRUE(recorder.results.isEmpty());
    EXPECT_FALSE(exists(dataPath()));
}

TEST_F(LaunchChain, ALaunchedLauncherRefusesASecondLaunch)
{
    const auto launcher = launchHeadless();
    ASSERT_TRUE(launcher->finishedLaunching());
    EXPECT_THROW(launcher->launchApplication(), Platform::InternalInconsistency);
}

// --- Graphical, with a scripted presenter and application delegate ---

class GraphicalLaunch : public LaunchChain
{
protected:
    void SetUp() override
    {
        LaunchChain::SetUp();
        appDelegate.updates = false;
        launcher.setPresenter(&presenter);
        launcher.setAppDelegate(&appDelegate);
        appDelegate.launcher = &launcher;
    }
    void TearDown() override
    {
        if (launcher.finishedLaunching())
            launcher.terminateApplication();
        LaunchChain::TearDown();
    }
    QStringList alertMessages() const
    {
        QStringList messages;
        for (const VKTLaunchAlert &alert : presenter.alerts)
            messages.append(alert.messageText);
        return messages;
    }

    ScriptedPresenter presenter;
    ScriptedApplicationDelegate appDelegate { presenter };
    VKTApplicationLauncher launcher { false };
};

TEST_F(GraphicalLaunch, AForeignLockAsksAndQuitLeavesIt)
{
    makeLibrary();
    writeLock();
    presenter.answers = { 0 }; // Quit

    launcher.launchApplication();

    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_TRUE(presenter.alerts.first().messageText.startsWith(
        u"The library is marked as used on Other by Someone since "_s));
    EXPECT_EQ(presenter.alerts.first().buttons,
              (QStringList { u"Quit"_s, u"Continue"_s, u"Try Again"_s }));
    EXPECT_EQ(appDelegate.terminations, 1);
    EXPECT_EQ(appDelegate.approvedTerminations, 1);
    EXPECT_FALSE(launcher.finishedLaunching());
    EXPECT_EQ(lockUserID(), u"11111111-2222-3333-4444-555555555555"_s);
}

TEST_F(GraphicalLaunch, ContinueOverwritesAForeignLock)
{
    makeLibrary();
    writeLock();
    presenter.answers = { 1 }; // Continue

    launcher.launchApplication();

    EXPECT_TRUE(launcher.finishedLaunching());
    EXPECT_EQ(lockUserID(), ownUserID());
    EXPECT_EQ(appDelegate.terminations, 0);
    EXPECT_TRUE(appDelegate.manager);
}

TEST_F(GraphicalLaunch, TryAgainAfterTheOtherUserLeftGoesOn)
{
    makeLibrary();
    writeLock();
    presenter.answers = { 2 }; // Try Again
    presenter.onAlert = [this] { QFile::remove(lockPath()); };

    launcher.launchApplication();

    EXPECT_EQ(presenter.alerts.size(), 1);
    EXPECT_TRUE(launcher.finishedLaunching());
    EXPECT_EQ(lockUserID(), ownUserID());
}

TEST_F(GraphicalLaunch, AnUnwritableLibraryAsksAndContinueGoesOnWithoutALock)
{
    makeLibrary();
    presenter.answers = { 1 }; // Continue
    {
        const FS::ScopedFaultHook hook([](FS::FaultStep step, const QString &path) {
            return step == FS::FaultStep::CreateTemporaryFile && path.contains(u"Lock.plist"_s)
                ? EROFS
                : 0;
        });
        launcher.launchApplication();
    }

    ASSERT_EQ(alertMessages(), QStringList { u"Unable to write to library."_s });
    EXPECT_TRUE(presenter.alerts.first().informativeText.startsWith(
        u"Tavrel is not able to write to library. Maybe the volume is write-protected\n\n"_s));
    EXPECT_TRUE(launcher.finishedLaunching());
}

TEST_F(GraphicalLaunch, ARunningInstanceIsRefused)
{
    Platform::SingleInstance running(VKTResourceManager::bundleInfo().identifier);
    ASSERT_TRUE(running.tryLock());

    launcher.launchApplication();

    ASSERT_EQ(alertMessages(), QStringList { u"Application is already running."_s });
    EXPECT_EQ(presenter.alerts.first().buttons, QStringList { u"Quit"_s });
    EXPECT_EQ(appDelegate.terminations, 1);
    EXPECT_FALSE(appDelegate.manager);
    EXPECT_FALSE(exists(dataPath()));
}

// A running instance in a thread of its own: it holds the single-instance lock of the bundle
// and takes the files forwarded to it (the launcher's forwarding blocks this thread).
class RunningInstance : public QThread
{
public:
    ~RunningInstance() override
    {
        quit();
        wait();
    }
    // Holds the lock, listening unless \a listening is false (taking reopen requests when
    // \a reopens); true when that worked.
    bool begin(bool listening, bool reopens = false)
    {
        m_listening = listening;
        m_takesReopen = reopens;
        start();
        m_ready.acquire();
        return m_ok;
    }
    QList<QStringList> received() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_received;
    }
    int reopens() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_reopens;
    }

protected:
    void run() override
    {
        Platform::SingleInstance holder(VKTResourceManager::bundleInfo().identifier);
        Platform::SingleInstance::ReopenHandler reopen;
        if (m_takesReopen) {
            reopen = [this] {
                const QMutexLocker locker(&m_mutex);
                ++m_reopens;
            };
        }
        m_ok = holder.tryLock()
            && (!m_listening
                || holder.startListening(
                    [this](const QStringList &paths) {
                        const QMutexLocker locker(&m_mutex);
                        m_received.append(paths);
                    },
                    reopen));
        m_ready.release();
        exec();
    }

private:
    bool m_listening = true;
    bool m_takesReopen = false;
    bool m_ok = false;
    QSemaphore m_ready;
    mutable QMutex m_mutex;
    QList<QStringList> m_received;
    int m_reopens = 0;
};

TEST_F(GraphicalLaunch, FilesGoToTheRunningInstanceAndThisOneEndsWithoutTheAlert)
{
    RunningInstance running;
    ASSERT_TRUE(running.begin(true));
    const QString file = root() + u"/Study.hprx"_s;
    writeFile(file, "exchange");
    QStringList opened;
    launcher.setOpenFilesHandler([&](const QStringList &paths) { opened += paths; });
    launcher.setFilesToOpen({ file });
    Platform::CapturingDiagnosticsSink log(Platform::LogLevel::Info);

    launcher.launchApplication();

    EXPECT_TRUE(presenter.alerts.isEmpty());
    EXPECT_EQ(appDelegate.terminations, 1);
    EXPECT_EQ(appDelegate.approvedTerminations, 1);
    EXPECT_FALSE(appDelegate.manager);
    EXPECT_FALSE(exists(dataPath()));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(launcher.singleInstance()->isListening());
    // Step 1's one line; the termination that follows says its own.
    QStringList stepLines;
    for (const auto &line : log.lines()) {
        if (line.category == u"tavrel.shell.launch"_s
            && !line.message.startsWith(u"Performing application launch logic"_s)
            && line.message != u"Application was not launched"_s)
            stepLines.append(line.message);
    }
    ASSERT_EQ(stepLines.size(), 1) << stepLines.join(u'\n').toStdString();
    EXPECT_TRUE(stepLines.first().startsWith(u"Handed 1 file(s) over to the running instance"_s));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !running.received().isEmpty(); }));
    EXPECT_EQ(running.received(), (QList<QStringList> { { file } }));
}

// A start without files asks the running instance to come back and ends without the alert.
TEST_F(GraphicalLaunch, AStartWithoutFilesBringsTheRunningInstanceBack)
{
    RunningInstance running;
    ASSERT_TRUE(running.begin(true, true));

    launcher.launchApplication();

    EXPECT_TRUE(presenter.alerts.isEmpty());
    EXPECT_EQ(appDelegate.approvedTerminations, 1);
    EXPECT_FALSE(exists(dataPath()));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return running.reopens() == 1; }));
    EXPECT_TRUE(running.received().isEmpty());
}

// Files that do not reach the running instance (it does not listen, or no file exists any
// more), and a start without files that the running instance does not take: the alert as
// before.
TEST_F(GraphicalLaunch, UndeliveredFilesGetTheAlert)
{
    const QString file = root() + u"/Study.hprx"_s;
    writeFile(file, "exchange");
    const struct
    {
        const char *name;
        bool listening;
        QStringList files;
    } cases[] = {
        { "NotListening", false, { file } },
        { "FileGone", true, { root() + u"/Gone.hprx"_s } },
        { "NoFiles", true, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunningInstance running;
        ASSERT_TRUE(running.begin(c.listening));
        VKTApplicationLauncher second(false);
        ScriptedPresenter alerts;
        ScriptedApplicationDelegate application(alerts);
        application.updates = false;
        second.setPresenter(&alerts);
        second.setAppDelegate(&application);
        second.setOpenFilesHandler([](const QStringList &) {});
        second.setFilesToOpen(c.files);

        second.launchApplication();

        ASSERT_EQ(alerts.alerts.size(), 1);
        EXPECT_EQ(alerts.alerts.first().messageText, u"Application is already running."_s);
        EXPECT_EQ(application.terminations, 1);
        EXPECT_TRUE(running.received().isEmpty());
    }
}

// The holder: the files of its own start go to its handler while the chain runs, and the files a
// later start forwards arrive there too; a launch without a handler, and a headless one, do not
// listen.
TEST_F(GraphicalLaunch, TheHolderOpensItsOwnFilesAndListensForLaterOnes)
{
    const QString own = root() + u"/Own.hprx"_s;
    const QString later = root() + u"/Later.hprx"_s;
    writeFile(own, "exchange");
    writeFile(later, "exchange");
    QList<QStringList> opened;
    bool chainRanWhenOpened = true;
    launcher.setOpenFilesHandler([&](const QStringList &paths) {
        opened.append(paths);
        chainRanWhenOpened = launcher.finishedLaunching();
    });
    launcher.setFilesToOpen({ own });

    launcher.launchApplication();

    ASSERT_TRUE(launcher.finishedLaunching());
    EXPECT_TRUE(presenter.alerts.isEmpty());
    EXPECT_EQ(opened, (QList<QStringList> { { own } }));
    EXPECT_FALSE(chainRanWhenOpened);
    EXPECT_TRUE(launcher.filesToOpen().isEmpty());
    ASSERT_TRUE(launcher.singleInstance()->isListening());

    Platform::SingleInstance second(VKTResourceManager::bundleInfo().identifier);
    ASSERT_FALSE(second.tryLock());
    std::future<bool> delivery
        = std::async(std::launch::async, [&] { return second.forwardFiles({ later }); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return opened.size() == 2; }));
    EXPECT_TRUE(delivery.get());
    EXPECT_EQ(opened.last(), QStringList { later });

    ASSERT_TRUE(launcher.terminateApplication());
    launcher.singleInstance()->unlock();
    VKTApplicationLauncher withoutHandler(false);
    withoutHandler.setPresenter(&presenter);
    withoutHandler.setAppDelegate(&appDelegate);
    EXPECT_TRUE(withoutHandler.checkForRunningApplication());
    EXPECT_FALSE(withoutHandler.singleInstance()->isListening());
    EXPECT_EQ(launchHeadless()->singleInstance(), nullptr);
}

// Copies of unconverted files that an earlier run kept for its issue report go when this start
// takes the single-instance lock; a start that a running instance refuses leaves that one's.
TEST_F(GraphicalLaunch, TheHolderRemovesLeftoverCopiesOfUnconvertedFiles)
{
    const QString temporary = root() + u"/tmp"_s;
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QByteArray previous = qgetenv("TMPDIR");
    const bool hadPrevious = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFileInfo(temporary).canonicalFilePath().toLocal8Bit());
    const QString interview = root() + u"/Interview.html"_s;
    writeFile(interview, "<p>interview</p>");
    VKTPreConversionCopies copies;
    ASSERT_FALSE(copies.makeTempCopyForFile(QUrl::fromLocalFile(interview)).isEmpty());
    {
        Platform::SingleInstance running(VKTResourceManager::bundleInfo().identifier);
        ASSERT_TRUE(running.tryLock());
        VKTApplicationLauncher second(false);
        second.setPresenter(&presenter);
        second.setAppDelegate(&appDelegate);
        EXPECT_FALSE(second.checkForRunningApplication());
        EXPECT_TRUE(exists(copies.folderPath()));
    }

    EXPECT_TRUE(launcher.checkForRunningApplication());

    EXPECT_FALSE(exists(copies.folderPath()));
    EXPECT_TRUE(exists(interview));
    if (hadPrevious)
        qputenv("TMPDIR", previous);
    else
        qunsetenv("TMPDIR");
}

// A start that forwards its files while this one's chain still runs (its actions turn the event
// loop) is answered, but the files wait for the end of the chain: a library switch asked for then
// would change the folder under the running steps.
TEST_F(GraphicalLaunch, FilesForwardedWhileTheChainRunsWaitForItsEnd)
{
    const QString later = root() + u"/Later.hprx"_s;
    writeFile(later, "exchange");
    QList<QStringList> opened;
    bool chainRanWhenOpened = false;
    launcher.setOpenFilesHandler([&](const QStringList &paths) {
        opened.append(paths);
        chainRanWhenOpened = launcher.finishedLaunching();
    });
    ASSERT_TRUE(launcher.checkForRunningApplication()); // step 1: the lock, and listening
    ASSERT_TRUE(launcher.singleInstance()->isListening());

    Platform::SingleInstance second(VKTResourceManager::bundleInfo().identifier);
    std::future<bool> delivery
        = std::async(std::launch::async, [&] { return second.forwardFiles({ later }); });
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return delivery.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(delivery.get());
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());

    launcher.launchApplication();
    ASSERT_TRUE(launcher.finishedLaunching());
    EXPECT_EQ(opened, (QList<QStringList> { { later } }));
    EXPECT_TRUE(chainRanWhenOpened);
    ASSERT_TRUE(launcher.terminateApplication());
}

// Likewise a start without files that asks this one to come back while its chain runs: answered
// at once, brought back when the chain has completed; once the chain ran, at once.
TEST_F(GraphicalLaunch, AReopenAskedForWhileTheChainRunsWaitsForItsEnd)
{
    int reopened = 0;
    bool chainRanWhenReopened = false;
    launcher.setReopenHandler([&] {
        ++reopened;
        chainRanWhenReopened = launcher.finishedLaunching();
    });
    ASSERT_TRUE(launcher.checkForRunningApplication());
    ASSERT_TRUE(launcher.singleInstance()->isListening());

    Platform::SingleInstance second(VKTResourceManager::bundleInfo().identifier);
    const auto reopen = [&] {
        std::future<bool> delivery
            = std::async(std::launch::async, [&] { return second.forwardReopen(); });
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
            return delivery.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        return delivery.get();
    };
    EXPECT_TRUE(reopen());
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(reopened, 0);

    launcher.launchApplication();
    ASSERT_TRUE(launcher.finishedLaunching());
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(chainRanWhenReopened);

    EXPECT_TRUE(reopen());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return reopened == 2; }));
    ASSERT_TRUE(launcher.terminateApplication());
}

TEST_F(GraphicalLaunch, ContinueNeverRemovesAFolderAtTheLocksPlace)
{
    makeLibrary();
    ASSERT_TRUE(QDir().mkpath(lockPath() + u"/inside"_s));
    presenter.answers = { 1, 0 }; // Continue, then Quit

    launcher.launchApplication();

    EXPECT_EQ(alertMessages().value(1), u"Unable to write to library."_s);
    EXPECT_TRUE(QFileInfo(lockPath() + u"/inside"_s).isDir());
    EXPECT_FALSE(launcher.finishedLaunching());
}

TEST_F(GraphicalLaunch, NewerDataShowTheUpdateAlertAndTerminate)
{
    makeLibrary();
    writeFile(dataPath() + u"/Version.txt"_s, "2000");

    launcher.launchApplication();

    ASSERT_EQ(alertMessages(), QStringList { u"Tavrel needs to be updated."_s });
    EXPECT_EQ(presenter.alerts.first().informativeText,
              u"Project library was written with a newer version (2000) than the current version "
              "(1005)."_s);
    EXPECT_EQ(appDelegate.terminations, 1);
    EXPECT_EQ(readFile(dataPath() + u"/Version.txt"_s), "2000");
}

TEST_F(GraphicalLaunch, UpdatesStartOnlyWhenEnabled)
{
    appDelegate.updates = true;
    launcher.launchApplication();
    EXPECT_EQ(appDelegate.updaterStarts, 1);
    EXPECT_TRUE(launcher.finishedLaunching());
}

TEST_F(GraphicalLaunch, WarmsTheConverterUpOnce)
{
    launcher.launchApplication();
    EXPECT_TRUE(launcher.finishedLaunching());
    EXPECT_EQ(appDelegate.converterWarmUps, 1);
}

} // namespace
