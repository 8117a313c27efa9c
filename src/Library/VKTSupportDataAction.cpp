/*
 * Builds up to two zip archives for a feedback report: one with the library's store files and a
 * listing of its contents folder, one with settings, logs, crash logs and a text about the system.
 * performWithContext() prepares the folder, sets up the progress task and runs the two generate
 * methods in turn, stopping at the first that fails or is cancelled. Both methods reach the task
 * through m_task, which is set only while performWithContext() runs. The facts about the system
 * and the logs come from replaceable source functions, which resolvedSources() picks from the
 * action, the process-wide defaults or the built-in ones.
 */
#include "Library/VKTSupportDataAction.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTStoreFileCopy.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/DirectoryEnumerator.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/System/HostInfo.h"
#include "Shell/VKTLogger.h"
#include "Shell/VKTSystemInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QUuid>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
namespace FileSystem = Platform::FileSystem;
using Platform::Error;
using Platform::ZipArchive;

namespace {

// The strongest deflate level: smaller archives for more processor time.
constexpr int supportArchiveCompressionLevel = 9;

// Guards g_supportDefaultSources, which setDefaultSources() replaces and resolvedSources() reads,
// possibly on different threads.
QMutex g_supportSourcesMutex;
VKTSupportDataAction::Sources g_supportDefaultSources;

// Local path of a URL without trailing slashes; "/" itself stays. The callers rely on this:
// QFileInfo::fileName() is empty for a path that ends in "/", and the name of a store folder
// becomes the prefix of its archive entries.
QString supportPathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString supportVersionText()
{
    return u"Tavrel v%1"_s.arg(Platform::Bundle::mainBundle().shortVersionString());
}

// The platform's text form of a dictionary: "{\n    key = value;\n}", keys in order.
QString supportDictionaryDescription(const QVariantMap &map)
{
    QString text = u"{\n"_s;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Booleans are written as 1 or 0 instead of QVariant's "true" or "false". An invalid or
        // null value becomes (null), which the test below then puts in quotes because of its
        // parentheses.
        QString value = it.value().toString();
        if (it.value().typeId() == QMetaType::Bool)
            value = it.value().toBool() ? u"1"_s : u"0"_s;
        else if (!it.value().isValid() || it.value().isNull())
            value = u"(null)"_s;
        // Only a non-empty value of letters, digits, ".", "_" and "-" stays without quotes. An
        // empty string is therefore written as "", so that the line still shows a value.
        const bool plain
            = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) {
                  return c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-';
              });
        // Backslashes are escaped before quotes; the other way round, the backslashes added for
        // the quotes would be doubled. The value a"b\c becomes "a\"b\\c".
        if (!plain)
            value = u'"' + QString(value).replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s)
                + u'"';
        // Both values go into one arg() call, so a "%1" or "%2" inside a key or value is not taken
        // for a placeholder.
        text += u"    %1 = %2;\n"_s.arg(it.key(), value);
    }
    return text + u'}';
}

// Built-in system profile, used when neither the action nor the defaults supply one. Each entry
// holds a key, a readable label and the value. Sizes and speeds are decimal: 17,179,869,184 bytes
// of memory read "17.2 GB", and 2,400,000,000 Hz reads "2.40 GHz".
QList<VKTSupportDataAction::ProfileEntry> supportDefaultSystemProfile()
{
    const double gigabytes = double(Platform::HostInfo::memorySize()) / 1e9;
    return {
        { u"machine_model"_s, u"Model"_s, Platform::HostInfo::machineModel() },
        { u"os_version"_s, u"System Version"_s, QSysInfo::prettyProductName() },
        { u"kernel_version"_s, u"Kernel Version"_s,
          QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion() },
        { u"cpu_architecture"_s, u"Architecture"_s, QSysInfo::currentCpuArchitecture() },
        { u"number_processors"_s, u"Processors"_s,
          QString::number(Platform::HostInfo::processorCount()) },
        { u"current_processor_speed"_s, u"Processor Speed"_s,
          u"%1 GHz"_s.arg(double(Platform::HostInfo::processorFrequency()) / 1e9, 0, 'f', 2) },
        { u"physical_memory"_s, u"Memory"_s, u"%1 GB"_s.arg(gigabytes, 0, 'f', 1) },
        { u"host_name"_s, u"Computer Name"_s, QSysInfo::machineHostName() },
    };
}

QList<VKTSupportDataAction::Volume> supportDefaultVolumes()
{
    QList<VKTSupportDataAction::Volume> volumes;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady())
            continue;
        // A volume without a label is listed under its mount point, so the report never shows an
        // empty name for it.
        const QString name = storage.name().isEmpty() ? storage.rootPath() : storage.name();
        volumes.append({ name, storage.bytesAvailable(), storage.bytesTotal() });
    }
    return volumes;
}

// Adds the regular file at \a path as \a name; a missing file, a file of zero bytes, a link and
// a special file give no entry and no failure.
bool addSupportFileEntry(ZipArchive &zip, const QString &path, const QString &name, Error *error)
{
    // lstat() describes a link itself rather than its target, so a link fails the S_ISREG test and
    // the file it points to stays out of the archive.
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size == 0)
        return true;
    // The entry is dated with the time of packing, not with the file's modification time.
    return zip.addFile(path, name,
                       { supportArchiveCompressionLevel, QDateTime::currentDateTimeUtc() }, error);
}

} // namespace

// Only works out paths; the folder is created in performWithContext(). An empty temporary URL is
// replaced by a randomly named folder in the system's temporary folder. A null file name leaves
// that archive's URL empty, and its generate method then skips the work.
VKTSupportDataAction::VKTSupportDataAction(const QUrl &tempDirectory,
                                           const QString &projectsZipFileName,
                                           const QString &infoZipFileName)
    : m_tempDirectory(tempDirectory)
{
    if (m_tempDirectory.isEmpty()) {
        m_tempDirectory = QUrl::fromLocalFile(
            QDir(QDir::tempPath()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        // Makes performWithContext() limit the folder to the current user. A folder passed in by
        // the caller keeps its permissions.
        m_ownsTempDirectory = true;
    }
    const QString folder = supportPathOf(m_tempDirectory);
    if (!projectsZipFileName.isNull())
        m_projectsZipFile = QUrl::fromLocalFile(folder + u'/' + projectsZipFileName);
    if (!infoZipFileName.isNull())
        m_infoZipFile = QUrl::fromLocalFile(folder + u'/' + infoZipFileName);
}

VKTSupportDataAction::~VKTSupportDataAction() = default;

bool VKTSupportDataAction::requiresLibrary() const
{
    return false;
}

bool VKTSupportDataAction::requiresProject() const
{
    return false;
}

QString VKTSupportDataAction::className() const
{
    return u"VKTSupportDataAction"_s;
}

// Replaces the whole set of defaults. Members left empty fall through to the built-in sources, and
// an action that has already resolved its sources keeps its own copies.
void VKTSupportDataAction::setDefaultSources(Sources sources)
{
    QMutexLocker locker(&g_supportSourcesMutex);
    g_supportDefaultSources = std::move(sources);
}

// Chooses each source on its own: the action's function first, then the process-wide default, then
// a built-in one. Each member is therefore callable in the result, and generateInfoZipFile() calls
// them without checking.
VKTSupportDataAction::Sources VKTSupportDataAction::resolvedSources() const
{
    Sources sources = m_sources;
    {
        // The lock covers only the copying of the defaults. The sources run later without it, so a
        // slow one does not block setDefaultSources().
        QMutexLocker locker(&g_supportSourcesMutex);
        auto fill = [](auto &member, const auto &fallback) {
            if (!member)
                member = fallback;
        };
        fill(sources.crashLogs, g_supportDefaultSources.crashLogs);
        fill(sources.systemProfile, g_supportDefaultSources.systemProfile);
        fill(sources.volumes, g_supportDefaultSources.volumes);
        fill(sources.screens, g_supportDefaultSources.screens);
        fill(sources.userName, g_supportDefaultSources.userName);
        fill(sources.systemInformation, g_supportDefaultSources.systemInformation);
        fill(sources.currentLog, g_supportDefaultSources.currentLog);
        fill(sources.previousLog, g_supportDefaultSources.previousLog);
    }
    if (!sources.crashLogs)
        sources.crashLogs = [](const QDateTime &) { return QStringList(); };
    if (!sources.systemProfile)
        sources.systemProfile = supportDefaultSystemProfile;
    if (!sources.volumes)
        sources.volumes = supportDefaultVolumes;
    if (!sources.screens)
        sources.screens = [] { return std::optional<Screens>(); };
    if (!sources.userName)
        sources.userName = [] { return VKTUser::systemUserName(); };
    if (!sources.systemInformation)
        sources.systemInformation = [] {
            // The facts include the screens, which Qt Gui answers on the main thread only.
            QString text;
            auto describe = [&text] {
                VKTSystemInfo &info = VKTSystemInfo::sharedUnredactedSystemInfo();
                text = u"\n%1\n%2"_s.arg(supportDictionaryDescription(info.metricProperties()),
                                         supportDictionaryDescription(info.metricMeasurements()));
            };
            // On the main thread the function is called directly, as waiting there for the main
            // queue would block forever. Without a QGuiApplication there are no screens to ask
            // for, so any thread will do. Otherwise sync() waits for the result, which keeps the
            // captured reference to the local text valid.
            if (Platform::isMainThread()
                || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
                describe();
            else
                Platform::DispatchQueue::main().sync(describe);
            return text;
        };
    if (!sources.currentLog)
        sources.currentLog = [] { return VKTLogger::sharedInstance().contentsOfCurrentLogFile(); };
    if (!sources.previousLog)
        sources.previousLog = [] { return VKTLogger::contentsOfPreviousLogFile(); };
    return sources;
}

// Does nothing while no task is set, so the generate methods also work without a running
// performWithContext(); isCancelled() is then false.
void VKTSupportDataAction::advance(quint64 units)
{
    if (m_task)
        m_task->advance(units);
}

bool VKTSupportDataAction::isCancelled() const
{
    return m_task && m_task->isCancelled();
}

// Adds generated bytes as an entry. Empty data gives no entry and counts as success, as
// addSupportFileEntry() does for empty files.
bool VKTSupportDataAction::writeData(const QByteArray &data, const QString &path, ZipArchive &zip,
                                     int level, Error *error)
{
    if (data.isEmpty())
        return true;
    return zip.addData(data, path, { level, {} }, error);
}

// Runs the action and reports a complete run as unchanged(), whatever the two steps returned. A
// cancel noticed before the first archive gives cancelled(), while one noticed inside a step comes
// back as a failure with the user-cancelled error.
VKTActionResultPtr VKTSupportDataAction::performWithContext(VKTActionContext &context)
{
    Q_UNUSED(context);
    const QString folder = supportPathOf(m_tempDirectory);
    Error error;
    if (!FileSystem::ensureDirectory(folder, &error))
        return VKTActionResult::failureWithError(error);
    // A folder of our own in the shared temporary folder: the user's data is in it.
    if (m_ownsTempDirectory)
        ::chmod(QFile::encodeName(folder).constData(), 0700);

    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    if (monitor)
        monitor->setTaskName(VKTLocalization::VKTLocalizedString("Creating feedback report…",
                                                                 u"Creating feedback report…"_s));
    // The 13 units are 1 for the preparation, 5 for the projects archive and 7 for the info
    // archive. A step added to or removed from either method must change this total and the units
    // the method reports when it is skipped.
    VKTActionProgressTask task(monitor, 13);
    m_task = &task;
    // Clears m_task on every return path. It is declared after the local task and so destroyed
    // before it, which keeps m_task from pointing at a dead object.
    struct TaskReset
    {
        VKTActionProgressTask *&task;
        ~TaskReset() { task = nullptr; }
    } taskReset { m_task };
    task.advance(1);
    if (task.isCancelled())
        return VKTActionResult::cancelled();

    const VKTActionResultPtr projects = generateProjectsZipFile();
    if (projects->hasNotCompleted())
        return VKTActionResult::failureWithError(projects->isCancelled() ? Error::userCancelled()
                                                                         : projects->error());
    const VKTActionResultPtr info = generateInfoZipFile();
    if (info->hasNotCompleted())
        return VKTActionResult::failureWithError(info->isCancelled() ? Error::userCancelled()
                                                                     : info->error());
    return VKTActionResult::unchanged();
}

// Packs the version file, the stores of three library folders and a listing of the contents
// folder. The units are 1 for the version file, 3 for the folders and 1 for the listing with the
// closing of the archive: the same 5 that are reported when no archive is wanted.
VKTActionResultPtr VKTSupportDataAction::generateProjectsZipFile()
{
    if (m_projectsZipFile.isEmpty()) {
        advance(5);
        return VKTActionResult::unchanged();
    }
    VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl dataURL = resources.applicationDataURL();
    const QString dataPath = supportPathOf(dataURL);

    Error error;
    ZipArchive zip;
    if (!zip.create(supportPathOf(m_projectsZipFile), &error))
        return VKTActionResult::failureWithError(error);
    auto fail = [&](const Error &failure) { return VKTActionResult::failureWithError(failure); };

    // Only the library's own folders are packed: one that is a link, or is reached through one,
    // would pack files from elsewhere.
    const QString filesPath = QDir::cleanPath(supportPathOf(resources.applicationFilesURL()));
    // The root for the ownership check is the files folder if the data folder lies inside it,
    // otherwise the data folder itself. The added "/" keeps a sibling apart: /a/Files2 does not
    // count as inside /a/Files. cleanPath() removes ".." parts first, which would mislead a
    // comparison of plain text.
    const QString rootPath = QDir::cleanPath(dataPath).startsWith(filesPath + u'/')
        ? filesPath
        : QDir::cleanPath(dataPath);
    const auto ownFolder = [&rootPath](const QString &folder) {
        if (VKTDebug::vkt_isOwnFolder(folder, rootPath))
            return true;
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Skipping %1: it is a link or lies outside the library"_s.arg(folder);
        return false;
    };
    const QString versionPath = supportPathOf(resources.versionDataURLWithDataURL(dataURL));
    // A folder that fails the check is logged and left out, and the rest of the archive is still
    // built. Only an error while adding the file ends the method.
    if (ownFolder(QFileInfo(versionPath).absolutePath())
        && !addSupportFileEntry(zip, versionPath, QFileInfo(versionPath).fileName(), &error))
        return fail(error);
    advance(1);
    if (isCancelled())
        return VKTActionResult::cancelled();

    // Store files are archived from consistent copies made in a private folder.
    const auto copies = FileSystem::makeTemporaryDirectory(u"Tavrel-Support"_s, &error);
    if (!copies)
        return fail(error);
    // Deletes the private folder with any copies in it on every way out, including failure and
    // cancellation.
    struct CopiesRemoval
    {
        QString path;
        ~CopiesRemoval() { FileSystem::removeItem(path); }
    } copiesRemoval { *copies };

    const QStringList storeFolders
        = { supportPathOf(resources.libraryPersistentURLWithDataURL(dataURL)),
            supportPathOf(resources.libraryWorkingCopyURLWithDataURL(dataURL)),
            supportPathOf(resources.projectsURLWithDataURL(dataURL)) };
    // Counts across all three folders, so two stores with the same file name never share a copy
    // path; copyStoreFile() needs a destination that does not exist.
    int copyNumber = 0;
    for (const QString &storeFolder : storeFolders) {
        const QString prefix = QFileInfo(storeFolder).fileName();
        std::optional<QList<FileSystem::DirectoryEntry>> entries;
        if (ownFolder(storeFolder))
            entries = FileSystem::DirectoryEnumerator::entries(
                storeFolder, FileSystem::EnumerationOption::RefuseLinkedRoot,
                [](const QString &, const Error &) { return true; });
        // Side files of stores that were copied consistently. The copy already holds the committed
        // content, and an old -wal next to it would not match. The set affects later entries only,
        // so a store has to be listed before its side files.
        QSet<QString> leftOut;
        for (const FileSystem::DirectoryEntry &entry :
             entries.value_or(QList<FileSystem::DirectoryEntry>())) {
            if (entry.isSymbolicLink || entry.attributes.type != FileSystem::FileType::Regular
                || leftOut.contains(entry.path))
                continue;
            const QString name = prefix + u'/' + entry.relativePath;
            // Stores go through SQLite; everything else, including a store of zero bytes, goes
            // straight to addSupportFileEntry(), which gives no entry for an empty file.
            if (entry.path.endsWith(u".sqlite"_s) && entry.attributes.size > 0) {
                const QString copy = *copies + u"/"_s + QString::number(++copyNumber);
                Error copyError;
                if (VKTStoreFileCopy::copyStoreFile(entry.path, copy, &copyError)) {
                    for (const QString &suffix : VKTStoreFileCopy::storeSideFileSuffixes())
                        leftOut.insert(entry.path + suffix);
                    const bool added = addSupportFileEntry(zip, copy, name, &error);
                    // Removed before the next store is copied, so the private folder holds at most
                    // one finished copy at a time.
                    FileSystem::removeItem(copy);
                    if (!added)
                        return fail(error);
                    continue;
                }
                // A store a writer keeps locked is inconsistent on disk, and a descriptor of our
                // own would drop the process's locks on it when closed.
                if (VKTStoreFileCopy::isStoreInUseError(copyError))
                    return fail(copyError);
                TAVREL_LOG(lcLibrary, Info).noquote()
                    << u"Archiving the store file %1 byte for byte: %2"_s.arg(
                           entry.path, copyError.debugDescription());
            }
            // Also reached by a store that SQLite could not copy for a reason other than a lock.
            // Its side files are not in leftOut then, so a journal found beside it is packed as
            // well.
            if (!addSupportFileEntry(zip, entry.path, name, &error))
                return fail(error);
        }
        // Counted for a skipped folder too, which keeps the total at 13.
        advance(1);
        if (isCancelled())
            return VKTActionResult::cancelled();
    }

    const QString contentsPath = supportPathOf(resources.libraryContentsURLWithDataURL(dataURL));
    // The contents folder is only listed, its files are not packed. This heading makes the text
    // non-empty, so Contents.txt is written even if the folder is missing or skipped.
    QString listing = u"Tavrel Contents directory at %1\n\n"_s.arg(contentsPath);
    std::optional<QList<FileSystem::DirectoryEntry>> contents;
    if (ownFolder(contentsPath))
        contents = FileSystem::DirectoryEnumerator::entries(
            contentsPath,
            FileSystem::EnumerationOption::IncludeDirectories
                | FileSystem::EnumerationOption::RefuseLinkedRoot,
            [](const QString &, const Error &) { return true; });
    for (const FileSystem::DirectoryEntry &entry :
         contents.value_or(QList<FileSystem::DirectoryEntry>())) {
        const bool folder = entry.isDirectory();
        // An entry without a modification time shows the start of the epoch in local time.
        const QDateTime date = entry.attributes.modificationTimeNs
            ? entry.attributes.modificationDate().toLocalTime()
            : QDateTime::fromSecsSinceEpoch(0).toLocalTime();
        const quint64 size = folder ? 0 : entry.attributes.size;
        // Sizes are right-aligned in 14 characters, with 0 for a folder. One arg() call fills all
        // four places, so a "%" in a file name cannot disturb the line.
        listing += u"%1 %2 | %3%4\n"_s.arg(
            QString::number(size).rightJustified(14, u' '), date.toString(u"yyyy-MM-dd HH:mm:ss"_s),
            u'/' + entry.relativePath, folder ? u" (directory)"_s : QString());
    }
    if (!writeData(listing.toUtf8(), u"Contents.txt"_s, zip, supportArchiveCompressionLevel,
                   &error))
        return fail(error);

    if (!zip.close(&error))
        return fail(error);
    advance(1);
    if (isCancelled())
        return VKTActionResult::cancelled();
    return VKTActionResult::success();
}

// Packs the settings files, logs and system facts. Its 7 units are 3 for the files in the first
// loop and 1 each for the log text, the crash logs, the system text and the update log with the
// closing of the archive.
VKTActionResultPtr VKTSupportDataAction::generateInfoZipFile()
{
    if (m_infoZipFile.isEmpty()) {
        advance(7);
        return VKTActionResult::unchanged();
    }
    const Sources sources = resolvedSources();
    VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    Error error;
    ZipArchive zip;
    if (!zip.create(supportPathOf(m_infoZipFile), &error))
        return VKTActionResult::failureWithError(error);
    auto fail = [&](const Error &failure) { return VKTActionResult::failureWithError(failure); };

    const QString statePath = supportPathOf(resources.restorableStateDataURL());
    const QString unsupportedPath
        = supportPathOf(resources.applicationFilesURL()) + u"/Unsupported elements.plist"_s;
    const QString preferencesPath = Platform::UserDefaults::standardUserDefaults().filePath();
    // Each file is stored at the top of the archive under its own name. A missing one is passed
    // over by addSupportFileEntry(), but its unit still counts.
    for (const QString &path : { statePath, unsupportedPath, preferencesPath }) {
        if (!addSupportFileEntry(zip, path, QFileInfo(path).fileName(), &error))
            return fail(error);
        advance(1);
        if (isCancelled())
            return VKTActionResult::cancelled();
    }

    // The previous log comes before the current one, so the text reads in order of time. A log
    // that is missing or empty gets no heading, and if both are, writeData() adds no Logfiles.txt.
    QString logs;
    const QString previous = sources.previousLog().value_or(QString());
    if (!previous.isEmpty())
        logs += u"Last logfile\n============\n\n"_s + previous;
    const QString current = sources.currentLog().value_or(QString());
    if (!current.isEmpty())
        logs += u"\n===============\nCurrent logfile\n===============\n\n"_s + current;
    if (!writeData(logs.toUtf8(), u"Logfiles.txt"_s, zip, supportArchiveCompressionLevel, &error))
        return fail(error);
    advance(1);
    if (isCancelled())
        return VKTActionResult::cancelled();

    for (const QString &path : sources.crashLogs(QDateTime::fromSecsSinceEpoch(0, Qt::UTC))) {
        // A log that cannot be read has no content and so no entry.
        const QFileInfo log(path);
        // Checked first so that one unreadable log does not end the whole report with an error.
        // isFile() follows links, but addSupportFileEntry() then leaves a linked log out.
        if (!log.isFile() || !log.isReadable())
            continue;
        if (!addSupportFileEntry(zip, path, u"CrashLogs/"_s + log.fileName(), &error))
            return fail(error);
    }
    advance(1);
    if (isCancelled())
        return VKTActionResult::cancelled();

    // The sources are called as arguments, and C++ does not fix the order of such calls, so none
    // of them may depend on another having run.
    const QString systemInfo
        = systemInfoText(supportVersionText(), sources.userName(), sources.systemProfile(),
                         sources.volumes(), sources.screens(), sources.systemInformation());
    if (!writeData(systemInfo.toUtf8(), u"SystemInfo.txt"_s, zip, supportArchiveCompressionLevel,
                   &error))
        return fail(error);
    advance(1);
    if (isCancelled())
        return VKTActionResult::cancelled();

    const QString updateLog = FileSystem::userFolder(FileSystem::UserFolder::ApplicationSupport)
        + u"/Logs/TavrelUpdateLog.log"_s;
    if (!addSupportFileEntry(zip, updateLog, QFileInfo(updateLog).fileName(), &error))
        return fail(error);

    if (!zip.close(&error))
        return fail(error);
    advance(1);
    if (isCancelled())
        return VKTActionResult::cancelled();
    return VKTActionResult::success();
}

// Decimal size with the exact count behind it: 1,234,567 gives "1.2 MB (1,234,567 bytes)". Below
// 1000 only the plain count is shown, with "1 byte" as the singular.
QString VKTSupportDataAction::byteCountString(qint64 bytes)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (bytes < 1000)
        return bytes == 1 ? u"1 byte"_s : u"%1 bytes"_s.arg(bytes);
    static const char *const units[] = { "KB", "MB", "GB", "TB", "PB", "EB" };
    double value = double(bytes);
    int unit = -1;
    // Starts at -1 because the first division leads to KB, index 0; values below 1000 have already
    // returned, so at least one division takes place. The limit of 5 keeps the index inside the
    // table, and the largest qint64 is about 9.22 EB.
    while (value >= 1000.0 && unit < 5) {
        value /= 1000.0;
        ++unit;
    }
    // KB has no decimals, MB one and larger units two. Trailing zeros are then cut: 2,500,000,000
    // becomes "2.50" and then "2.5 GB", and 5,000,000,000 becomes "5 GB".
    const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    QString number = QString::number(value, 'f', decimals);
    if (decimals > 0) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    return u"%1 %2 (%3 bytes)"_s.arg(number, QLatin1StringView(units[unit]),
                                     english.toString(bytes));
}

// Formats the report from its arguments alone, so the text can be produced from fixed values
// without asking the system.
QString VKTSupportDataAction::systemInfoText(const QString &version, const QString &userName,
                                             const QList<ProfileEntry> &profile,
                                             const QList<Volume> &volumes,
                                             const std::optional<Screens> &screens,
                                             const QString &systemInformation)
{
    QString text = u"System Info (%1)\n\n"_s.arg(version);
    text += u"User: “%1”\n"_s.arg(userName);
    for (const ProfileEntry &entry : profile) {
        text += u'\n' + entry.key;
        // Pads the key to 15 characters and the label to 20 plus its parentheses, so values start
        // at column 37. "machine_model" has 13 characters and gets 2 spaces. A longer key such as
        // "current_processor_speed" gets none and moves its line to the right.
        if (entry.key.size() < 15)
            text += QString(15 - entry.key.size(), u' ');
        text += u'(' + entry.visibleKey + u')';
        if (entry.visibleKey.size() < 20)
            text += QString(20 - entry.visibleKey.size(), u' ');
        text += entry.value;
    }
    text += u"\n\n%1 Volumes:\n"_s.arg(volumes.size());
    for (const Volume &volume : volumes)
        text += u"  Volume \"%1\": %2 of %3 free\n"_s.arg(
            volume.name, byteCountString(volume.freeBytes), byteCountString(volume.totalBytes));
    // Without screen data the report says "0 Screens". The remark about separate spaces appears
    // only if the source gave a value for it, so unknown is not shown as no.
    const QList<Screen> screenList = screens ? screens->screens : QList<Screen>();
    QString spaces;
    if (screens && screens->separateSpaces)
        spaces = *screens->separateSpaces ? u" (Screens have separate spaces)"_s
                                          : u" (Screens do not have separate spaces)"_s;
    text += u"\n%1 Screens%2:\n"_s.arg(screenList.size()).arg(spaces);
    for (qsizetype index = 0; index < screenList.size(); ++index) {
        const Screen &screen = screenList.at(index);
        text += u"  Screen %1: %2 (scale %3) at %4 bit\n"_s.arg(index + 1)
                    .arg(Platform::Rect(QRectF(screen.frame)).toString())
                    .arg(QString::number(screen.scaleFactor, 'f', 6))
                    .arg(screen.depth);
    }
    // Appended as it is; the built-in source starts its text with a line break, which sets it
    // apart from the screen list.
    text += systemInformation;
    return text;
}
