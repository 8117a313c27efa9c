// The logger: line composition as a table over a manual wall clock (each format field alone and
// combined, the home folder in the message, a level without a symbol), the environment rules,
// the two output targets with rotation, the fallbacks when the log file cannot be opened or
// written (the second logs from inside the logger), the source-file filter, settings that do not
// change, and many threads at once (whole lines, each thread's order, its own number).

#include "Shell/VKTLogger.h"

#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Shell/ShellLogging.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 24-03-05 09:08:07,045 in local time.
std::chrono::system_clock::time_point loggerTestTime()
{
    // tm_year counts from 1900 and tm_mon from 0, so 2 is March.
    std::tm local {};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 8;
    local.tm_sec = 7;
    // A negative value lets mktime find out whether daylight saving time applies; a wrong fixed
    // value could shift the hour in the expected lines.
    local.tm_isdst = -1;
    // time_t holds whole seconds, so the milliseconds are added afterwards. They appear as ",045"
    // in a line.
    return std::chrono::system_clock::from_time_t(std::mktime(&local))
        + std::chrono::milliseconds(45);
}

// A file that cannot be opened reads as empty, so a test that expects emptiness must check
// separately that the file exists where that matters.
QByteArray loggerFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A file in the temporary folder plays the console: the logger gets its descriptor, and the tests
// read back what arrived through its path.
class VKTLoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_consolePath = m_folder.filePath(QStringLiteral("console.txt"));
        // With O_APPEND every write goes to the current end of the file, so lines from the logger,
        // a forked child and the test itself never overwrite each other.
        m_console = ::open(QFile::encodeName(m_consolePath).constData(),
                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        ASSERT_GE(m_console, 0);
    }
    // Runs after the test body, when the loggers local to it are gone, so the descriptor outlives
    // them.
    void TearDown() override { ::close(m_console); }

    // The clock and the home folder are fixed so that expected lines can be written as literals.
    // Both file paths are set for the console target too, which lets a test check that it leaves
    // them alone.
    VKTLogger::Options options(unsigned target = VKTLogOutputTargetConsole)
    {
        VKTLogger::Options options;
        options.outputTarget = target;
        options.logFilePath = logPath();
        options.previousLogFilePath = previousLogPath();
        options.consoleDescriptor = m_console;
        options.logLevel = VKTLogLevelInfo;
        options.wallClock = loggerTestTime;
        options.homePath = QStringLiteral("/home/ada");
        return options;
    }
    QString logPath() const { return m_folder.filePath(QStringLiteral("logging.txt")); }
    QString previousLogPath() const
    {
        return m_folder.filePath(QStringLiteral("previous_logging.txt"));
    }
    QByteArray console() const { return loggerFileBytes(m_consolePath); }
    // Splitting "a\nb\n" gives "a", "b" and an empty piece after the last line end. The empty
    // piece is dropped and the line end put back, so the result is "b\n".
    QByteArray lastConsoleLine() const
    {
        QList<QByteArray> lines = console().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines.isEmpty() ? QByteArray() : lines.last() + '\n';
    }

    QTemporaryDir m_folder;
    QString m_consolePath;
    int m_console = -1;
};

struct LoggerCompositionCase
{
    const char *name;
    unsigned level;
    // A sum of bits: 1 date, 2 time, 4 thread, 8 source file with line, 16 function. 31 is all of
    // them, and 0 leaves the level's symbol and the message.
    unsigned format;
    const char *message;
    const char *expected;
};

class VKTLoggerCompositionTest : public VKTLoggerTest,
                                 public testing::WithParamInterface<LoggerCompositionCase>
{
};

TEST_P(VKTLoggerCompositionTest, ComposesTheFieldsInOrder)
{
    const LoggerCompositionCase &c = GetParam();
    VKTLogger logger(options());
    // Lets the Debug and Verbose cases through. This call and the next log lines about the change
    // themselves, which is why only the last line is compared.
    logger.setLogLevel(VKTLogLevelVerbose);
    logger.setLogFormat(c.format);
    logger.logWithLevel(c.level, "/src/Shell/Thing.cpp", "void Thing::run()", 42,
                        QString::fromUtf8(c.message));
    // Lines are written on the logger's own queue, so the console may be read only after this.
    logger.waitUntilWritten();
    EXPECT_EQ(lastConsoleLine(), QByteArray(c.expected));
}

// The symbol follows the time without a space, and every later field has a space before it. A
// level without a symbol therefore leaves a line that begins with the space: " m".
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTLoggerCompositionTest,
    testing::Values(
        LoggerCompositionCase { "SymbolOnly", VKTLogLevelInfo, 0, "m", "ℹ️ m\n" },
        LoggerCompositionCase { "DateAndTime", VKTLogLevelInfo, 1 | 2, "m",
                                "24-03-05 09:08:07,045ℹ️ m\n" },
        LoggerCompositionCase { "TimeOnly", VKTLogLevelWarning, 2, "m", "09:08:07,045⚠️ m\n" },
        LoggerCompositionCase { "ThreadOfMain", VKTLogLevelError, 4, "m", "❌ ~1 m\n" },
        LoggerCompositionCase { "SourceFile", VKTLogLevelDebug, 8, "m", "🐞 [Thing.cpp:42] m\n" },
        LoggerCompositionCase { "Function", VKTLogLevelVerbose, 16, "m",
                                "💭 void Thing::run() m\n" },
        LoggerCompositionCase {
            "AllFields", VKTLogLevelInfo, 31, "m",
            "24-03-05 09:08:07,045ℹ️ ~1 [Thing.cpp:42] void Thing::run() m\n" },
        LoggerCompositionCase { "HomeFolderTwice", VKTLogLevelInfo, 0,
                                "/home/ada/a.txt and /home/ada/b", "ℹ️ ~/a.txt and ~/b\n" },
        LoggerCompositionCase { "LevelWithoutSymbol", 7, 0, "m", " m\n" },
        LoggerCompositionCase { "EventLevel", VKTLogLevelEvent, 0, "m", "🚦 m\n" }),
    [](const auto &info) { return std::string(info.param.name); });

struct LoggerEnvironmentCase
{
    const char *name;
    // nullopt stands for a variable that is not set, which is not the same input as an empty text.
    std::optional<const char *> value;
    unsigned level;
    unsigned output;
};

class VKTLoggerEnvironmentTest : public testing::TestWithParam<LoggerEnvironmentCase>
{
};

TEST_P(VKTLoggerEnvironmentTest, LevelAndOutputFromTheEnvironment)
{
    const LoggerEnvironmentCase &c = GetParam();
    const std::optional<QString> value
        = c.value ? std::optional<QString>(QString::fromUtf8(*c.value)) : std::nullopt;
    EXPECT_EQ(VKTLogger::defaultLogLevelForEnvironment(value), c.level);
    EXPECT_EQ(VKTLogger::defaultOutputForEnvironment(value), c.output);
}

// One value drives both settings. "warning" raises the level to 3 and keeps output 1, "yes" keeps
// level 2 and selects output 0, and an unknown text such as "x" gives the same as no variable.
// Case does not matter.
INSTANTIATE_TEST_SUITE_P(Cases, VKTLoggerEnvironmentTest,
                         testing::Values(LoggerEnvironmentCase { "warning", "warning", 3, 1 },
                                         LoggerEnvironmentCase { "WARNING", "WARNING", 3, 1 },
                                         LoggerEnvironmentCase { "e", "e", 4, 1 },
                                         LoggerEnvironmentCase { "event", "event", 4, 1 },
                                         LoggerEnvironmentCase { "x", "x", 2, 1 },
                                         LoggerEnvironmentCase { "Unset", std::nullopt, 2, 1 },
                                         LoggerEnvironmentCase { "yes", "yes", 2, 0 },
                                         LoggerEnvironmentCase { "YES", "YES", 2, 0 },
                                         LoggerEnvironmentCase { "One", "1", 2, 0 },
                                         LoggerEnvironmentCase { "True", "true", 2, 0 },
                                         LoggerEnvironmentCase { "Zero", "0", 2, 1 },
                                         LoggerEnvironmentCase { "No", "no", 2, 1 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTLoggerTest, ConsoleTargetLeavesBothFilesAlone)
{
    // The file of an earlier run: a logger that writes to the console must neither move it away
    // nor append to it.
    QFile old(logPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old run\n");
    old.close();
    {
        // The inner block ends the logger before anything is read. Its end writes out what is
        // still queued, so no wait is needed.
        VKTLogger logger(options(VKTLogger::defaultOutputForEnvironment(QStringLiteral("yes"))));
        // 14 is 2 + 4 + 8: time, thread and source file, without date or function.
        EXPECT_EQ(logger.logFormat(), 14u);
        logger.logWithLevel(VKTLogLevelInfo, "/a/Thing.cpp", "f", 3, QStringLiteral("hello"));
    }
    EXPECT_EQ(loggerFileBytes(logPath()), QByteArray("old run\n"));
    EXPECT_FALSE(QFile::exists(previousLogPath()));
    // The first line is the logger's own, written at its start, so it names VKTLogger.cpp as its
    // source.
    EXPECT_TRUE(console().startsWith("09:08:07,045ℹ️ ~1 [VKTLogger.cpp:"));
    EXPECT_TRUE(console().endsWith("ℹ️ ~1 [Thing.cpp:3] hello\n"));
}

TEST_F(VKTLoggerTest, EachStartKeepsTheLastRunAsPrevious)
{
    // A missing file gives nullopt, not an empty text.
    EXPECT_EQ(VKTLogger::contentsOfPreviousLogFile(previousLogPath()), std::nullopt);
    {
        VKTLogger logger(options(VKTLogOutputTargetLogFile));
        EXPECT_EQ(logger.logFormat(), 31u);
        logger.logWithLevel(VKTLogLevelInfo, "/a/Thing.cpp", "f", 3, QStringLiteral("run 1"));
    }
    // The first start finds no log file to move, so there is still no previous one.
    EXPECT_FALSE(QFile::exists(previousLogPath()));
    {
        VKTLogger logger(options(VKTLogOutputTargetLogFile));
        logger.logWithLevel(VKTLogLevelInfo, "/a/Thing.cpp", "f", 3, QStringLiteral("run 2"));
        // Read without waitUntilWritten: the call itself must cover the line logged just before.
        const std::optional<QString> current = logger.contentsOfCurrentLogFile();
        ASSERT_TRUE(current);
        EXPECT_TRUE(current->contains(QStringLiteral("run 2")));
        EXPECT_FALSE(current->contains(QStringLiteral("run 1")));
    }
    const std::optional<QString> previous = VKTLogger::contentsOfPreviousLogFile(previousLogPath());
    ASSERT_TRUE(previous);
    const QStringList lines = previous->split(u'\n', Qt::SkipEmptyParts);
    // The first run left exactly its start line and "run 1"; nothing of the second run may reach
    // the moved file.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("🔧 Changed minimum log level to Info")));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("run 1")));
    EXPECT_TRUE(console().isEmpty());
}

// A process killed right after logging (a crash) leaves every line it logged in the file: the
// log of the run before a crash is what its report carries.
TEST_F(VKTLoggerTest, EveryLoggedLineSurvivesAKillRightAfter)
{
    constexpr int lineCount = 20000;
    // The kill needs a process of its own. The child inherits the fixture's paths, so the parent
    // can read the file that it leaves behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        VKTLogger logger(options(VKTLogOutputTargetLogFile));
        // Thousands of lines in a tight loop would show a writer that lags behind the callers:
        // SIGKILL runs no destructor and flushes no buffer, so lines still held in the process
        // would be missing.
        for (int i = 0; i < lineCount; ++i)
            logger.logWithLevel(VKTLogLevelInfo, "/a/Thing.cpp", "f", 3,
                                QStringLiteral("line %1 end").arg(i));
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Confirms that the child died by the signal and did not reach the _exit after it.
    ASSERT_TRUE(WIFSIGNALED(status));
    const QByteArray log = loggerFileBytes(logPath());
    // The count shows that no line is missing or cut off before its end; the check of the last
    // line, number 19999, shows that the order held at the end.
    EXPECT_EQ(log.count(" end\n"), lineCount);
    const QByteArray last = "] f line " + QByteArray::number(lineCount - 1) + " end\n";
    EXPECT_TRUE(log.endsWith(last));
}

TEST_F(VKTLoggerTest, RedirectedStandardErrorLandsInTheLogFile)
{
    VKTLogger::Options redirected = options(VKTLogOutputTargetLogFile);
    redirected.redirectStandardError = true;
    {
        VKTLogger logger(std::move(redirected));
        logger.logWithLevel(VKTLogLevelInfo, "/a/Thing.cpp", "f", 3, QStringLiteral("line"));
        // The logger's line must be in the file before the test writes to the descriptor itself,
        // or "qt says" might not come last.
        logger.waitUntilWritten();
        // What others write to the redirected descriptor (Qt's own output) joins the log.
        ASSERT_EQ(::write(m_console, "qt says\n", 8), 8);
    }
    const QByteArray log = loggerFileBytes(logPath());
    EXPECT_TRUE(log.contains("] f line\n"));
    EXPECT_TRUE(log.endsWith("qt says\n"));
}

// Started with standard error closed, the log file takes its number: it must keep it, or the
// next file the process opens would receive every later line.
TEST_F(VKTLoggerTest, ClosedStandardErrorIsNotLeftForAnotherFile)
{
    const QString otherPath = m_folder.filePath(QStringLiteral("other.txt"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(2);
        VKTLogger::Options redirected = options(VKTLogOutputTargetLogFile);
        redirected.redirectStandardError = true;
        // open returns the lowest free number, so with 2 closed the log file can receive the very
        // number it is to be redirected to. Source and target of the redirection are then the same
        // descriptor.
        redirected.consoleDescriptor = 2;
        VKTLogger logger(std::move(redirected));
        // If the logger gave up number 2, this file would get it and receive the line below.
        const int other = ::open(QFile::encodeName(otherPath).constData(),
                                 O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        // The _exit after this skips the logger's destructor, so the line must reach the file
        // without its help.
        logger.logWithLevel(VKTLogLevelInfo, "/a/Thing.cpp", "f", 3, QStringLiteral("after"));
        ::_exit(other >= 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 means the other file was really opened. Without this check its emptiness would
    // prove nothing, as a missing file reads as empty too.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(loggerFileBytes(otherPath).isEmpty());
    EXPECT_TRUE(loggerFileBytes(logPath()).endsWith("] f after\n"));
}

struct LoggerFallbackCase
{
    const char *name;
    const char *logFile; // relative to the test folder unless absolute
    const char *line;
};

class VKTLoggerFallbackTest : public VKTLoggerTest,
                              public testing::WithParamInterface<LoggerFallbackCase>
{
};

// A log file that cannot be opened, and one whose writes fail later (the line that says so is
// logged from inside the logger, on its own queue): one line, then the console.
TEST_P(VKTLoggerFallbackTest, FallsBackToTheConsoleWithOneLine)
{
    const LoggerFallbackCase &c = GetParam();
    const QString logFile = QString::fromUtf8(c.logFile);
    // The device for failing writes does not exist on every platform; the case is skipped there.
    if (logFile.startsWith(u'/') && !QFile::exists(logFile))
        GTEST_SKIP() << "no " << c.logFile;
    VKTLogger::Options fallback = options(VKTLogOutputTargetLogFile);
    // "/dev/full" opens normally and then refuses each write for lack of space, so this case
    // reaches the fallback later than the missing folder, whose file cannot be opened at all.
    fallback.logFilePath = logFile.startsWith(u'/') ? logFile : m_folder.filePath(logFile);
    VKTLogger logger(std::move(fallback));
    logger.logWithLevel(VKTLogLevelInfo, "/a/Thing.cpp", "f", 3, QStringLiteral("one"));
    logger.logWithLevel(VKTLogLevelInfo, "/a/Thing.cpp", "f", 3, QStringLiteral("two"));
    logger.waitUntilWritten();
    const QByteArray text = console();
    // The failure is reported once, although more lines follow it. The start line and both
    // messages must still arrive, including those whose write to the file failed.
    EXPECT_EQ(text.count(c.line), 1);
    EXPECT_TRUE(text.contains("🔧 Changed minimum log level to Info\n"));
    EXPECT_TRUE(text.contains("] f one\n"));
    EXPECT_TRUE(text.endsWith("] f two\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, VKTLoggerFallbackTest,
                         testing::Values(LoggerFallbackCase { "MissingFolder",
                                                              "missing/logging.txt",
                                                              "Unable to open log file" },
                                         LoggerFallbackCase { "FailedWrite", "/dev/full",
                                                              "Unable to write to the log file" }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTLoggerTest, SourceFileFilter)
{
    VKTLogger logger(options());
    logger.setLogFormat(0);
    logger.setSourceFileFilter(QStringLiteral("(VKT|WZ)"));
    logger.logWithLevel(VKTLogLevelInfo, "/a/Other.cpp", "f", 1, QStringLiteral("dropped"));
    logger.logWithLevel(VKTLogLevelInfo, "/a/VKTThing.cpp", "f", 1, QStringLiteral("kept"));
    // The search respects case, so "vkt" does not match "VKT" and the line is dropped.
    logger.logWithLevel(VKTLogLevelInfo, "/a/vktlower.cpp", "f", 1, QStringLiteral("case"));
    // The same pattern again is no change and logs nothing, hence the count of 1 below.
    logger.setSourceFileFilter(QStringLiteral("(VKT|WZ)"));
    // An invalid pattern clears the filter and does not keep the one before, so the next line from
    // Other.cpp passes.
    logger.setSourceFileFilter(QStringLiteral("(unbalanced"));
    EXPECT_TRUE(logger.sourceFileFilter().isEmpty());
    logger.logWithLevel(VKTLogLevelInfo, "/a/Other.cpp", "f", 1, QStringLiteral("again"));
    logger.waitUntilWritten();
    const QByteArray text = console();
    EXPECT_FALSE(text.contains("dropped"));
    EXPECT_FALSE(text.contains("case"));
    EXPECT_TRUE(text.contains("ℹ️ kept\n"));
    EXPECT_EQ(text.count("🔧 Changed classFilterRegex to (VKT|WZ)\n"), 1);
    EXPECT_TRUE(text.contains("❌ 🔧 Ignoring invalid regex '(unbalanced', reason:"));
    EXPECT_TRUE(text.endsWith("ℹ️ again\n"));
}

struct LoggerFilterLogsCase
{
    const char *name;
    const char *filter;
    const char *sourceFile;
    const char *expected;
};

class VKTLoggerFilterLogsTest : public VKTLoggerTest,
                                public testing::WithParamInterface<LoggerFilterLogsCase>
{
};

// The filter's regular expression logs through the logger itself, while compiling (an invalid
// pattern, at Debug) and while searching (a search that takes too many steps): neither line may
// wait for the filter's own lock or be searched again. A hang ends the child with its alarm.
TEST_P(VKTLoggerFilterLogsTest, LinesOfTheFilterItselfNeverHang)
{
    const LoggerFilterLogsCase &c = GetParam();
    // A deadlock would block the whole test run, so the logger works in a child. The alarm's
    // signal ends a hung child, and WIFEXITED is then false.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(30);
        VKTLogger logger(options());
        logger.setLogFormat(0);
        // From here on, lines that the regular expression code logs come back into this same
        // logger while it is still compiling or searching.
        logger.installAsDiagnosticsSink();
        // The line about the invalid pattern comes at Debug and would be dropped at the Info level
        // of the options.
        logger.setLogLevel(VKTLogLevelDebug);
        logger.setSourceFileFilter(QString::fromUtf8(c.filter));
        logger.logWithLevel(VKTLogLevelInfo, c.sourceFile, "f", 1, QStringLiteral("probe"));
        logger.uninstallAsDiagnosticsSink();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the logger hung";
    EXPECT_TRUE(console().contains(c.expected)) << console().toStdString();
}

// A run of n a's can be divided among the nested repeats in 2^(n-1) ways. The "!" keeps the "b"
// from following an "a", so no way matches, and the search runs out of steps while trying them.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTLoggerFilterLogsTest,
    testing::Values(LoggerFilterLogsCase { "InvalidPatternAtDebug", "(unbalanced", "/a/Thing.cpp",
                                           "Ignoring invalid regex '(unbalanced'" },
                    // The "b" after the run of a's lets the search start (a text without the
                    // "b" every match needs is passed over before the engine runs).
                    LoggerFilterLogsCase { "SearchOutOfSteps", "(a+)+b",
                                           "/a/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!b.cpp",
                                           "matching stopped after too many steps" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTLoggerTest, SettingsThatDoNotChangeLogNothing)
{
    Platform::UserDefaults defaults(m_folder.filePath(QStringLiteral("defaults.ini")));
    VKTLogger::Options withDefaults = options();
    // The logger gets a pointer, so the defaults are declared before both loggers and outlive
    // them.
    withDefaults.userDefaults = &defaults;
    {
        VKTLogger logger(withDefaults);
        // The options already set Info, so this is no change. The first setLogFormat(0) is one, as
        // the console starts with 14; the second is not, and neither is the empty filter.
        logger.setLogLevel(VKTLogLevelInfo);
        logger.setLogFormat(0);
        logger.setLogFormat(0);
        logger.setSourceFileFilter(QString());
        logger.setLogLevel(VKTLogLevelWarning);
        logger.logWithLevel(VKTLogLevelInfo, "/a/Thing.cpp", "f", 1, QStringLiteral("below"));
        logger.waitUntilWritten();
        const QByteArray text = console();
        EXPECT_EQ(text.count('\n'), 3); // the start, the format, the new level
        EXPECT_EQ(text.count("Changed log format"), 1);
        EXPECT_FALSE(text.contains("below"));
    }
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("VKTLogger.logFormat")), 0);
    VKTLogger next(withDefaults);
    // A new logger for the console would start with 14, so 0 shows that the stored format was read
    // back, and that a stored 0 is not taken for no setting.
    EXPECT_EQ(next.logFormat(), 0u);
}

TEST_F(VKTLoggerTest, ThreadsWriteWholeLinesInTheirOwnOrder)
{
    VKTLogger logger(options());
    // Only the thread's number is added, so a line reads as symbol, "~2", "t0", "line", "17",
    // "padding", "padding": seven parts at fixed places.
    logger.setLogFormat(VKTLogFormatThread);
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < linesPerThread; ++i)
                logger.logWithLevel(VKTLogLevelInfo, "/a/Thing.cpp", "f", 1,
                                    QStringLiteral("t%1 line %2 padding padding").arg(t).arg(i));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    logger.waitUntilWritten();
    QHash<int, int> nextOfThread;
    QHash<int, int> numberOfThread;
    int lines = 0;
    for (const QByteArray &bytes : console().split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        // Passes over the logger's own lines about its settings and the empty piece after the last
        // line end.
        if (!line.contains(QStringLiteral(" line ")))
            continue;
        ++lines;
        const QStringList parts = line.split(u' ');
        // Two lines mixed into one, or one torn apart, would change the number of parts.
        ASSERT_EQ(parts.size(), 7) << line.toStdString();
        const int number = parts.at(1).mid(1).toInt();
        const int thread = parts.at(2).mid(1).toInt();
        const int index = parts.at(4).toInt();
        // An unseen thread starts at 0. Each line must carry exactly the next index, so a lost,
        // repeated or swapped line of a thread fails here.
        ASSERT_EQ(index, nextOfThread.value(thread)) << line.toStdString();
        nextOfThread[thread] = index + 1;
        // The main thread has number 1, having logged first when the logger started.
        EXPECT_GE(number, 2);
        // The default is the number itself, so a thread's first line passes and each later one is
        // compared with the number stored from the line before.
        EXPECT_EQ(numberOfThread.value(thread, number), number);
        numberOfThread[thread] = number;
    }
    EXPECT_EQ(lines, threadCount * linesPerThread);
    // The set drops duplicates, so its size is 8 only if no two threads shared a number, even when
    // one ended before another began.
    EXPECT_EQ(QSet<int>(numberOfThread.begin(), numberOfThread.end()).size(), threadCount);
}

TEST_F(VKTLoggerTest, AsTheSinkItTakesPlatformLinesSoftAssertionsAndEvents)
{
    VKTLogger logger(options());
    logger.setLogFormat(0);
    QStringList events;
    logger.setUsageEventHandler(
        [&events](const QString &name, const QVariantMap &) { events.append(name); });
    logger.installAsDiagnosticsSink();
    TAVREL_LOG(lcShell, Warning).noquote() << "through the sink";
    TAVREL_LOG(lcShell, Debug).noquote() << "below the level";
    bool recovered = false;
    // A soft assertion runs its recovery statement and goes on, so the lines after it still
    // execute and the flag shows that the recovery ran.
    TAVREL_SOFT_ASSERT_MSG(false, QStringLiteral("broken"), recovered = true);
    // The sink refers to this logger, so it is removed while the logger still exists.
    logger.uninstallAsDiagnosticsSink();
    logger.waitUntilWritten();
    EXPECT_TRUE(recovered);
    const QByteArray text = console();
    EXPECT_TRUE(text.contains("⚠️ through the sink\n"));
    EXPECT_FALSE(text.contains("below the level"));
    // The failed assertion arrives at Info and carries its own file and line inside the message,
    // so the place shows even with format 0.
    EXPECT_TRUE(text.contains("ℹ️ <VKTLoggerTest.cpp:"));
    EXPECT_TRUE(text.contains("> FAILED ASSERTION: broken\n"));
    // Only the assertion raises a usage event; the two plain log lines add none.
    EXPECT_EQ(events, QStringList { QStringLiteral("DebugAssert") });
}

} // namespace
