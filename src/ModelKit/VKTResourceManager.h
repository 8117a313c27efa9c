#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

/*!
    \brief The one place that knows where the application keeps its files.

    Computes every location of the application files folder without touching the disk: the data
    folder with the library store, the project stores and their working copies, content files and
    derived caches; the lock, state, version and log files; migration and backup folders; and the
    locations of the older layout that migrations read. Also gives the option dictionaries every
    store is opened with.

    Folders are directory URLs (a trailing "/"), files are file URLs. Operations that take a data
    URL fail the hard assertion "Invalid parameter not satisfying: dataURL" without one. Stateless
    apart from the bundle information below; the shared instance is made once; any thread.
*/
class VKTResourceManager
{
public:
    // What the platform's main bundle says of the application.
    struct BundleInfo
    {
        QString name; // "Tavrel"
        QString identifier; // the library identifier unless VKT_LIBRARY_IDENTIFIER is set
        QString shortVersion; // "0.1.0"
    };

    static VKTResourceManager &sharedResourceManager();

    // The bundle information in use (the application's own unless replaced, for tests).
    static BundleInfo bundleInfo();
    static void setBundleInfo(const BundleInfo &info);

    // The user default that holds a chosen application files folder.
    static QString applicationFilesPathDefaultsKey();

    QUrl applicationSupportURL() const;
    QUrl defaultApplicationFilesURL() const;
    QUrl applicationFilesURL() const;
    void resetApplicationFilesLocation() const;
    QUrl fontCacheURL() const;
    QUrl applicationDataURL() const; // "Data"
    QUrl lockDataURL() const;
    QUrl applicationDataStorageURL() const; // "Data.plist"
    QUrl restorableStateDataURL() const;
    QVariantMap defaultStoreOptions() const;
    QVariantMap readOnlyStoreOptions() const;
    QUrl logFileURL() const;
    QUrl previousLogFileURL() const;
    QUrl migrationDataURL() const;
    QUrl backupFilesURL() const;
    QUrl migrationBackupURLWithIndex(qint64 index) const;
    QUrl repairBackupURLWithIndex(qint64 index) const;
    QUrl backupURLWithSuffix(const QString &suffix) const;

    QUrl libraryPersistentURLWithDataURL(const QUrl &dataURL) const;
    QUrl libraryPersistentStoreURLWithDataURL(const QUrl &dataURL) const;
    QUrl libraryWorkingCopyURLWithDataURL(const QUrl &dataURL) const;
    QUrl libraryWorkingCopyStoreURLWithDataURL(const QUrl &dataURL) const;
    QUrl libraryContentsURLWithDataURL(const QUrl &dataURL) const;
    // \a hash is the ASCII hash text; the name is it in upper case plus "." and the extension.
    QUrl libraryContentURLForHash(const QByteArray &hash, const QString &extension,
                                  const QUrl &dataURL) const;
    QUrl libraryCachesURLWithDataURL(const QUrl &dataURL) const;
    QUrl libraryCacheURLForHash(const QByteArray &hash, const QString &suffix,
                                const QString &extension, const QUrl &dataURL) const;
    // The hash a cache file's name starts with, as ASCII: the text before the first "-", or
    // before the second one when a decimal collision number ("<hash>-<n>", n from 1) lies between
    // them; empty when there is no "-". A URL that is not directly in the caches folder answers
    // empty and logs a Warning line (clean-up must never take it for a content's cache).
    QByteArray hashForLibraryCacheURL(const QUrl &url, const QUrl &dataURL) const;
    QUrl versionDataURLWithDataURL(const QUrl &dataURL) const;
    QUrl buildVersionDataURLWithDataURL(const QUrl &dataURL) const;
    QUrl projectsURLWithDataURL(const QUrl &dataURL) const;
    QUrl projectPersistentURLForUUID(const QUuid &uuid, const QUrl &dataURL) const;
    QUrl projectPersistentStoreURLForUUID(const QUuid &uuid, const QUrl &dataURL) const;
    QUrl projectWorkingCopyURLForUUID(const QUuid &uuid, const QUrl &dataURL) const;
    QUrl projectWorkingCopyStoreURLForUUID(const QUuid &uuid, const QUrl &dataURL) const;
    QUrl persistentStoplistURLforProjectID(const QUuid &uuid, const QUrl &dataURL) const;
    QUrl workingCopyStoplistURLforProjectID(const QUuid &uuid, const QUrl &dataURL) const;
    bool isProjectPersistentURL(const QUrl &url, const QUrl &dataURL) const;
    bool isProjectWorkingCopyURL(const QUrl &url, const QUrl &dataURL) const;
    // The project UUID of a project folder; null when the URL is not directly in the projects
    // folder or its name is no UUID.
    QUuid UUIDForProjectURL(const QUrl &url, const QUrl &dataURL) const;

    // The older layout.
    QUrl legacyVersionDataURL() const;
    QUrl legacyProjectsURL() const;
    QUrl legacyApplicationDataStorageURL() const;
    QUrl legacyLibraryPersistentURL() const;
    QUrl legacyLibraryBackupURL() const;
    QUrl legacyLibraryContentsURL() const;
    QUrl legacyMigrationFilesURL() const;
    QUrl legacyBackupFilesURL() const;
    QUrl legacyMigrationBackupURLWithIndex(qint64 index) const;
    bool isLegacyProjectPersistentURL(const QUrl &url) const;
    bool isLegacyProjectWorkingCopyURL(const QUrl &url) const;
    QUuid legacyUUIDForProjectURL(const QUrl &url) const;

    // The platform's key of the SQLite pragmas option and of the read-only option.
    static QString SQLitePragmasOptionKey();
    static QString readOnlyPersistentStoreOptionKey();

    // The working-copy suffix, with its leading blank.
    static QString workingCopySuffix();

private:
    VKTResourceManager() = default;
};
