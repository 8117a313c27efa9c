#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace Platform {
class Error;
}

/*!
    The one way the program removes a file or folder of the library: removal that does not give
    up at the first failure, and the diagnosis of an item that will not go (its attributes and
    the processes holding it open).

    Every log line is written at warning level. Any thread may call these functions.
*/
namespace VKTDebug {

/*!
    Removes the item at \a url (a folder with everything in it; links are removed, never
    followed). Three attempts back to back; when all fail and the item is still there, its
    diagnosis is logged and the item is moved aside in its folder under the first free name
    "DELETABLE(n)-<name>" (n from 1), where it stays for whoever lists the folder.

    True when nothing is left at \a url: removed, already gone, or moved aside. False only when
    the three removals and the move all failed; \a error (may be null) then receives the last
    removal's error. A URL that is not a file URL removes nothing: false with Cocoa 518.
*/
bool vkt_removeItemAtURL(const QUrl &url, Platform::Error *error = nullptr);

// Logs the diagnosis of the item at \a url: a file's attributes, or those of every item below a
// folder (innermost first), each followed by the processes that hold it open.
void printDescriptionOfURL(const QUrl &url);

// The processes that have the item at \a url open; nothing for a URL that is not a file URL or
// when the system cannot tell.
std::optional<QSet<qint64>> pidsAccessingItemAtURL(const QUrl &url);

// The processes that have the item at \a path open, possibly none; nothing when the system
// cannot tell. Hard assertion "path && [path length]" for an empty path.
std::optional<QSet<qint64>> pidsAccessingItemAtPath(const QString &path);

/*!
    Whether \a folder is a folder of the library's own below \a root: neither it nor any folder
    between \a root and it is a link, so it resolves to the place its path names inside \a root
    (which may itself be reached through links, and qualifies when it is a folder). A folder that
    does not exist qualifies (there is nothing in it); one outside \a root, or that is a link or
    not a folder, does not. Sweeps and archives list and touch only such folders.
*/
bool vkt_isOwnFolder(const QString &folder, const QString &root);

namespace Detail {

// The removal and move steps vkt_removeItemAtURL() takes, replaceable by tests (the process
// runs as a user whom permissions do not stop).
struct RemovalOperations
{
    std::function<bool(const QString &path, Platform::Error *error)> remove;
    std::function<bool(const QString &source, const QString &destination, Platform::Error *error)>
        move;
};

// Installs \a operations for its lifetime; empty members keep the file system's own step.
// Process-wide, one at a time, tests only.
class ScopedRemovalOperations
{
public:
    explicit ScopedRemovalOperations(RemovalOperations operations);
    ~ScopedRemovalOperations();
    ScopedRemovalOperations(const ScopedRemovalOperations &) = delete;
    ScopedRemovalOperations &operator=(const ScopedRemovalOperations &) = delete;
};

} // namespace Detail

} // namespace VKTDebug
