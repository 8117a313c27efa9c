#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

/*!
    What the library asks about a place before it puts a library or a backup there: the kind of
    volume it lies on, and whether a cloud synchronisation client keeps it in step with the
    cloud.

    A place that does not exist yet is judged by the volume of its nearest existing ancestor. A
    volume property that cannot be read is logged ("Error: %@") and answered with the default
    noted below. Nothing is cached; any thread may call these functions.
*/
namespace VKTAdditions {

bool vkt_isLocal(const QUrl &url); // not a file URL, unreadable: true
bool vkt_isRemovable(const QUrl &url); // not a file URL, unreadable: false
bool vkt_isEjectable(const QUrl &url); // not a file URL, unreadable: false
bool vkt_isInternal(const QUrl &url); // not a file URL, unreadable: false
bool vkt_supportsHardLinks(const QUrl &url); // not a file URL, unreadable: false

/*!
    Whether \a url lies at or inside a folder a synchronisation client keeps, the roots tried in
    a fixed order: the system's cloud data, desktop and documents folders (none on this system),
    then the folders of Dropbox, OneDrive, Google Drive, Box Sync and Amazon Cloud Drive, read
    from the configuration files and databases each client leaves in the user's folders. Roots
    are compared whole component by component. A client whose files are missing, unreadable or of
    an unexpected shape synchronises nothing. False for a URL that is not a file URL.
*/
bool vkt_isSynced(const QUrl &url);

namespace Detail {

// The path OneDrive's settings name for the personal folder: \a globalIni is "global.ini",
// \a readAccountIni reads "<account>.ini" beside it (nothing when unreadable). Exposed for the
// configuration fuzzer.
std::optional<QString> oneDrivePathFromSettings(
    const QByteArray &globalIni,
    const std::function<std::optional<QByteArray>(const QString &accountFileName)> &readAccountIni);

// Dropbox's personal folder from the bytes of its "info.json".
std::optional<QString> dropboxPathFromInfo(const QByteArray &infoJson);

// What one Amazon Cloud Drive settings file says: its "SyncPath", else nothing; \a usable
// becomes false when the bytes are not a JSON object, which ends the search.
std::optional<QString> cloudDriveSyncPathFromSettings(const QByteArray &settingsJson, bool *usable);

} // namespace Detail

} // namespace VKTAdditions
