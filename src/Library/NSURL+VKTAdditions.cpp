#include "Library/NSURL+VKTAdditions.h"

#include "Library/LibraryLogging.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/Volume.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace VKTAdditions {

namespace {

// Configuration files of the clients are a few hundred bytes; anything far larger is not one.
constexpr qint64 syncConfigurationSizeLimit = 1 << 20;
// How long a client's database may be locked by the client before it counts as unreadable.
constexpr int syncDatabaseBusyTimeoutMs = 500;

bool readVolumeFlag(const QUrl &url, bool nonFileAnswer, bool unreadableAnswer,
                    bool FS::VolumeInfo::*flag)
{
    if (!url.isLocalFile())
        return nonFileAnswer;
    Platform::Error error;
    const std::optional<FS::VolumeInfo> info
        = FS::volumeInfo(QDir::cleanPath(url.toLocalFile()), &error);
    if (!info) {
        TAVREL_LOG(lcLibrary, Warning).noquote() << u"Error: "_s + error.debugDescription();
        return unreadableAnswer;
    }
    return (*info).*flag;
}

// The components of an absolute path, "/" first; empty for a relative or empty path.
QStringList syncPathComponents(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    QStringList components { u"/"_s };
    components.append(QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts));
    return components;
}

bool isRegularSyncFile(const QString &path)
{
    const std::optional<FS::FileAttributes> attributes
        = FS::attributes(FS::resolvingSymlinks(path));
    return attributes && attributes->type == FS::FileType::Regular;
}

// The bytes of a configuration file, when it is a regular file of a plausible size.
std::optional<QByteArray> readSyncConfiguration(const QString &path)
{
    if (!isRegularSyncFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(syncConfigurationSizeLimit + 1);
    if (bytes.size() > syncConfigurationSizeLimit)
        return std::nullopt;
    return bytes;
}

// Whether the database at \a path is in write-ahead-log mode with neither of its side files
// beside it: no client has it open, and even a read-only reader would create both.
bool isClosedWriteAheadLogDatabase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    // Bytes 18 and 19 of the header: the format versions for writing and reading, 2 for the log.
    return header.size() == 100 && header.startsWith(QByteArray("SQLite format 3\0", 16))
        && (header.at(18) == 2 || header.at(19) == 2) && !FS::exists(path + u"-wal"_s)
        && !FS::exists(path + u"-shm"_s);
}

// The text of \a column in the rows of \a query on the database at \a path (the last row wins),
// read without ever writing: read-only, and waiting a bounded time while the client holds it. A
// closed write-ahead-log database is read as immutable, so that no side file is left beside it.
std::optional<QString> syncDatabaseValue(const QString &path, const char *query, const char *column)
{
    if (!isRegularSyncFile(path))
        return std::nullopt;
    sqlite3 *database = nullptr;
    int flags = SQLITE_OPEN_READONLY;
    QByteArray encoded = QFile::encodeName(path);
    if (isClosedWriteAheadLogDatabase(path)) {
        flags |= SQLITE_OPEN_URI;
        encoded = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    }
    if (sqlite3_open_v2(encoded.constData(), &database, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(database);
        return std::nullopt;
    }
    sqlite3_busy_timeout(database, syncDatabaseBusyTimeoutMs);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(database, query, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        sqlite3_close(database);
        return std::nullopt;
    }
    int columnIndex = -1;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (qstrcmp(sqlite3_column_name(statement, i), column) == 0) {
            columnIndex = i;
            break;
        }
    }
    std::optional<QString> value;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (columnIndex < 0)
            continue;
        const auto *text
            = reinterpret_cast<const char *>(sqlite3_column_text(statement, columnIndex));
        if (text)
            value = QString::fromUtf8(text, sqlite3_column_bytes(statement, columnIndex));
        else
            value.reset();
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return value;
}

QString existingFolderPath(const QString &path)
{
    return FS::isDirectory(path) ? path : QString();
}

// The system's own cloud folders: this system has none of them.
QString cloudKitDataPath()
{
    return QString();
}

QString cloudKitDesktopPath()
{
    return QString();
}

QString cloudKitDocumentsPath()
{
    return QString();
}

QString dropboxPath()
{
    const std::optional<QByteArray> info
        = readSyncConfiguration(FS::userFolder(FS::UserFolder::Home) + u"/.dropbox/info.json"_s);
    if (!info)
        return QString();
    return Detail::dropboxPathFromInfo(*info).value_or(QString());
}

QString oneDrivePath()
{
    // The user's library folder is the application support folder here.
    const QString settings = FS::userFolder(FS::UserFolder::ApplicationSupport)
        + u"/Containers/com.microsoft.OneDrive-mac/Data/Library/Application Support/OneDrive/settings/Personal"_s;
    const std::optional<QByteArray> global = readSyncConfiguration(settings + u"/global.ini"_s);
    if (!global)
        return QString();
    return Detail::oneDrivePathFromSettings(*global,
                                            [&settings](const QString &accountFileName) {
                                                return readSyncConfiguration(settings + u'/'
                                                                             + accountFileName);
                                            })
        .value_or(QString());
}

QString googleDrivePath()
{
    const QString database = FS::userFolder(FS::UserFolder::ApplicationSupport)
        + u"/Google/Drive/user_default/sync_config.db"_s;
    if (!FS::exists(database))
        return QString();
    return syncDatabaseValue(database, "select * from data where entry_key='local_sync_root_path'",
                             "data_value")
        .value_or(QString());
}

QString boxSyncPath()
{
    const QString database
        = FS::userFolder(FS::UserFolder::ApplicationSupport) + u"/Box/Box Sync/sync.db"_s;
    if (!FS::exists(database))
        return QString();
    return syncDatabaseValue(
               database, "select value from preferences where name='sync_directory_path'", "value")
        .value_or(QString());
}

QString cloudDrivePath()
{
    const QString folder
        = FS::userFolder(FS::UserFolder::ApplicationSupport) + u"/Amazon Cloud Drive"_s;
    if (existingFolderPath(folder).isEmpty())
        return QString();
    const std::optional<QStringList> entries
        = FS::contentsOfDirectory(folder, /*includeHidden*/ false);
    if (!entries)
        return QString();
    for (const QString &entry : *entries) {
        if (!entry.endsWith(u"-settings.json"_s))
            continue;
        const std::optional<QByteArray> bytes = readSyncConfiguration(folder + u'/' + entry);
        if (!bytes)
            return QString();
        bool usable = true;
        const std::optional<QString> path = Detail::cloudDriveSyncPathFromSettings(*bytes, &usable);
        if (!usable)
            return QString();
        if (path)
            return *path;
    }
    return QString();
}

struct SyncRoot
{
    QString (*path)();
    const char16_t *message;
};

} // namespace

bool vkt_isLocal(const QUrl &url)
{
    return readVolumeFlag(url, true, true, &FS::VolumeInfo::isLocal);
}

bool vkt_isRemovable(const QUrl &url)
{
    return readVolumeFlag(url, false, false, &FS::VolumeInfo::isRemovable);
}

bool vkt_isEjectable(const QUrl &url)
{
    return readVolumeFlag(url, false, false, &FS::VolumeInfo::isEjectable);
}

bool vkt_isInternal(const QUrl &url)
{
    return readVolumeFlag(url, false, false, &FS::VolumeInfo::isInternal);
}

bool vkt_supportsHardLinks(const QUrl &url)
{
    return readVolumeFlag(url, false, false, &FS::VolumeInfo::supportsHardLinks);
}

bool vkt_isSynced(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    TAVREL_LOG(lcLibrary, Info).noquote() << u"Test: "_s + url.toString();
    const QStringList components = syncPathComponents(url.toLocalFile());
    if (components.isEmpty())
        return false;

    static const SyncRoot roots[] = {
        { cloudKitDataPath, u"Found CloudKit: " },
        { cloudKitDesktopPath, u"Found CloudKit Desktop: " },
        { cloudKitDocumentsPath, u"Found CloudKit Documents: " },
        { dropboxPath, u"Found Dropbox: " },
        { oneDrivePath, u"Found One Drive: " },
        { googleDrivePath, u"Found Google Drive: " },
        { boxSyncPath, u"Found Boy Sync: " },
        { cloudDrivePath, u"Found Cloud Drive: " },
    };
    for (const SyncRoot &root : roots) {
        const QString rootPath = root.path();
        const QStringList rootComponents = syncPathComponents(rootPath);
        if (rootComponents.isEmpty() || rootComponents.size() > components.size()
            || !FS::exists(rootPath))
            continue;
        if (components.mid(0, rootComponents.size()) != rootComponents)
            continue;
        TAVREL_LOG(lcLibrary, Info).noquote() << QString::fromUtf16(root.message) + rootPath;
        return true;
    }
    return false;
}

namespace Detail {

std::optional<QString> dropboxPathFromInfo(const QByteArray &infoJson)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(infoJson, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue personal = document.object().value(u"personal"_s);
    if (!personal.isObject())
        return std::nullopt;
    const QJsonValue path = personal.toObject().value(u"path"_s);
    if (!path.isString())
        return std::nullopt;
    return path.toString();
}

namespace {

QString trimmedSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin).toString();
}

QStringList iniLines(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

// An account name may only name a file beside the settings: one plain name component.
bool isPlainAccountName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/')
        && !name.contains(QChar(0));
}

} // namespace

std::optional<QString> oneDrivePathFromSettings(
    const QByteArray &globalIni,
    const std::function<std::optional<QByteArray>(const QString &accountFileName)> &readAccountIni)
{
    QString account;
    for (const QString &line : iniLines(globalIni)) {
        if (!line.startsWith(u"cid"_s))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        account = trimmedSpacesAndTabs(QStringView(line).mid(equals + 1));
        break;
    }
    if (!isPlainAccountName(account))
        return std::nullopt;
    const std::optional<QByteArray> accountIni = readAccountIni(account + u".ini"_s);
    if (!accountIni)
        return std::nullopt;

    static const QString quotedWord = u"\"SkyDrive\""_s;
    for (const QString &line : iniLines(*accountIni)) {
        if (!line.startsWith(u"library"_s))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString value = trimmedSpacesAndTabs(QStringView(line).mid(equals + 1));
        const qsizetype word = value.indexOf(quotedWord);
        if (word < 0)
            continue;
        const qsizetype open = value.indexOf(u'"', word + quotedWord.size());
        const qsizetype close = value.lastIndexOf(u'"');
        if (open < 0 || close <= open)
            continue;
        return value.mid(open + 1, close - open - 1);
    }
    return std::nullopt;
}

std::optional<QString> cloudDriveSyncPathFromSettings(const QByteArray &settingsJson, bool *usable)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(settingsJson, &parseError);
    const bool isObject = parseError.error == QJsonParseError::NoError && document.isObject();
    if (usable)
        *usable = isObject;
    if (!isObject)
        return std::nullopt;
    const QJsonValue path = document.object().value(u"SyncPath"_s);
    if (!path.isString())
        return std::nullopt;
    return path.toString();
}

} // namespace Detail

} // namespace VKTAdditions
