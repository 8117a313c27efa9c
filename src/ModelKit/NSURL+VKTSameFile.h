#pragma once

#include <QUrl>

/*!
    Whether two URLs name one file, and symlink resolution that keeps the "/private" form of the
    system folders. Any thread.
*/
namespace VKTSameFile {

// True for equal URLs; otherwise true exactly when both items can be examined (symlinks
// followed) and have the same device and inode. Failures answer false.
bool sameFile(const QUrl &url, const QUrl &other);

// The URL with its symlinks resolved; a result under /tmp, /var or /etc gets "/private" in
// front where the system keeps those folders under /private.
QUrl URLByResolvingSymlinksInPathIncludingPrivate(const QUrl &url);

} // namespace VKTSameFile
