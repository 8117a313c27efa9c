/*
 * Works out where the program's files and folders lie, as URLs composed from a few roots: the
 * support folder, the application files folder (chosen in the user defaults, or the default one)
 * and a data folder passed by the caller. Folder URLs end in a slash and file URLs do not; the
 * helpers strip it before they join or compare. Other methods go the opposite way and read a hash
 * or UUID back out of a name, so the naming and the parsing must change together. Nothing here
 * creates a file or folder, or checks that one exists.
 */
#include "ModelKit/VKTResourceManager.h"

#include "ModelKit/VKTModelLog.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "TavrelVersion.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

// A parameter check whose failure names the parameter as callers know it ("dataURL",
// "hash.length > 0"), not the C++ expression that tests it.
#define VKT_REQUIRE_PARAMETER(cond, text)                                                          \
    TAVREL_ASSERT(cond, ::Platform::invalidParameterMessage(text))

namespace {

// Guards replacedBundleInfo, which may be set while another thread asks for the bundle info.
QMutex bundleInfoMutex;
// Empty until setBundleInfo() is called; from then on it replaces all the built-in values
// together, not field by field.
std::optional<VKTResourceManager::BundleInfo> replacedBundleInfo;

// cleanPath() drops a trailing slash except for the root, so exactly one is put back: "/a/b" and
// "/a/b/" both become "/a/b/", and "/" stays as it is.
QUrl directoryURL(const QString &path)
{
    QString directory = QDir::cleanPath(path);
    if (!directory.endsWith(u'/'))
        directory += u'/';
    return QUrl::fromLocalFile(directory);
}

// Strips trailing slashes so that folder and file URLs can be joined and compared alike; the size
// test keeps the root "/" whole. A URL that is not a local file gives an empty path.
QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QUrl folderIn(const QUrl &parent, const QString &name)
{
    return directoryURL(pathOf(parent) + u'/' + name);
}

QUrl fileIn(const QUrl &parent, const QString &name)
{
    return QUrl::fromLocalFile(pathOf(parent) + u'/' + name);
}

// For "/d/Projects/X/" the answer is "X", since pathOf() has removed the slash that would
// otherwise leave an empty last part.
QString lastComponent(const QUrl &url)
{
    const QString path = pathOf(url);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Compares text only: symbolic links are not resolved and letter case counts. With the folder
// "/d/Projects/", "/d/Projects/X/" is directly in it, but "/d/Projects/X/Project.sqlite" is not,
// because its parent is "/d/Projects/X".
bool isDirectlyIn(const QUrl &url, const QUrl &folder)
{
    const QString path = pathOf(url);
    return path.left(path.lastIndexOf(u'/')) == pathOf(folder);
}

// Gives the 36-character form that uuidFromName() expects back.
QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QUuid uuidFromName(const QString &name)
{
    // fromString() also takes the form in braces, which is 38 characters long. The length test
    // refuses it, so only names in the form written by uuidText() count, though in either letter
    // case.
    const QUuid uuid = QUuid::fromString(name);
    return uuid.isNull() || name.size() != 36 ? QUuid() : uuid;
}

} // namespace

VKTResourceManager &VKTResourceManager::sharedResourceManager()
{
    static VKTResourceManager manager; // thread-safe once-only initialisation
    return manager;
}

VKTResourceManager::BundleInfo VKTResourceManager::bundleInfo()
{
    // The result is returned by value, so callers keep a consistent set even if it is replaced
    // right afterwards.
    QMutexLocker locker(&bundleInfoMutex);
    if (replacedBundleInfo)
        return *replacedBundleInfo;
    return { u"Tavrel"_s, u"org.tavrel.Tavrel"_s, QString::fromLatin1(Tavrel::versionString()) };
}

void VKTResourceManager::setBundleInfo(const BundleInfo &info)
{
    QMutexLocker locker(&bundleInfoMutex);
    replacedBundleInfo = info;
}

QString VKTResourceManager::applicationFilesPathDefaultsKey()
{
    return u"VKTApplicationFilesPath"_s;
}

QString VKTResourceManager::workingCopySuffix()
{
    return u" Working Copy"_s;
}

QUrl VKTResourceManager::applicationSupportURL() const
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return directoryURL(Platform::FileSystem::resolvingSymlinksIncludingPrivate(location));
}

QUrl VKTResourceManager::defaultApplicationFilesURL() const
{
    const BundleInfo info = bundleInfo();
    // A variable that is set but empty still wins over the bundle's identifier; no suffix then
    // matches and the plain name is used. The variable affects only the choice of suffix, not the
    // base name.
    const QString identifier = qEnvironmentVariableIsSet("VKT_LIBRARY_IDENTIFIER")
        ? qEnvironmentVariable("VKT_LIBRARY_IDENTIFIER")
        : info.identifier;
    QString name = info.name;
    for (const QString &suffix : { u"-BETA"_s, u"-DEV"_s }) {
        if (identifier.endsWith(suffix)) {
            // Only the major version enters the folder name, so versions with the same major
            // number share a folder. With the name "Tavrel", an identifier ending in "-BETA" and
            // version "2.1.0", the folder is "Tavrel-BETA_2".
            const QString major = info.shortVersion.section(u'.', 0, 0);
            name = u"%1%2_%3"_s.arg(info.name, suffix, major);
            break;
        }
    }
    return folderIn(applicationSupportURL(), name);
}

QUrl VKTResourceManager::applicationFilesURL() const
{
    const QString chosen = Platform::UserDefaults::standardUserDefaults().stringForKey(
        applicationFilesPathDefaultsKey());
    // An empty setting counts as none. A chosen folder is used as spelled, without the resolving
    // of symbolic links that the default location gets.
    if (!chosen.isEmpty())
        return directoryURL(chosen);
    return defaultApplicationFilesURL();
}

void VKTResourceManager::resetApplicationFilesLocation() const
{
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        applicationFilesPathDefaultsKey());
}

QUrl VKTResourceManager::fontCacheURL() const
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Uses the bundle's own identifier; VKT_LIBRARY_IDENTIFIER has no influence here.
    return folderIn(directoryURL(caches), bundleInfo().identifier);
}

QUrl VKTResourceManager::applicationDataURL() const
{
    return folderIn(applicationFilesURL(), u"Data"_s);
}

QUrl VKTResourceManager::lockDataURL() const
{
    return fileIn(applicationFilesURL(), u"Lock.plist"_s);
}

QUrl VKTResourceManager::applicationDataStorageURL() const
{
    return fileIn(applicationDataURL(), u"Data.plist"_s);
}

QUrl VKTResourceManager::restorableStateDataURL() const
{
    return fileIn(applicationFilesURL(), u"State.plist"_s);
}

QString VKTResourceManager::SQLitePragmasOptionKey()
{
    return u"NSSQLitePragmasOption"_s;
}

QString VKTResourceManager::readOnlyPersistentStoreOptionKey()
{
    return u"NSReadOnlyPersistentStoreOption"_s;
}

QVariantMap VKTResourceManager::defaultStoreOptions() const
{
    const QVariantMap pragmas { { u"journal_mode"_s, u"DELETE"_s },
                                { u"integrity_check"_s, u"yes"_s },
                                { u"synchronous"_s, u"FULL"_s },
                                { u"fullfsync"_s, u"1"_s } };
    return { { SQLitePragmasOptionKey(), pragmas } };
}

QVariantMap VKTResourceManager::readOnlyStoreOptions() const
{
    QVariantMap options = defaultStoreOptions();
    options.insert(readOnlyPersistentStoreOptionKey(), true);
    return options;
}

QUrl VKTResourceManager::logFileURL() const
{
    return fileIn(applicationFilesURL(), u"logging.txt"_s);
}

QUrl VKTResourceManager::previousLogFileURL() const
{
    return fileIn(applicationFilesURL(), u"previous_logging.txt"_s);
}

QUrl VKTResourceManager::migrationDataURL() const
{
    return folderIn(applicationFilesURL(), u"Migration"_s);
}

QUrl VKTResourceManager::backupFilesURL() const
{
    return folderIn(applicationFilesURL(), u"Data Backup"_s);
}

// The index counts from 0 and the folder name from 1: index 0 gives "Data Migration Backup 1".
QUrl VKTResourceManager::migrationBackupURLWithIndex(qint64 index) const
{
    return folderIn(applicationFilesURL(), u"Data Migration Backup %1"_s.arg(index + 1));
}

QUrl VKTResourceManager::repairBackupURLWithIndex(qint64 index) const
{
    return folderIn(applicationFilesURL(), u"Data Repair Backup %1"_s.arg(index + 1));
}

QUrl VKTResourceManager::backupURLWithSuffix(const QString &suffix) const
{
    // An empty suffix would leave a name that ends in a bare dash.
    VKT_REQUIRE_PARAMETER(suffix.length() > 0, "suffix.length > 0");
    return folderIn(applicationFilesURL(), u"Data Backup - %1"_s.arg(suffix));
}

QUrl VKTResourceManager::libraryPersistentURLWithDataURL(const QUrl &dataURL) const
{
    // Without this check an empty URL would turn into the path "/Library" at the root of the file
    // system.
    VKT_REQUIRE_PARAMETER(!dataURL.isEmpty(), "dataURL");
    return folderIn(dataURL, u"Library"_s);
}

QUrl VKTResourceManager::libraryPersistentStoreURLWithDataURL(const QUrl &dataURL) const
{
    // The check of dataURL happens in the folder method called here.
    return fileIn(libraryPersistentURLWithDataURL(dataURL), u"Library.sqlite"_s);
}

// The working copy is a sibling of the persistent folder, "Library Working Copy" beside "Library",
// and the store file has the same name in both.
QUrl VKTResourceManager::libraryWorkingCopyURLWithDataURL(const QUrl &dataURL) const
{
    VKT_REQUIRE_PARAMETER(!dataURL.isEmpty(), "dataURL");
    return folderIn(dataURL, u"Library"_s + workingCopySuffix());
}

QUrl VKTResourceManager::libraryWorkingCopyStoreURLWithDataURL(const QUrl &dataURL) const
{
    return fileIn(libraryWorkingCopyURLWithDataURL(dataURL), u"Library.sqlite"_s);
}

QUrl VKTResourceManager::libraryContentsURLWithDataURL(const QUrl &dataURL) const
{
    VKT_REQUIRE_PARAMETER(!dataURL.isEmpty(), "dataURL");
    return folderIn(dataURL, u"Contents"_s);
}

// The hash is taken as text, not as raw bytes, and is upper-cased. The extension comes without its
// dot and keeps its case: "ab12" with "pdf" gives "AB12.pdf".
QUrl VKTResourceManager::libraryContentURLForHash(const QByteArray &hash, const QString &extension,
                                                  const QUrl &dataURL) const
{
    VKT_REQUIRE_PARAMETER(hash.length() > 0, "hash.length > 0");
    QString name = QString::fromLatin1(hash).toUpper();
    if (!extension.isEmpty())
        name += u'.' + extension;
    return fileIn(libraryContentsURLWithDataURL(dataURL), name);
}

QUrl VKTResourceManager::libraryCachesURLWithDataURL(const QUrl &dataURL) const
{
    VKT_REQUIRE_PARAMETER(!dataURL.isEmpty(), "dataURL");
    return folderIn(dataURL, u"Caches"_s);
}

QUrl VKTResourceManager::libraryCacheURLForHash(const QByteArray &hash, const QString &suffix,
                                                const QString &extension, const QUrl &dataURL) const
{
    VKT_REQUIRE_PARAMETER(hash.length() > 0, "hash.length > 0");
    // The suffix is mandatory because hashForLibraryCacheURL() finds the end of the hash by the
    // dash before it. It must not begin with a number and a dash: "2-small" would be read back
    // with the 2 as part of the hash.
    VKT_REQUIRE_PARAMETER(suffix.length() > 0, "suffix.length > 0");
    QString name = QString::fromLatin1(hash).toUpper() + u'-' + suffix;
    if (!extension.isEmpty())
        name += u'.' + extension;
    return fileIn(libraryCachesURLWithDataURL(dataURL), name);
}

// Undoes libraryCacheURLForHash(), except that the hash comes back in the upper case of the file
// name, whatever case was passed in. The result is empty for a URL outside the caches folder,
// which is logged, and for a name without a dash, which is not.
QByteArray VKTResourceManager::hashForLibraryCacheURL(const QUrl &url, const QUrl &dataURL) const
{
    if (!isDirectlyIn(url, libraryCachesURLWithDataURL(dataURL))) {
        VKT_MODEL_LOG(Platform::LogLevel::Warning,
                      u"Cache URL %1 is not in the caches folder of %2"_s.arg(url.toString(),
                                                                              dataURL.toString()));
        return {};
    }
    // "<hash>-<suffix>[.<extension>]", where the hash of content stored under a collision name
    // is "<hash>-<n>" (n from 1, decimal): a number between two dashes belongs to the hash.
    const QString name = lastComponent(url);
    const qsizetype dash = name.indexOf(u'-');
    if (dash < 0)
        return {};
    const qsizetype second = name.indexOf(u'-', dash + 1);
    // Also covers the case of no second dash, where second is -1, and of two dashes in a row. A
    // leading zero is refused since collision numbers start at 1.
    if (second > dash + 1 && name.at(dash + 1) != u'0') {
        bool isNumber = true;
        // For "AB12-3-thumb.png" the dashes are at 4 and 6 with "3" between them, so the hash is
        // "AB12-3". For "AB12-thumb-2.png" the part between is "thumb", so the hash is "AB12". The
        // explicit range admits ASCII digits only, where isDigit() would take other scripts'
        // digits too.
        for (qsizetype i = dash + 1; i < second && isNumber; ++i)
            isNumber = name.at(i) >= u'0' && name.at(i) <= u'9';
        if (isNumber)
            return name.left(second).toLatin1();
    }
    return name.left(dash).toLatin1();
}

QUrl VKTResourceManager::versionDataURLWithDataURL(const QUrl &dataURL) const
{
    VKT_REQUIRE_PARAMETER(!dataURL.isEmpty(), "dataURL");
    return fileIn(dataURL, u"Version.txt"_s);
}

QUrl VKTResourceManager::buildVersionDataURLWithDataURL(const QUrl &dataURL) const
{
    VKT_REQUIRE_PARAMETER(!dataURL.isEmpty(), "dataURL");
    return fileIn(dataURL, u"Build.txt"_s);
}

QUrl VKTResourceManager::projectsURLWithDataURL(const QUrl &dataURL) const
{
    VKT_REQUIRE_PARAMETER(!dataURL.isEmpty(), "dataURL");
    return folderIn(dataURL, u"Projects"_s);
}

QUrl VKTResourceManager::projectPersistentURLForUUID(const QUuid &uuid, const QUrl &dataURL) const
{
    // A null UUID would otherwise yield a folder name made of zeros, which uuidFromName() cannot
    // tell from a failed parse.
    VKT_REQUIRE_PARAMETER(!uuid.isNull(), "uuid");
    return folderIn(projectsURLWithDataURL(dataURL), uuidText(uuid));
}

QUrl VKTResourceManager::projectPersistentStoreURLForUUID(const QUuid &uuid,
                                                          const QUrl &dataURL) const
{
    return fileIn(projectPersistentURLForUUID(uuid, dataURL), u"Project.sqlite"_s);
}

QUrl VKTResourceManager::projectWorkingCopyURLForUUID(const QUuid &uuid, const QUrl &dataURL) const
{
    VKT_REQUIRE_PARAMETER(!uuid.isNull(), "uuid");
    // Lies next to the persistent folder, with the suffix appended to the same upper-case UUID.
    // The suffix alone tells the two apart in the tests below.
    return folderIn(projectsURLWithDataURL(dataURL), uuidText(uuid) + workingCopySuffix());
}

QUrl VKTResourceManager::projectWorkingCopyStoreURLForUUID(const QUuid &uuid,
                                                           const QUrl &dataURL) const
{
    return fileIn(projectWorkingCopyURLForUUID(uuid, dataURL), u"Project.sqlite"_s);
}

// The stoplist sits inside the project's folder, beside the store, so each of the two copies of a
// project has its own.
QUrl VKTResourceManager::persistentStoplistURLforProjectID(const QUuid &uuid,
                                                           const QUrl &dataURL) const
{
    return fileIn(projectPersistentURLForUUID(uuid, dataURL), u"Stoplist.plist"_s);
}

QUrl VKTResourceManager::workingCopyStoplistURLforProjectID(const QUuid &uuid,
                                                            const QUrl &dataURL) const
{
    return fileIn(projectWorkingCopyURLForUUID(uuid, dataURL), u"Stoplist.plist"_s);
}

// Looks at the place and the suffix, not at whether the name is a UUID: any other entry directly
// in the projects folder also answers true. UUIDForProjectURL() gives a null UUID for such a name.
bool VKTResourceManager::isProjectPersistentURL(const QUrl &url, const QUrl &dataURL) const
{
    return isDirectlyIn(url, projectsURLWithDataURL(dataURL))
        && !lastComponent(url).endsWith(workingCopySuffix());
}

bool VKTResourceManager::isProjectWorkingCopyURL(const QUrl &url, const QUrl &dataURL) const
{
    return isDirectlyIn(url, projectsURLWithDataURL(dataURL))
        && lastComponent(url).endsWith(workingCopySuffix());
}

QUuid VKTResourceManager::UUIDForProjectURL(const QUrl &url, const QUrl &dataURL) const
{
    if (!isDirectlyIn(url, projectsURLWithDataURL(dataURL)))
        return {};
    QString name = lastComponent(url);
    // With the suffix removed, a project's persistent folder and its working copy give the same
    // UUID.
    if (name.endsWith(workingCopySuffix()))
        name.chop(workingCopySuffix().size());
    return uuidFromName(name);
}

// This and the following legacy locations take no data URL, because they lie directly in the
// application files folder or in the support folder.
QUrl VKTResourceManager::legacyVersionDataURL() const
{
    return fileIn(applicationFilesURL(), u"Version.txt"_s);
}

QUrl VKTResourceManager::legacyProjectsURL() const
{
    return folderIn(applicationFilesURL(), u"Projects"_s);
}

QUrl VKTResourceManager::legacyApplicationDataStorageURL() const
{
    return fileIn(applicationFilesURL(), u"Data.plist"_s);
}

QUrl VKTResourceManager::legacyLibraryPersistentURL() const
{
    return folderIn(applicationFilesURL(), u"Library"_s);
}

QUrl VKTResourceManager::legacyLibraryBackupURL() const
{
    return folderIn(applicationFilesURL(), u"Library.backup"_s);
}

QUrl VKTResourceManager::legacyLibraryContentsURL() const
{
    return folderIn(applicationFilesURL(), u"Contents"_s);
}

QUrl VKTResourceManager::legacyMigrationFilesURL() const
{
    // Built from the plain bundle name in the support folder, so neither a chosen application
    // files folder nor a "-BETA" or "-DEV" suffix taken from the identifier changes it.
    return folderIn(applicationSupportURL(), bundleInfo().name + u".migration"_s);
}

QUrl VKTResourceManager::legacyBackupFilesURL() const
{
    return folderIn(applicationSupportURL(), bundleInfo().name + u".backup"_s);
}

QUrl VKTResourceManager::legacyMigrationBackupURLWithIndex(qint64 index) const
{
    // Index 0 with the name "Tavrel" gives "Tavrel.1.bak".
    return folderIn(applicationSupportURL(), u"%1.%2.bak"_s.arg(bundleInfo().name).arg(index + 1));
}

bool VKTResourceManager::isLegacyProjectPersistentURL(const QUrl &url) const
{
    // In the legacy layout the ending ".backup" marks a working copy, in place of
    // workingCopySuffix().
    return isDirectlyIn(url, legacyProjectsURL()) && !lastComponent(url).endsWith(u".backup"_s);
}

bool VKTResourceManager::isLegacyProjectWorkingCopyURL(const QUrl &url) const
{
    return isDirectlyIn(url, legacyProjectsURL()) && lastComponent(url).endsWith(u".backup"_s);
}

QUuid VKTResourceManager::legacyUUIDForProjectURL(const QUrl &url) const
{
    if (!isDirectlyIn(url, legacyProjectsURL()))
        return {};
    QString name = lastComponent(url);
    // The number chopped off is the length of ".backup" and must change with it.
    if (name.endsWith(u".backup"_s))
        name.chop(7);
    return uuidFromName(name);
}

#undef VKT_REQUIRE_PARAMETER
