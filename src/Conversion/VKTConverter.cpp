/*
 * Runs the converter program as a child process, one request at a time, and reads its replies. A
 * request opens a temporary folder, prepares a child whose environment and working directory point
 * there, launches it, waits, and removes the folder; beginRequest() must therefore come before
 * prepareChild(). Output is decoded piece by piece and can be cut into lines for the marker,
 * number and path parsers. The state lock guards the child pointer and the result fields, while a
 * separate link object carries a cancel from the progress monitor to the run.
 */
#include "Conversion/VKTConverter.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/ConversionLogging.h"
#include "Conversion/VKTFontCacheTaskHolding.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Process/ChildProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The characters of a URL path that stay as they are besides the unreserved ones.
constexpr char converterURLPathPunctuation[] = "!$&'()*+,/:;=@";

QString converterXmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The fonts.conf that keeps the converter's font cache in \a cacheFolder and reads the
// system's configuration.
QByteArray converterFontConfiguration(const QString &cacheFolder)
{
    // The folder is escaped because it becomes XML text: an ampersand in its name would otherwise
    // break the file. With ignore_missing, a system without /etc/fonts/fonts.conf is accepted.
    return (u"<?xml version=\"1.0\"?>\n"
            "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<fontconfig>\n"
            "  <cachedir>"_s
            + converterXmlEscaped(cacheFolder + u"/fontconfig"_s)
            + u"</cachedir>\n"
              "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
              "</fontconfig>\n"_s)
        .toUtf8();
}

// Writes \a data to \a path unless it holds it already.
void writeConverterFileIfChanged(const QString &path, const QByteArray &data)
{
    QFile current(path);
    // The sizes are compared first, so a file of another length is not read at all.
    if (current.open(QIODevice::ReadOnly) && current.size() == data.size()
        && current.readAll() == data)
        return;
    current.close();
    // QSaveFile replaces the old file only on commit, so a reader never meets a half-written
    // configuration. A failure is logged and the run goes on.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Could not write the converter's font configuration %1: %2"_s.arg(
                   path, file.errorString());
    }
}

} // namespace

// Shared by the converter and the monitor's observer, which may outlive the observation. The mutex
// guards both fields: bridge is null once observation has stopped, and cancelled remembers a
// cancel that came before the child could be reached.
struct VKTConverter::CancellationLink
{
    std::mutex mutex;
    VKTConverter *bridge = nullptr;
    bool cancelled = false;
};

VKTConverter::VKTConverter() = default;

VKTConverter::~VKTConverter()
{
    // Observation ends first, so no cancel can reach the object while the rest of it is torn down.
    stopObservationOfProgressMonitor();
    endRequest();
}

QString VKTConverter::converterPath()
{
    // The environment variable wins when set and not empty; otherwise the program is expected
    // beside the application's own executable.
    const QByteArray fromEnvironment = qgetenv(VKTConverterPathEnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"VKTConverter"_s);
}

QString VKTConverter::fontCacheFolderPath()
{
    return VKTResourceManager::sharedResourceManager().fontCacheURL().toLocalFile();
}

QString VKTConverter::logFolderPath()
{
    return QDir(VKTResourceManager::sharedResourceManager().applicationSupportURL().toLocalFile())
        .filePath(u"Logs"_s);
}

quint64 VKTConverter::documentState() const
{
    // Returns a copy taken under the lock, since a cancel may change these fields from another
    // thread; the getters below do the same.
    QMutexLocker locker(&m_stateLock);
    return m_documentState;
}

quint64 VKTConverter::errorCode() const
{
    QMutexLocker locker(&m_stateLock);
    return m_errorCode;
}

QVariantMap VKTConverter::errorUserInfo() const
{
    QMutexLocker locker(&m_stateLock);
    return m_errorUserInfo;
}

QStringList VKTConverter::warnings() const
{
    QMutexLocker locker(&m_stateLock);
    return m_warnings;
}

// --- Request folder ---

bool VKTConverter::beginRequest(Platform::Error *error)
{
    // Closes an earlier request first, so a converter owns at most one folder. If making the new
    // one fails, m_requestFolder stays empty.
    endRequest();
    const std::optional<QString> folder
        = Platform::FileSystem::makeTemporaryDirectory(u"VKTConverter"_s, error);
    if (!folder) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Could not make a folder for the converter's request"_s;
        return false;
    }
    m_requestFolder = *folder;
    return true;
}

void VKTConverter::endRequest()
{
    // With no open request this does nothing, so calling it twice, or again from the destructor,
    // is harmless.
    if (m_requestFolder.isEmpty())
        return;
    QDir(m_requestFolder).removeRecursively();
    m_requestFolder.clear();
}

bool VKTConverter::acceptsResultFile(const QString &path) const
{
    const auto refuse = [&](const QString &why) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Converter result refused (%1): %2"_s.arg(why, path);
        return false;
    };
    if (m_requestFolder.isEmpty() || path.isEmpty())
        return refuse(u"no request folder"_s);
    // A relative path is taken from the request folder; an absolute one stays as it is and has to
    // pass the test for the folder below.
    const QString absolute = QDir(m_requestFolder).absoluteFilePath(path);
    const QFileInfo info(absolute);
    // Links are refused before the file test, because isFile() follows a link and would answer for
    // its target.
    if (info.isSymLink())
        return refuse(u"a link"_s);
    if (!info.isFile())
        return refuse(u"no regular file"_s);
    // Both paths are canonical, so ".." and linked parent folders are resolved before they are
    // compared. The added slash keeps a sibling out: "/tmp/req12/a" does not start with
    // "/tmp/req1/".
    const QString folder = QFileInfo(m_requestFolder).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    if (folder.isEmpty() || canonical.isEmpty() || !canonical.startsWith(folder + u'/'))
        return refuse(u"outside the request folder"_s);
    return true;
}

// --- Argument forms ---

QString VKTConverter::encodedTargetPath(const QString &path)
{
    // The apostrophe is in the list of characters left alone, so it is replaced separately; the
    // callers put the result between single quotes, which it would end early. "/tmp/it's a.csv"
    // becomes "/tmp/it%27s%20a.csv".
    return QString::fromLatin1(QUrl::toPercentEncoding(path, converterURLPathPunctuation))
        .replace(u'\'', u"%27"_s);
}

QStringList VKTConverter::importArguments(const QString &inputPath, const QString &requestFolder,
                                          const QString &logFolder, const QString &mode,
                                          QChar separator, const QString &encodingArgument,
                                          bool withPassword, const QString &originalFileName,
                                          const QString &applicationVersion)
{
    QStringList arguments { inputPath, requestFolder, u"logpath='%1'"_s.arg(logFolder) };
    if (!mode.isEmpty()) {
        // Only a comma or a semicolon is attached to the mode; with any other separator the mode
        // goes out bare.
        if (separator == u',')
            arguments << mode + u"=,"_s;
        else if (separator == u';')
            arguments << mode + u"=;"_s;
        else
            arguments << mode;
    }
    if (!encodingArgument.isEmpty())
        arguments << encodingArgument;
    // Only a dash goes into the argument list; this function never receives the password itself.
    if (withPassword)
        arguments << u"password=-"_s;
    arguments << u"originalFile='%1'"_s.arg(originalFileName) << u"application='MacOS'"_s
              << u"applicationVersion='%1'"_s.arg(applicationVersion);
    return arguments;
}

QStringList VKTConverter::spreadsheetArguments(const QString &workbookPath,
                                               const QString &requestFolder, quint64 format,
                                               const QString &targetPath, QChar delimiter)
{
    QStringList arguments { workbookPath, requestFolder };
    const QString target = encodedTargetPath(targetPath);
    // An unknown format adds no write argument, which leaves just the workbook and the request
    // folder.
    switch (format) {
    case 0:
        arguments << u"writeExcelXML='%1'"_s.arg(target);
        break;
    case 1:
        arguments << u"writeCSV='%1'"_s.arg(target) << u"delimiter="_s + delimiter;
        break;
    case 2:
        arguments << u"writeOpenOffice='%1'"_s.arg(target);
        break;
    default:
        break;
    }
    return arguments;
}

QStringList VKTConverter::reportArguments(const QString &reportPath, const QString &requestFolder,
                                          quint64 format, const QString &targetPath)
{
    // The format number is the index into this table, so the order of the entries must not change.
    // Format 2 with the target "/tmp/a b.pdf" gives exportPDF='/tmp/a%20b.pdf'; from 5 upwards no
    // export argument is added.
    static const char *const keys[]
        = { "exportDOC", "exportDOCX", "exportPDF", "exportOpenOffice", "exportHTML" };
    QStringList arguments { reportPath, requestFolder };
    if (format < std::size(keys)) {
        arguments << u"%1='%2'"_s.arg(QLatin1StringView(keys[format]),
                                      encodedTargetPath(targetPath));
    }
    return arguments;
}

QStringList VKTConverter::htmlToDocxArguments(const QString &htmlPath, const QString &requestFolder,
                                              const QString &targetPath)
{
    return { htmlPath, requestFolder, u"convertHTMLTo='%1'"_s.arg(targetPath) };
}

// --- Replies ---

qsizetype VKTConverter::markerPosition(const QString &line, const QString &marker)
{
    return line.indexOf(marker);
}

std::optional<QString> VKTConverter::markerValue(const QString &line, const QString &marker)
{
    // The marker may stand anywhere in the line, and everything after its first occurrence is the
    // value. A marker at the very end gives an empty string, which differs from the missing value
    // returned when there is no marker.
    const qsizetype position = line.indexOf(marker);
    if (position < 0)
        return std::nullopt;
    return line.mid(position + marker.size());
}

qint64 VKTConverter::numberValue(const QString &text)
{
    // Reads a leading number and ignores what follows it: " -12ab" gives -12, while "ab" or a lone
    // sign gives 0.
    qsizetype index = 0;
    while (index < text.size() && text.at(index).isSpace())
        ++index;
    const qsizetype start = index;
    if (index < text.size() && (text.at(index) == u'+' || text.at(index) == u'-'))
        ++index;
    const qsizetype digits = index;
    while (index < text.size() && text.at(index) >= u'0' && text.at(index) <= u'9')
        ++index;
    if (index == digits)
        return 0;
    bool ok = false;
    // The slice holds nothing but an optional sign and digits, so a failed conversion can only
    // mean that the number is out of range.
    const qint64 value = QStringView(text).mid(start, index - start).toLongLong(&ok);
    if (ok)
        return value;
    // Beyond 64 bits: the nearest end, as a scanner does.
    return text.at(start) == u'-' ? std::numeric_limits<qint64>::min()
                                  : std::numeric_limits<qint64>::max();
}

std::optional<QString> VKTConverter::decodedPath(const QString &value)
{
    const QByteArray bytes = value.trimmed().toUtf8();
    // fromPercentEncoding() does not report broken escapes, so each percent sign is checked for
    // two hex digits beforehand. "/tmp/a%20b" passes and becomes "/tmp/a b"; "a%2" and "%zz" are
    // refused.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '%')
            continue;
        if (i + 2 >= bytes.size() || !isxdigit(uchar(bytes.at(i + 1)))
            || !isxdigit(uchar(bytes.at(i + 2))))
            return std::nullopt;
    }
    const QByteArray decoded = QByteArray::fromPercentEncoding(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString path = utf8.decode(decoded);
    // Bytes that are not UTF-8, such as %FF, are refused. So is a NUL from %00, at which system
    // calls taking C strings would cut the path short.
    if (utf8.hasError() || path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    return path;
}

// --- The run ---

QStringList VKTConverter::childEnvironment() const
{
    const QString cacheFolder = fontCacheFolderPath();
    // A missing cache folder does not stop the run; it is only logged, and the variables below
    // name the folder all the same.
    if (!QDir().mkpath(cacheFolder)) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Could not create font cache directory, reason: %1"_s.arg(
                   u"the folder %1 cannot be made"_s.arg(cacheFolder));
    } else {
        writeConverterFileIfChanged(QDir(cacheFolder).filePath(u"fonts.conf"_s),
                                    converterFontConfiguration(cacheFolder));
    }
    QString path = qEnvironmentVariable("PATH");
    if (path.isEmpty())
        path = u"/usr/local/bin:/usr/bin:/bin"_s;
    // TMPDIR is the folder of the open request, or the system's temporary folder when there is
    // none, so the list has to be built after m_requestFolder is set.
    QStringList environment {
        u"XDG_CACHE_HOME="_s + cacheFolder,
        u"FONTCONFIG_FILE="_s + QDir(cacheFolder).filePath(u"fonts.conf"_s),
        u"HOME="_s + QDir::homePath(),
        u"PATH="_s + path,
        u"LANG=C.UTF-8"_s,
        u"TMPDIR="_s + (m_requestFolder.isEmpty() ? QDir::tempPath() : m_requestFolder),
        u"VKT_OFFICE_IDLE_SECONDS="_s + QString::number(warmOfficeIdleSeconds()),
    };
    if (Platform::UserDefaults::standardUserDefaults().boolForKey(VKTMonoLoggingDefaultsKey))
        environment << u"MONO_LOG_LEVEL=debug"_s;
    return environment;
}

qint64 VKTConverter::timeLimitMilliseconds() const
{
    const qint64 seconds = Platform::UserDefaults::standardUserDefaults().integerForKey(
        VKTConverterTimeLimitDefaultsKey);
    // Zero, a negative number or anything else that reads as such selects the default limit.
    if (seconds <= 0)
        return m_defaultTimeLimitMilliseconds;
    // A setting of 90 gives 90000. One too large to multiply by 1000 without overflow gives 0,
    // which showVersion() treats as no limit to compare with.
    return seconds > std::numeric_limits<qint64>::max() / 1000 ? 0 : seconds * 1000;
}

void VKTConverter::prepareChild(std::optional<qint64> timeLimit)
{
    // The child is set up completely in a local variable and stored in m_child only at the end,
    // under the lock, so a cancel from another thread never finds it half configured.
    auto child = std::make_unique<Platform::ChildProcess>();
    child->setExecutablePath(converterPath());
    child->setEnvironment(childEnvironment());
    if (!m_requestFolder.isEmpty())
        child->setCurrentDirectoryPath(m_requestFolder);
    child->setStartsProcessGroup(true);
    // A limit passed by the caller replaces the user's setting, even when it is 0.
    m_preparedTimeLimitMilliseconds = timeLimit ? *timeLimit : timeLimitMilliseconds();
    child->setTimeLimit(m_preparedTimeLimitMilliseconds);
    // Output arrives in arbitrary pieces, and the decoder keeps an incomplete UTF-8 sequence for
    // the next one. If the two bytes of an accented letter are split, the first call yields no
    // text and the second yields the letter.
    child->setStandardOutputDataHandler([this](const QByteArray &data) {
        const QString text = m_outputDecoder->decode(data);
        if (!text.isEmpty())
            processOutput(text);
    });
    // Error output is handed on line by line with a newline added; a line that decodes to nothing
    // is not passed on.
    child->setStandardErrorLineHandler([this](const QByteArray &line) {
        QString text = m_errorDecoder->decode(line);
        if (!text.isEmpty())
            processErrorOutput(text + u'\n');
    });
    QMutexLocker locker(&m_stateLock);
    m_child = std::move(child);
    // New decoders and empty buffers keep bytes, partial lines and the timeout flag of an earlier
    // run out of this one.
    m_outputDecoder = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    m_errorDecoder = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    m_completeOutput.clear();
    m_completeErrorOutput.clear();
    m_rest.clear();
    m_droppingLongLine = false;
    m_timedOut = false;
}

bool VKTConverter::launchAndWait(const QStringList &arguments,
                                 const std::optional<QByteArray> &standardInput,
                                 Platform::Error *error)
{
    // The lock is held only to read the pointer. Keeping it during the wait would block
    // terminateChild() and cancelRun(), which need it to stop the child. In return, m_child must
    // not be reset or replaced until this returns.
    Platform::ChildProcess *child = nullptr;
    {
        QMutexLocker locker(&m_stateLock);
        child = m_child.get();
    }
    // A caller that has not prepared a child gets one with the limit from the settings.
    if (!child) {
        prepareChild();
        QMutexLocker locker(&m_stateLock);
        child = m_child.get();
    }
    child->setArguments(arguments);
    if (standardInput)
        child->setStandardInput(*standardInput);
    if (!child->launch(error))
        return false;
    if (m_cancellationLink) {
        // A cancel of this run that came before the child could be reached (while it was
        // prepared or started) ends it now; a later one reaches it itself.
        std::lock_guard locker(m_cancellationLink->mutex);
        if (m_cancellationLink->cancelled)
            child->terminate();
    }
    child->waitUntilExit();
    // A timeout is recorded as a failed conversion, yet the result is still true: false means only
    // that the launch failed. Callers have to ask runTimedOut() as well.
    if (child->timedOut()) {
        QMutexLocker locker(&m_stateLock);
        m_timedOut = true;
        m_documentState = DocumentStateFailed;
        m_errorCode = ErrorCodeConversionFailed;
        m_errorUserInfo.insert(
            Platform::LocalizedDescriptionKey,
            VKTLocalization::VKTLocalizedString("Could not convert document.",
                                                u"Could not convert document."_s));
    }
    return true;
}

void VKTConverter::terminateChild()
{
    QMutexLocker locker(&m_stateLock);
    if (m_child)
        m_child->terminate();
}

void VKTConverter::processOutput(const QString &text)
{
    TAVREL_LOG(lcConversion, Info).noquote() << text;
}

void VKTConverter::processErrorOutput(const QString &) { }

void VKTConverter::clearRest()
{
    QMutexLocker locker(&m_stateLock);
    // Forgets the unfinished line and any long line being skipped, so the next text starts a new
    // line.
    m_rest.clear();
    m_droppingLongLine = false;
}

QStringList VKTConverter::completeLines(const QString &text)
{
    // Returns only finished lines and keeps the tail in m_rest for the next call. "ab\ncd" gives
    // "ab", and a following "ef\r\n" gives "cdef".
    QStringList lines;
    QMutexLocker locker(&m_stateLock);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            break;
        QString line = m_rest + QStringView(text).mid(start, end - start);
        m_rest.clear();
        start = end + 1;
        // While a long line is being dropped, this newline is its end: the remainder is discarded
        // and the line after it is kept again. The size counts UTF-16 units of the decoded text
        // and includes a trailing carriage return.
        if (m_droppingLongLine || line.size() > MaximumLineBytes) {
            m_droppingLongLine = false;
            continue;
        }
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines << line;
    }
    // The text ended inside the dropped line, so nothing of it is stored.
    if (m_droppingLongLine)
        return lines;
    m_rest += QStringView(text).mid(start);
    // Capping the tail bounds memory when the program sends no newline. The flag makes later calls
    // skip up to the next one instead of taking the remainder for a line of its own.
    if (m_rest.size() > MaximumLineBytes) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"A converter reply longer than %1 bytes was dropped"_s.arg(MaximumLineBytes);
        m_rest.clear();
        m_droppingLongLine = true;
    }
    return lines;
}

// --- Version request and font cache ---

void VKTConverter::showVersion()
{
    Platform::Error error;
    if (!beginRequest(&error)) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Exception occurred: %1"_s.arg(error.localizedDescription());
        return;
    }
    const qint64 limit = timeLimitMilliseconds();
    // The shorter limit applies, and the fixed one applies alone when the setting yields 0, so
    // this request always has a limit.
    prepareChild(limit > 0 ? std::min(limit, m_versionRequestTimeLimitMilliseconds)
                           : m_versionRequestTimeLimitMilliseconds);
    if (!launchAndWait({ u"-showVersion"_s }, std::nullopt, &error)) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Exception occurred: %1"_s.arg(error.localizedDescription());
    } else if (runTimedOut()) {
        TAVREL_LOG(lcConversion, Warning).noquote() << u"Exception occurred: %1"_s.arg(
            m_errorUserInfo.value(Platform::LocalizedDescriptionKey).toString());
    }
    {
        // The child is released under the lock, so a concurrent terminateChild() sees either a
        // live child or none.
        QMutexLocker locker(&m_stateLock);
        m_child.reset();
    }
    endRequest();
}

qint64 VKTConverter::warmOfficeIdleSeconds()
{
    const Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    // Checks for a stored value first, so that a deliberate 0 is kept and only an unset key gives
    // the default. A negative setting, such as -5, becomes 0.
    if (!defaults.objectForKey(VKTConverterOfficeIdleTimeDefaultsKey).isValid())
        return DefaultWarmOfficeIdleSeconds;
    return std::max<qint64>(0, defaults.integerForKey(VKTConverterOfficeIdleTimeDefaultsKey));
}

void VKTConverter::endWarmOffice()
{
    // The program keeps its warm office's state in the cache folder it is given
    // (docs/converter.md): no state, no office to end.
    if (!QFileInfo::exists(
            QDir(fontCacheFolderPath()).filePath(u"VKTConverter/warm-office/state"_s)))
        return;
    Platform::Error error;
    if (!beginRequest(&error)) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Exception occurred: %1"_s.arg(error.localizedDescription());
        return;
    }
    // Uses a fixed limit; the user's conversion limit plays no part here.
    prepareChild(EndWarmOfficeTimeLimitSeconds * 1000);
    if (!launchAndWait({ u"-endWarmOffice"_s }, std::nullopt, &error))
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Exception occurred: %1"_s.arg(error.localizedDescription());
    {
        QMutexLocker locker(&m_stateLock);
        m_child.reset();
    }
    endRequest();
}

void VKTConverter::checkFontCache()
{
    VKTFontCacheTaskHolding *holder = VKTFontCacheTaskHolding::installed();
    // A task that is already held, running or finished, prevents a second build.
    if (!holder || holder->fontCacheTask())
        return;
    Platform::Error error;
    // The build gets a folder of its own and does not go through beginRequest(), which would
    // delete the folder of a request still open.
    const std::optional<QString> folder
        = Platform::FileSystem::makeTemporaryDirectory(u"VKTConverter"_s, &error);
    if (!folder) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Exception occurred: %1"_s.arg(error.localizedDescription());
        return;
    }
    // childEnvironment() takes TMPDIR from m_requestFolder, so the member is swapped just for that
    // call and put back before anything else can use it.
    const QString previous = m_requestFolder;
    m_requestFolder = *folder; // TMPDIR of the build
    const QStringList environment = childEnvironment();
    m_requestFolder = previous;
    std::shared_ptr<VKTFontCacheTask> task
        = VKTFontCacheTask::launch(converterPath(), { u"-buildfontcache"_s }, environment, *folder,
                                   timeLimitMilliseconds(), &error);
    if (!task) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Exception occurred: %1"_s.arg(error.localizedDescription());
        return;
    }
    holder->setFontCacheTask(std::move(task));
}

std::optional<QString> VKTConverter::waitForFontCache()
{
    checkFontCache();
    VKTFontCacheTaskHolding *holder = VKTFontCacheTaskHolding::installed();
    if (!holder)
        return std::nullopt;
    const std::shared_ptr<VKTFontCacheTask> task = holder->fontCacheTask();
    if (task && task->isRunning()) {
        // The result tells the caller whether there was a wait: a string, empty without a monitor,
        // means yes and holds the task name to restore; no value means nothing was waited for.
        QString previous;
        if (m_monitor) {
            previous = m_monitor->taskName();
            m_monitor->setTaskName(VKTLocalization::VKTLocalizedString(
                "initial (re)building caches, this may take some time",
                u"initial (re)building caches, this may take "
                "some time"_s));
        }
        task->waitUntilExit();
        return previous;
    }
    // A finished task is let go here, so the next checkFontCache() can start a new build.
    holder->setFontCacheTask(nullptr);
    return std::nullopt;
}

// --- Cancellation link ---

void VKTConverter::startObservationOfProgressMonitor()
{
    // Ends an earlier observation first, so there is at most one at a time.
    stopObservationOfProgressMonitor();
    VKTProgressMonitor *monitor = m_monitor;
    if (!monitor)
        return;
    // Kept apart from m_monitor, so the observer is later removed from the monitor it was added
    // to, even if m_monitor has changed by then.
    m_observedMonitor = monitor;
    m_cancellationLink = std::make_shared<CancellationLink>();
    m_cancellationLink->bridge = this;
    // The monitor calls its observers outside its own lock, so a cancel may still be on its
    // way here after removeObserver() has returned: the link stops it.
    m_monitorObservation = monitor->addObserver(
        [link = m_cancellationLink, monitor](VKTProgressMonitor::Property p) {
            if (p != VKTProgressMonitor::Property::Cancelled || !monitor->isCancelled())
                return;
            // The mutex stays locked through cancelRun(), so stopObservationOfProgressMonitor()
            // cannot return while a cancel still uses the converter. The order is this mutex
            // first, then the state lock.
            std::lock_guard locker(link->mutex);
            if (!link->bridge)
                return;
            // Set before the run is cancelled: if no child is running yet, launchAndWait() finds
            // the flag after the launch and ends the child then.
            link->cancelled = true;
            link->bridge->cancelRun();
        });
}

void VKTConverter::stopObservationOfProgressMonitor()
{
    if (!m_observedMonitor)
        return;
    {
        // Waits for a cancel that is running now; never called under the state lock, which
        // the cancel takes.
        std::lock_guard locker(m_cancellationLink->mutex);
        // A cancel arriving after this finds no bridge and returns; the observer's own share keeps
        // the link alive for it.
        m_cancellationLink->bridge = nullptr;
    }
    m_cancellationLink.reset();
    m_observedMonitor->removeObserver(m_monitorObservation);
    m_observedMonitor = nullptr;
    m_monitorObservation = 0;
}

void VKTConverter::cancelRun()
{
    QMutexLocker locker(&m_stateLock);
    m_documentState = DocumentStateCancelled;
    if (m_unitsToFinish != 0 && m_monitor)
        m_monitor->endTask();
    m_errorCode = ErrorCodeConversionFailed;
    // The number is filled in after the lookup, so a translation has to keep the %llu placeholder
    // for the code to appear.
    m_errorUserInfo.insert(
        Platform::LocalizedDescriptionKey,
        VKTLocalization::VKTLocalizedString("Import cancelled by user. (Error code: %llu)",
                                            u"Import cancelled by user. (Error code: %llu)"_s)
            .replace(u"%llu"_s, QString::number(ErrorCodeConversionFailed)));
    if (m_child)
        m_child->terminate();
}
