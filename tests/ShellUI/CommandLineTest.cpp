// The command line of the Tavrel executable, run as a separate process (black box): each case is
// one line of arguments with the standard output and exit status it must give, and what it must
// leave on disk. The cases are the options' paths: two options in a row (both answered, in
// order), the marker written twice (one file, the message twice), removed when absent, a marker
// folder that cannot be written (the only failure an option has), and the superuser's refusal
// without options next to an option the superuser may still use. Every run gets its own home
// and XDG folders and, when the suite runs as root, drops to an unprivileged user with setpriv
// (member of "staff", as the machine-wide marker's group asks). The graphical start runs
// offscreen to the end of its launch chain with an unknown argument, twice (a fresh account,
// then one whose library holds data and so gets locked), and each time SIGTERM must end it
// with status 0 and without its lock. A file given to a second start while one runs goes to the
// running one.

#include "TestSupport/TavrelTest.h"

#include "Platform/Archiving/UserDefaults.h"
#include "ShellUI/VKTAppDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr uid_t commandLineUnprivilegedID = 65534; // nobody / nogroup

struct CommandLineCase
{
    const char *name;
    QStringList arguments;
    // Whether the run keeps the superuser (else it drops to the unprivileged user).
    bool asSuperUser = false;
    // Whether the marker folder is made unwritable first.
    bool markerFolderReadOnly = false;
    // The expected standard output; a text ending in "…" is a prefix.
    QString output;
    int exitStatus = 0;
    // Whether the marker exists after the run.
    bool markerExists = false;
};

void PrintTo(const CommandLineCase &c, std::ostream *os)
{
    *os << c.name;
}

QString commandLineExpectedVersionAndHelp()
{
    return VKTAppDelegate::versionText() + u"\n"_s + VKTAppDelegate::helpText() + u"\n"_s;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase>
{
protected:
    void SetUp() override
    {
        m_root = QDir::tempPath() + u"/tavrel-cli-XXXXXX"_s;
        QByteArray pattern = QFile::encodeName(m_root);
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = QFile::decodeName(pattern);
        ::chmod(pattern.constData(), 0755);
        for (const QString &folder : { u"home"_s, u"home/data"_s, u"home/config"_s, u"home/cache"_s,
                                       u"runtime"_s, u"marker"_s }) {
            ASSERT_TRUE(QDir().mkpath(m_root + u'/' + folder));
            ownByRunner(m_root + u'/' + folder);
        }
        ::chmod(QFile::encodeName(m_root + u"/runtime"_s).constData(), 0700);
    }

    void TearDown() override
    {
        ::chmod(QFile::encodeName(markerFolder()).constData(), 0755);
        QDir(m_root).removeRecursively();
    }

    static bool runsAsSuperUser() { return ::geteuid() == 0; }

    static std::optional<gid_t> staffGroup()
    {
        const group *entry = ::getgrnam("staff");
        if (!entry)
            return std::nullopt;
        return entry->gr_gid;
    }

    // Hands \a path to the user the run drops to (nothing to do when the suite is not root).
    void ownByRunner(const QString &path)
    {
        if (runsAsSuperUser()) {
            [[maybe_unused]] const int changed
                = ::chown(QFile::encodeName(path).constData(), commandLineUnprivilegedID,
                          commandLineUnprivilegedID);
        }
    }

    QString markerFolder() const { return m_root + u"/marker"_s; }
    QString markerPath() const
    {
        return QUrl::fromLocalFile(markerFolder()).toLocalFile()
            + u"/.org.tavrel.Tavrel.no-updates"_s;
    }
    QString libraryFolder() const { return m_root + u"/home/data/Tavrel"_s; }

    struct Run
    {
        int exitStatus = -1;
        QString output;
        QString errorOutput;
    };

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment;
        environment.insert(u"PATH"_s, u"/usr/local/bin:/usr/bin:/bin"_s);
        environment.insert(u"HOME"_s, m_root + u"/home"_s);
        environment.insert(u"XDG_DATA_HOME"_s, m_root + u"/home/data"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, m_root + u"/home/config"_s);
        environment.insert(u"XDG_CACHE_HOME"_s, m_root + u"/home/cache"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_root + u"/runtime"_s);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"LANG"_s, u"C.UTF-8"_s);
        environment.insert(u"VKT_NO_UPDATES_DIRECTORY"_s, markerFolder());
        return environment;
    }

    // Starts the executable with \a arguments, as the unprivileged user unless \a asSuperUser.
    void start(QProcess &process, const QStringList &arguments, bool asSuperUser)
    {
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(m_root);
        const QString executable = QStringLiteral(TAVREL_EXECUTABLE_PATH);
        if (runsAsSuperUser() && !asSuperUser) {
            QStringList setpriv = { u"--reuid=%1"_s.arg(commandLineUnprivilegedID),
                                    u"--regid=%1"_s.arg(commandLineUnprivilegedID) };
            if (const std::optional<gid_t> staff = staffGroup())
                setpriv << u"--groups=%1"_s.arg(*staff);
            else
                setpriv << u"--clear-groups"_s;
            process.start(u"setpriv"_s, setpriv + QStringList { u"--"_s, executable } + arguments);
        } else {
            process.start(executable, arguments);
        }
    }

    Run run(const QStringList &arguments, bool asSuperUser)
    {
        QProcess process;
        start(process, arguments, asSuperUser);
        Run result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "Tavrel did not end";
            return result;
        }
        result.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.output = QString::fromUtf8(process.readAllStandardOutput());
        result.errorOutput = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QString m_root;
};

TEST_P(CommandLineTest, AnswersAndExits)
{
    const CommandLineCase &c = GetParam();
    if (c.asSuperUser && !runsAsSuperUser())
        GTEST_SKIP() << "needs the superuser";
    if (!c.asSuperUser && c.arguments.contains(u"--disable-updates"_s) && !c.markerFolderReadOnly
        && !staffGroup())
        GTEST_SKIP() << "the machine has no group \"staff\"";
    if (c.markerFolderReadOnly) {
        ASSERT_EQ(::chmod(QFile::encodeName(markerFolder()).constData(), 0555), 0);
        if (!runsAsSuperUser())
            GTEST_SKIP() << "an unprivileged suite cannot keep itself from writing its folder";
        // Owned by the superuser, so the unprivileged run cannot write it.
        ASSERT_EQ(::chown(QFile::encodeName(markerFolder()).constData(), 0, 0), 0);
    }

    const Run result = run(c.arguments, c.asSuperUser);

    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.errorOutput.toStdString();
    const QString expected
        = c.output == u"<version and help>"_s ? commandLineExpectedVersionAndHelp() : c.output;
    if (expected.endsWith(u'\u2026')) {
        EXPECT_TRUE(result.output.startsWith(expected.chopped(1))) << result.output.toStdString();
        EXPECT_EQ(result.output.count(u'\n'), 1);
    } else {
        EXPECT_EQ(result.output, expected);
    }
    const QFileInfo marker(markerPath());
    EXPECT_EQ(marker.exists(), c.markerExists);
    if (c.markerExists) {
        EXPECT_EQ(marker.size(), 0);
        struct stat status
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(markerPath()).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0644u);
        if (const std::optional<gid_t> staff = staffGroup()) {
            EXPECT_EQ(status.st_gid, *staff);
        }
        EXPECT_EQ(QDir(markerFolder())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .size(),
                  1);
    }
}

TEST_F(CommandLineTest, SuperUserIsRefusedBeforeAnythingIsWritten)
{
    if (!runsAsSuperUser())
        GTEST_SKIP() << "needs the superuser";
    const Run result = run({}, true);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, QString());
    EXPECT_TRUE(result.errorOutput.contains(u"Application will not launch with root privileges."_s))
        << result.errorOutput.toStdString();
    EXPECT_FALSE(QFileInfo::exists(libraryFolder() + u"/Lock.plist"_s));
    EXPECT_FALSE(QFileInfo::exists(libraryFolder() + u"/Data"_s));
}

TEST_F(CommandLineTest, GraphicalStartEndsOnTerminationSignalWithoutItsLock)
{
    // The consent question was answered in an earlier run: nothing modal stops the chain.
    const QString defaultsPath = m_root + u"/home/config/Tavrel.ini"_s;
    {
        Platform::UserDefaults defaults(defaultsPath);
        defaults.setObject(false, u"VKTTelemetryEnabled"_s);
        ASSERT_TRUE(defaults.synchronize());
    }
    ownByRunner(defaultsPath);
    const QString logPath = libraryFolder() + u"/logging.txt"_s;
    const QString lockPath = libraryFolder() + u"/Lock.plist"_s;
    auto logHolds = [&](const QString &text) {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(text);
    };
    for (const bool libraryHasData : { false, true }) {
        SCOPED_TRACE(libraryHasData ? "second start" : "first start");
        EXPECT_EQ(QFileInfo::exists(libraryFolder() + u"/Data"_s), libraryHasData);
        // The run before left its line: only this run's log counts.
        QFile::remove(logPath);
        QProcess process;
        start(process, { u"--unknown-argument"_s }, false);
        ASSERT_TRUE(process.waitForStarted());
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] {
                return logHolds(u"VKTApplicationLauncher's launch procedure is complete."_s)
                    || process.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(60)));
        ASSERT_EQ(process.state(), QProcess::Running)
            << process.readAllStandardError().toStdString();
        EXPECT_EQ(QFileInfo::exists(lockPath), libraryHasData);
        process.terminate(); // SIGTERM
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(lockPath));
        EXPECT_TRUE(QFileInfo::exists(libraryFolder() + u"/Data/Version.txt"_s));
    }
}

// A file opened while Tavrel runs (the file manager starts "Tavrel %F"): the second process
// hands the file, made absolute and cleaned, to the running one and ends with status 0 at once,
// without the "already running" alert (which, offscreen and unanswered, would keep it running);
// the running one takes it through its open-file path. A start without files (the desktop's
// launcher) asks the running one to come back and ends likewise.
TEST_F(CommandLineTest, AFileOpenedWhileRunningGoesToTheRunningInstance)
{
    const QString defaultsPath = m_root + u"/home/config/Tavrel.ini"_s;
    {
        Platform::UserDefaults defaults(defaultsPath);
        defaults.setObject(false, u"VKTTelemetryEnabled"_s);
        ASSERT_TRUE(defaults.synchronize());
    }
    ownByRunner(defaultsPath);
    ASSERT_TRUE(QDir().mkpath(m_root + u"/sub"_s));
    const QString notes = m_root + u"/notes.txt"_s;
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("notes");
    }
    // The second start leaves the running one's log in place and appends to it.
    auto logsHold = [&](const QString &text) {
        QFile log(libraryFolder() + u"/logging.txt"_s);
        return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(text);
    };

    QProcess running;
    start(running, { u"--unknown-argument"_s }, false);
    ASSERT_TRUE(running.waitForStarted());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return logsHold(u"VKTApplicationLauncher's launch procedure is complete."_s)
                || running.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60)));
    ASSERT_EQ(running.state(), QProcess::Running) << running.readAllStandardError().toStdString();

    const Run second = run({ u"sub/../notes.txt"_s }, false);
    EXPECT_EQ(second.exitStatus, 0) << second.errorOutput.toStdString();
    EXPECT_TRUE(logsHold(u"Handed 1 file(s) over to the running instance"_s));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return logsHold(u"Open file: "_s + notes); },
                                               std::chrono::seconds(30)));
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_FALSE(QFileInfo::exists(libraryFolder() + u"/previous_logging.txt"_s));
    EXPECT_TRUE(logsHold(u"VKTApplicationLauncher's launch procedure is complete."_s));

    // A start without files brings the running one back, also without the alert.
    const Run again = run({}, false);
    EXPECT_EQ(again.exitStatus, 0) << again.errorOutput.toStdString();
    EXPECT_TRUE(logsHold(u"Asked the running instance"_s));
    EXPECT_EQ(running.state(), QProcess::Running);

    running.terminate();
    ASSERT_TRUE(running.waitForFinished(60000));
    EXPECT_EQ(running.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(m_root + u"/runtime/org.tavrel.Tavrel.instance.socket"_s));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase { "VersionThenHelp",
                          { u"--version"_s, u"--help"_s },
                          false,
                          false,
                          u"<version and help>"_s,
                          0,
                          false },
        CommandLineCase { "ShortHelpAmongUnknownArguments",
                          { u"--unknown"_s, u"-h"_s, u"file.hprx"_s },
                          false,
                          false,
                          VKTAppDelegate::helpText() + u"\n"_s,
                          0,
                          false },
        CommandLineCase { "DisableTwice",
                          { u"--disable-updates"_s, u"--disable-updates"_s },
                          false,
                          false,
                          u"Disabled automatic updates.\nDisabled automatic updates.\n"_s,
                          0,
                          true },
        CommandLineCase { "EnableWithoutMarker",
                          { u"--enable-updates"_s },
                          false,
                          false,
                          u"Enabled automatic updates.\n"_s,
                          0,
                          false },
        CommandLineCase { "DisableThenEnable",
                          { u"--disable-updates"_s, u"--enable-updates"_s },
                          false,
                          false,
                          u"Disabled automatic updates.\nEnabled automatic updates.\n"_s,
                          0,
                          false },
        CommandLineCase { "MarkerFolderNotWritable",
                          { u"--disable-updates"_s },
                          false,
                          true,
                          u"Unable to disable automatic updates: \u2026"_s,
                          1,
                          false },
        CommandLineCase { "VersionAsSuperUser",
                          { u"--version"_s },
                          true,
                          false,
                          VKTAppDelegate::versionText() + u"\n"_s,
                          0,
                          false }),
    [](const ::testing::TestParamInfo<CommandLineCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
