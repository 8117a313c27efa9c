/*
 * Writes diagnostic lines to a log file or to the console. A message comes in through the sink or
 * directly, passes the level threshold and the source name filter, is composed into bytes and is
 * written before the call returns. One mutex serializes the writes, others guard the filter and
 * the usage event handler, and level and format are atomics. Two thread-local flags let the logger
 * log from inside its own write or filter search without locking itself out. When the log file
 * cannot be opened or written, output moves to the console for the rest of the run.
 */
#include "Shell/VKTLogger.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/System/SingleInstance.h"
#include "Platform/Text/RegularExpression.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QScopedValueRollback>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Written by setLogFormat and read back by logFormat, so a chosen format outlasts the process.
const QString loggerFormatDefaultsKey = QStringLiteral("VKTLogger.logFormat");

// Set while this thread writes a line, so that a line logged from inside the write (the one
// that says a write failed) is written at once instead of waiting for the lock it holds.
thread_local bool loggerWritingOnThisThread = false;
// Set while this thread searches a source name with the filter.
thread_local bool loggerFilteringOnThisThread = false;

// Starts at 2 because currentThreadNumber reserves 1 for the main thread.
std::atomic<int> &nextLoggerThreadNumber()
{
    static std::atomic<int> next { 2 };
    return next;
}

// Skips white space, one sign and leading zeros, then decides by the next character. " yes", "T"
// and "007" are true; "-0", "no", "on" and an empty text are false.
bool environmentReadsAsTrue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// Keeps an unset variable apart from one set to nothing: the first leaves the choice to the
// default, the second is interpreted like any other value.
std::optional<QString> loggerEnvironment(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

// Uses lstat, so a symbolic link is judged as a link and not by its target. A log path that is a
// link, a device or a pipe is therefore not moved aside at start.
bool isRegularFile(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// An empty file gives an empty text, while nothing means that there is no path or that the file
// could not be opened. Bytes that are not valid UTF-8 become replacement characters.
std::optional<QString> readLogFile(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

// One accepted message with the format, time and thread taken at the call, so composing it does
// not depend on settings that another thread may change meanwhile.
struct VKTLogger::Line
{
    unsigned level;
    unsigned format;
    std::chrono::system_clock::time_point time;
    int threadNumber;
    QString sourceName;
    int lineNumber;
    QByteArray function;
    QString message;
};

// Connects the platform's diagnostics to the logger. It holds a plain reference, so the logger has
// to outlive it; the logger owns it and takes it out of service before destroying it. Levels are
// passed on by number, which requires both level enumerations to be numbered alike.
class VKTLogger::Sink final : public Platform::DiagnosticsSink
{
public:
    explicit Sink(VKTLogger &logger)
        : m_logger(logger)
    { }

    Platform::LogLevel logLevel() const override
    {
        // Capped at Event, the highest level with a name. shouldLog compares with the uncapped
        // threshold, so one set above Event still holds back event lines.
        return Platform::LogLevel(std::min(m_logger.logLevel(), unsigned(VKTLogLevelEvent)));
    }
    bool shouldLog(const QLoggingCategory &, Platform::LogLevel level) const override
    {
        return unsigned(level) >= m_logger.logLevel();
    }
    void log(const QLoggingCategory &, Platform::LogLevel level, const char *file,
             const char *function, int line, const QString &message) override
    {
        m_logger.logWithLevel(unsigned(level), file, function, line, message);
    }
    void postUsageEvent(const QString &name, const QVariantMap &properties) override
    {
        std::function<void(const QString &, const QVariantMap &)> handler;
        {
            // The handler is copied under the lock, so replacing it on another thread cannot
            // destroy the function while it runs here.
            QMutexLocker locker(&m_logger.m_eventMutex);
            handler = m_logger.m_usageEventHandler;
        }
        // Called unlocked: the handler may post or log in turn.
        if (handler)
            handler(name, properties);
    }

private:
    VKTLogger &m_logger;
};

VKTLogger &VKTLogger::sharedInstance()
{
    // Never torn down: lines may come until the process ends.
    static VKTLogger *const logger = [] {
        const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
        Options options;
        options.outputTarget = defaultOutput();
        options.logFilePath = resources.logFileURL().toLocalFile();
        // A second start (it ends at the running-application check, or hands its files over)
        // leaves the running instance's log where it is and appends to it.
        if (!Platform::SingleInstance(VKTResourceManager::bundleInfo().identifier)
                 .isHeldByRunningProcess())
            options.previousLogFilePath = resources.previousLogFileURL().toLocalFile();
        options.redirectStandardError = true;
        options.userDefaults = &Platform::UserDefaults::standardUserDefaults();
        auto *shared = new VKTLogger(std::move(options));
        shared->installAsDiagnosticsSink();
        return shared;
    }();
    return *logger;
}

// The order matters: the clock and the output have to be ready before setLogLevel, which logs a
// line of its own when the level changes.
VKTLogger::VKTLogger(Options options)
    : m_options(std::move(options))
    , m_outputTarget(m_options.outputTarget)
    , m_descriptor(m_options.consoleDescriptor)
    , m_homePath(m_options.homePath.value_or(QDir::homePath()))
{
    if (!m_options.wallClock)
        m_options.wallClock = [] { return std::chrono::system_clock::now(); };
    // A home folder of "/" would turn every slash into "~".
    if (m_homePath == QStringLiteral("/"))
        m_homePath.clear();
    if (m_outputTarget == VKTLogOutputTargetLogFile)
        redirectToLogFile();
    setLogLevel(m_options.logLevel.value_or(defaultLogLevel()));
}

VKTLogger::~VKTLogger()
{
    waitUntilWritten();
    uninstallAsDiagnosticsSink();
    // Just a descriptor the logger opened or duplicated for itself is closed. A log that has taken
    // the place of standard error stays open, since the rest of the process may still write there.
    if (m_ownedDescriptor >= 0)
        ::close(m_ownedDescriptor);
}

// Moves the last run's log aside, opens the new one and, if asked, puts it in the place of
// standard error. Afterwards m_descriptor is where lines go, consoleDescriptor is the fallback and
// m_ownedDescriptor is what the destructor closes. If the open fails, m_descriptor remains the
// console. The constructor runs this before any other thread can have the logger, so no lock is
// taken.
void VKTLogger::redirectToLogFile()
{
    const QString path = m_options.logFilePath;
    const QString previous = m_options.previousLogFilePath;
    if (isRegularFile(path)) {
        // Failures leave the old log in place; this run then appends to it.
        if (!previous.isEmpty()) {
            // QFile::rename does not overwrite an existing file, so the older log has to go first.
            QFile::remove(previous);
            QFile::rename(path, previous);
        }
    }
    if (m_options.redirectStandardError)
        ::umask(022);
    // With O_APPEND each write lands at the current end of the file, so two processes that share
    // the log do not overwrite each other's lines. O_CLOEXEC keeps this descriptor out of child
    // processes.
    const int descriptor = path.isEmpty() ? -1
                                          : ::open(QFile::encodeName(path).constData(),
                                                   O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        // Saved at once, because the calls that build the message may change errno.
        const int openError = errno;
        // One line on the console, then the console for the rest of the run.
        const QByteArray line = "Unable to open log file " + QFile::encodeName(path) + ": "
            + QByteArray(std::strerror(openError)) + "; logging to standard error\n";
        // Written directly, past the level check, so the line appears whatever the threshold.
        writeBytes(line);
        return;
    }
    if (m_options.redirectStandardError) {
        const int standardError = m_options.consoleDescriptor;
        if (descriptor == standardError) {
            // Standard error was closed and the log took its number: it is standard error now
            // (inherited by children like one), with no console left to fall back to.
            ::fcntl(descriptor, F_SETFD, 0);
            m_descriptor = descriptor;
            return;
        }
        // The inherited standard error stays open for the fallback of a failed write.
        const int console = ::fcntl(standardError, F_DUPFD_CLOEXEC, 3);
        // Also when standard error was closed: its number is never left free for another file
        // to take and receive the process's diagnostics.
        if (::dup2(descriptor, standardError) >= 0) {
            ::close(descriptor);
            m_descriptor = standardError;
            if (console >= 0) {
                m_options.consoleDescriptor = console;
                m_ownedDescriptor = console;
            }
            return;
        }
        // The replacement failed, so standard error is still the console and the duplicate is not
        // needed. The log is written through its own descriptor instead.
        if (console >= 0)
            ::close(console);
    }
    m_ownedDescriptor = descriptor;
    m_descriptor = descriptor;
}

// The announcement is logged at the new level itself, so it passes the new threshold however high
// that is. Setting the current level again is silent.
void VKTLogger::setLogLevel(unsigned level)
{
    if (m_logLevel.exchange(level) == level)
        return;
    logWithLevel(level, __FILE__, Q_FUNC_INFO, __LINE__,
                 QStringLiteral("🔧 Changed minimum log level to %1").arg(titleForLogLevel(level)));
}

// Resolved on first use and then kept: a stored user choice wins over the default of the output
// target. Stored values outside 0 to VKTLogFormatNotChosen - 1 are ignored; 0 is accepted and
// leaves just symbol and message.
unsigned VKTLogger::logFormat()
{
    unsigned format = m_logFormat.load(std::memory_order_relaxed);
    if (format != VKTLogFormatNotChosen)
        return format;
    unsigned resolved = defaultLogFormatForOutputTarget(m_outputTarget);
    if (m_options.userDefaults && !isRunningTests()) {
        const QVariant stored = m_options.userDefaults->objectForKey(loggerFormatDefaultsKey);
        bool ok = false;
        const qlonglong value = stored.toLongLong(&ok);
        if (stored.isValid() && ok && value >= 0 && value < VKTLogFormatNotChosen)
            resolved = unsigned(value);
    }
    // Another thread may have resolved or set it meanwhile: its value stands.
    m_logFormat.compare_exchange_strong(format, resolved);
    return m_logFormat.load(std::memory_order_relaxed);
}

// The exchange comes before the announcement, so that line already appears in the new format.
void VKTLogger::setLogFormat(unsigned format)
{
    if (m_logFormat.exchange(format) == format)
        return;
    if (m_options.userDefaults)
        m_options.userDefaults->setInteger(format, loggerFormatDefaultsKey);
    logWithLevel(logLevel(), __FILE__, Q_FUNC_INFO, __LINE__,
                 QStringLiteral("🔧 Changed log format"));
}

QString VKTLogger::sourceFileFilter() const
{
    QMutexLocker locker(&m_filterMutex);
    return m_filter;
}

// An empty pattern removes the filter. An invalid one does too, which lets lines from all sources
// through rather than keeping the earlier pattern.
void VKTLogger::setSourceFileFilter(const QString &pattern)
{
    if (sourceFileFilter() == pattern)
        return;
    // Compiled without the filter's lock: compiling logs (an invalid pattern) through this logger,
    // whose lines take that lock.
    std::shared_ptr<const Platform::RegularExpression> expression;
    if (!pattern.isEmpty()) {
        Platform::Error error;
        const Platform::RegularExpression validated(
            pattern, Platform::RegularExpression::CaseInsensitive, &error);
        if (!validated.isValid()) {
            {
                QMutexLocker locker(&m_filterMutex);
                m_filter.clear();
                m_filterExpression.reset();
            }
            logWithLevel(VKTLogLevelError, __FILE__, Q_FUNC_INFO, __LINE__,
                         QStringLiteral("🔧 Ignoring invalid regex '%1', reason:%2")
                             .arg(pattern, error.localizedDescription()));
            return;
        }
        // Lines are searched case-sensitively and unanchored.
        expression = std::make_shared<const Platform::RegularExpression>(pattern);
    }
    {
        QMutexLocker locker(&m_filterMutex);
        // Checked again because the lock was free during compilation and another thread may have
        // set the same pattern by now.
        if (pattern == m_filter)
            return;
        m_filter = pattern;
        m_filterExpression = std::move(expression);
    }
    logWithLevel(logLevel(), __FILE__, Q_FUNC_INFO, __LINE__,
                 QStringLiteral("🔧 Changed classFilterRegex to %1")
                     .arg(pattern.isEmpty() ? QStringLiteral("nil") : pattern));
}

// Runs on the caller's thread from check to write. A level equal to the threshold is logged. A
// line the filter rejects is dropped before its time and thread number are taken.
void VKTLogger::logWithLevel(unsigned level, const char *file, const char *function, int lineNumber,
                             const QString &string)
{
    if (logLevel() > level)
        return;
    static const QString ownSourceName = sourceNameFor(__FILE__);
    QString sourceName = sourceNameFor(file);
    // Lines from this source file skip the filter, so the logger's notices about its own settings
    // and failures show under any pattern.
    if (sourceName != ownSourceName && !loggerFilteringOnThisThread) {
        std::shared_ptr<const Platform::RegularExpression> expression;
        {
            QMutexLocker locker(&m_filterMutex);
            // The shared pointer keeps the expression alive during the search, even if another
            // thread replaces the filter.
            expression = m_filterExpression;
        }
        if (expression) {
            // Searched without the lock, and a line the search logs itself (it stopped after
            // too many steps) is not searched again.
            const QScopedValueRollback filtering(loggerFilteringOnThisThread, true);
            if (!expression->firstMatch(sourceName, Platform::Range(0, sourceName.size())))
                return;
        }
    }
    const Line line { level,
                      logFormat(),
                      m_options.wallClock(),
                      currentThreadNumber(),
                      std::move(sourceName),
                      lineNumber,
                      QByteArray(function ? function : ""),
                      string };
    // Written before returning: a crash or an exit right after this call loses no line.
    writeLine(line);
}

void VKTLogger::waitUntilWritten()
{
    // This thread holds the write lock itself, so taking it again would wait forever.
    if (loggerWritingOnThisThread)
        return;
    // A line that another thread is writing now is complete once the lock is free.
    QMutexLocker locker(&m_writeMutex);
}

// With all parts on, a line reads "24-03-05 14:07:09,042 ℹ️ ~1 [Foo.cpp:12] void f() text". The
// format bits switch the parts on or off; symbol and message are written with any format.
QByteArray VKTLogger::composeLine(const Line &line) const
{
    QString text;
    text.reserve(line.message.size() + 96);
    if (line.format & (VKTLogFormatDate | VKTLogFormatTime)) {
        const auto since = line.time.time_since_epoch();
        // Rounded down, not toward zero, so the milliseconds stay between 0 and 999 even before
        // 1970: -0.25 s becomes second -1 and 750 ms.
        const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
        const std::time_t whole = std::time_t(seconds.count());
        std::tm local {};
        ::localtime_r(&whole, &local);
        // Each of the two patterns yields eight characters and a terminator, which fits.
        char buffer[16];
        if (line.format & VKTLogFormatDate) {
            const size_t length = std::strftime(buffer, sizeof buffer, "%y-%m-%d", &local);
            text += QLatin1StringView(buffer, qsizetype(length));
            text += u' ';
        }
        if (line.format & VKTLogFormatTime) {
            const size_t length = std::strftime(buffer, sizeof buffer, "%H:%M:%S", &local);
            text += QLatin1StringView(buffer, qsizetype(length));
            const auto milliseconds
                = std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count();
            text += u',';
            text += QStringLiteral("%1").arg(milliseconds, 3, 10, QLatin1Char('0'));
        }
    }
    const QString symbol = symbolForLogLevel(line.level);
    text += symbol;
    text += u' ';
    if (line.format & VKTLogFormatThread) {
        text += u'~';
        text += QString::number(line.threadNumber);
        text += u' ';
    }
    if (line.format & VKTLogFormatSourceFile) {
        text += u'[';
        text += line.sourceName;
        text += u':';
        text += QString::number(line.lineNumber);
        text += QStringLiteral("] ");
    }
    if (line.format & VKTLogFormatFunction) {
        text += QString::fromUtf8(line.function);
        text += u' ';
    }
    // Replacing an empty text would insert "~" between all characters, so an empty home path
    // leaves the message alone. With the home /home/u, "/home/u/a.txt" is logged as "~/a.txt".
    if (m_homePath.isEmpty())
        text += line.message;
    else
        text += QString(line.message).replace(m_homePath, QStringLiteral("~"));
    text += u'\n';
    QByteArray bytes = VKTAdditions::vkt_safeUTF8String(text);
    // The text holds at least the line end, so no bytes can only mean that the conversion failed.
    if (bytes.isEmpty())
        bytes = QByteArrayLiteral("((Failed to convert log output to UTF-8 string))");
    return bytes;
}

void VKTLogger::writeLine(const Line &line)
{
    // Composed before the lock is taken, so threads wait for each other's writes but not for each
    // other's formatting.
    const QByteArray bytes = composeLine(line);
    if (loggerWritingOnThisThread) {
        // Logged from inside a write that holds the lock.
        writeBytes(bytes);
        return;
    }
    QMutexLocker locker(&m_writeMutex);
    // Set after the lock is taken and cleared before it is released, so the flag is true just
    // while this thread holds the lock.
    loggerWritingOnThisThread = true;
    writeBytes(bytes);
    loggerWritingOnThisThread = false;
}

// Callers hold the write lock, except during construction. A write may take part of the bytes, so
// the loop goes on with the rest until nothing is left.
void VKTLogger::writeBytes(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_descriptor, data, size_t(left));
        if (written > 0) {
            data += written;
            left -= written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        const int writeError = errno;
        // This test ends the recursion: once the console is the target, a further failure gives up
        // instead of logging again.
        if (m_descriptor == m_options.consoleDescriptor)
            return; // nowhere else to go
        // The log file failed: the console from now on, with one line that says why. The line
        // is logged from inside this write and so is written at once.
        m_descriptor = m_options.consoleDescriptor;
        logWithLevel(VKTLogLevelWarning, __FILE__, Q_FUNC_INFO, __LINE__,
                     QStringLiteral("Unable to write to the log file (%1); logging to standard "
                                    "error")
                         .arg(QString::fromLocal8Bit(std::strerror(writeError))));
        // Just the bytes not yet written go to the console. If 60 bytes of a 100-byte line reached
        // the file, the console shows the warning and then the last 40.
        writeBytes(QByteArray(data, left));
        return;
    }
}

// Waits for a line in progress by taking the write lock. A thread that is itself writing already
// holds that lock and reads directly.
std::optional<QString> VKTLogger::contentsOfCurrentLogFile()
{
    if (loggerWritingOnThisThread)
        return readLogFile(m_options.logFilePath);
    // Never half a line.
    QMutexLocker locker(&m_writeMutex);
    return readLogFile(m_options.logFilePath);
}

std::optional<QString> VKTLogger::contentsOfPreviousLogFile(const QString &path)
{
    return readLogFile(
        path.isEmpty()
            ? VKTResourceManager::sharedResourceManager().previousLogFileURL().toLocalFile()
            : path);
}

int VKTLogger::currentThreadNumber()
{
    if (Platform::isMainThread())
        return 1;
    // 0 stands for "no number yet". A thread gets its number with its first logged line and keeps
    // it, and numbers of ended threads are not given out again.
    thread_local int number = 0;
    if (number == 0)
        number = nextLoggerThreadNumber().fetch_add(1);
    return number;
}

// "src/Shell/VKTLogger.cpp" gives "VKTLogger.cpp", a path without a slash is returned whole, and
// null gives an empty name. The filter is matched against this short name, so a pattern cannot
// select by folder.
QString VKTLogger::sourceNameFor(const char *file)
{
    const QString path = QString::fromUtf8(file ? file : "");
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

namespace {

// Symbol and title of one level as null-terminated UTF-16, the form fromUtf16 expects. The level
// is the index into the table below, so its rows have to follow the numbering of the levels.
struct LoggerLevelName
{
    const char16_t *symbol;
    const char16_t *title;
};

// By level, Verbose to Event.
constexpr LoggerLevelName loggerLevelNames[] = {
    { u"💭", u"Verbose" }, { u"🐞", u"Debug" }, { u"ℹ️", u"Info" }, { u"⚠️", u"Warning" },
    { u"❌", u"Error" },   { u"😱", u"Fatal" }, { u"🚦", u"Event" },
};

} // namespace

QString VKTLogger::symbolForLogLevel(unsigned level)
{
    // A level above Event has no row in the table and gets an empty text instead of a read past
    // its end.
    return level <= VKTLogLevelEvent ? QString::fromUtf16(loggerLevelNames[level].symbol)
                                     : QString();
}

QString VKTLogger::titleForLogLevel(unsigned level)
{
    return level <= VKTLogLevelEvent ? QString::fromUtf16(loggerLevelNames[level].title)
                                     : QString();
}

// Looks at the first letter alone, and just in upper case: "Warning" and "W" give Warning,
// "warning" gives Info. An empty or unknown title gives Info as well.
unsigned VKTLogger::logLevelForTitle(const QString &title)
{
    if (title.isEmpty())
        return VKTLogLevelInfo;
    switch (title.at(0).unicode()) {
    case u'V':
        return VKTLogLevelVerbose;
    case u'D':
        return VKTLogLevelDebug;
    case u'I':
        return VKTLogLevelInfo;
    case u'W':
        return VKTLogLevelWarning;
    case u'E':
        return VKTLogLevelError;
    case u'F':
        return VKTLogLevelFatal;
    default:
        return VKTLogLevelInfo;
    }
}

// Meant for a single format bit. For a combination the first match in this order decides, so Time
// together with Thread gives "Time", and 0 gives "Unsupported".
QString VKTLogger::titleForLogFormat(unsigned format)
{
    if (format & VKTLogFormatDate)
        return QStringLiteral("Date");
    if (format & VKTLogFormatTime)
        return QStringLiteral("Time");
    if (format & VKTLogFormatThread)
        return QStringLiteral("Thread");
    if (format & VKTLogFormatSourceFile)
        return QStringLiteral("Sourcefile & Linenumber");
    if (format & VKTLogFormatFunction)
        return QStringLiteral("Function");
    return QStringLiteral("Unsupported");
}

unsigned VKTLogger::logFormatForTitle(const QString &title)
{
    if (title.startsWith(u'D'))
        return VKTLogFormatDate;
    // "Time" and "Thread" share their first letter, so two letters are compared here.
    if (title.startsWith(QStringLiteral("Ti")))
        return VKTLogFormatTime;
    if (title.startsWith(QStringLiteral("Th")))
        return VKTLogFormatThread;
    if (title.startsWith(u'S'))
        return VKTLogFormatSourceFile;
    if (title.startsWith(u'F'))
        return VKTLogFormatFunction;
    return VKTLogFormatNotChosen;
}

// The log file gets every part; the console goes without date and function to keep its lines
// shorter.
unsigned VKTLogger::defaultLogFormatForOutputTarget(unsigned target)
{
    if (target == VKTLogOutputTargetLogFile || isRunningTests())
        return VKTLogFormatAll;
    return VKTLogFormatTime | VKTLogFormatThread | VKTLogFormatSourceFile;
}

bool VKTLogger::isRunningTests()
{
    return false;
}

unsigned VKTLogger::defaultLogLevel()
{
    return defaultLogLevelForEnvironment(loggerEnvironment("VKT_LOG_LEVEL"));
}

unsigned VKTLogger::defaultLogLevelForEnvironment(const std::optional<QString> &value)
{
    // Put in upper case first, since logLevelForTitle knows just capitals: "debug" gives Debug. A
    // set but unknown value gives Info, not the default for an unset one.
    if (value)
        return logLevelForTitle(value->toUpper());
    return isRunningTests() ? VKTLogLevelVerbose : VKTLogLevelInfo;
}

unsigned VKTLogger::defaultOutput()
{
    return defaultOutputForEnvironment(loggerEnvironment("VKT_LOG_TO_CONSOLE"));
}

// "1" and "yes" choose the console; "0", "no" and an unset variable leave the log file.
unsigned VKTLogger::defaultOutputForEnvironment(const std::optional<QString> &value)
{
    if ((value && environmentReadsAsTrue(*value)) || isRunningTests())
        return VKTLogOutputTargetConsole;
    return VKTLogOutputTargetLogFile;
}

// An empty function removes the handler. An event already being delivered works on its own copy,
// so the old handler may still be running when this returns.
void VKTLogger::setUsageEventHandler(
    std::function<void(const QString &, const QVariantMap &)> handler)
{
    QMutexLocker locker(&m_eventMutex);
    m_usageEventHandler = std::move(handler);
}

// A second call does nothing; otherwise the logger's own sink would be remembered as the previous
// one and the real one lost.
void VKTLogger::installAsDiagnosticsSink()
{
    if (m_sink)
        return;
    m_sink = std::make_unique<Sink>(*this);
    m_previousSink = Platform::setDiagnosticsSink(m_sink.get());
}

void VKTLogger::uninstallAsDiagnosticsSink()
{
    if (!m_sink)
        return;
    // The previous sink goes back before this one is destroyed, so the platform is not left
    // pointing at a deleted object. Sinks installed on top of this one should be removed first,
    // because the restore replaces whichever is current.
    Platform::setDiagnosticsSink(m_previousSink);
    m_sink.reset();
    m_previousSink = nullptr;
}
