/*
 * Deletes files and folders with retries and, when that fails, logs what is known about the item
 * and renames it aside. vkt_removeItemAtURL() drives this: it takes its remove and move functions
 * from a process-wide table, calls printDescriptionOfURL() after the last failed attempt and then
 * moves the item to an unused DELETABLE name. ScopedRemovalOperations replaces the table's entries
 * for its lifetime, under a mutex. vkt_isOwnFolder() stands apart and checks that a path below a
 * root is made of real folders.
 */
#include "Library/NSFileManager+VKTDebug.h"

#include "Library/LibraryLogging.h"
#include "ModelKit/NSFileManager+VKTAdditions.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/Volume.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/StringFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace FS = Platform::FileSystem;
using Platform::Error;

namespace VKTDebug {

namespace {

// Cocoa NSFileWriteUnsupportedSchemeError.
constexpr qint64 removalUnsupportedSchemeError = 518;

QMutex &removalOperationsMutex()
{
    static QMutex mutex;
    return mutex;
}

// Returns the shared table by reference, so a caller must hold removalOperationsMutex() for as
// long as it uses the result.
Detail::RemovalOperations &installedRemovalOperations()
{
    static Detail::RemovalOperations operations;
    return operations;
}

Detail::RemovalOperations currentRemovalOperations()
{
    // The table is copied under the lock and used after it is released, so slow file work does not
    // block others and a removal under way keeps the functions it began with. The defaults fill
    // the copy only; the shared entries stay empty.
    QMutexLocker locker(&removalOperationsMutex());
    Detail::RemovalOperations operations = installedRemovalOperations();
    if (!operations.remove)
        operations.remove
            = [](const QString &path, Error *error) { return FS::removeItem(path, error); };
    if (!operations.move)
        operations.move = [](const QString &source, const QString &destination, Error *error) {
            return FS::moveItem(source, destination, error);
        };
    return operations;
}

void logRemovalWarning(const QString &format, const QVariantList &arguments)
{
    TAVREL_LOG(lcLibrary, Warning).noquote() << Platform::stringWithFormat(format, arguments);
}

QString removalPath(const QUrl &url)
{
    // Cleaning drops a trailing slash, on which deletableName() relies: for "/a/b/" QFileInfo
    // would give an empty file name, for "/a/b" it gives "b".
    return QDir::cleanPath(url.toLocalFile());
}

QString urlText(const QUrl &url)
{
    return url.toString();
}

// The first "DELETABLE(n)-<name>" beside \a path, n from 1, at which nothing exists.
QString deletableName(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString name = info.fileName();
    // For "/a/b.txt" with "DELETABLE(1)-b.txt" already present, the result is
    // "/a/DELETABLE(2)-b.txt". Staying in the same folder makes the move a plain rename.
    for (quint64 n = 1;; ++n) {
        const QString candidate
            = folder + u'/' + Platform::stringWithFormat(u"DELETABLE(%lu)-"_s, { n }) + name;
        if (!FS::exists(candidate))
            return candidate;
    }
}

void logProcessLine(const QString &format, qint64 pid, const QString &identifier,
                    const QString &name)
{
    // The list follows the format's placeholders, with the identifier ahead of the pid, and not
    // the parameter order.
    logRemovalWarning(format, { identifier, pid, name });
}

void logProcessLines(const QUrl &url)
{
    // An empty optional means that the holders could not be determined and is logged as "(null)";
    // an empty set means that none were found and is logged as "{()}". Pids 40 and 12 give "{(12,
    // 40)}", sorted because a QSet has no fixed order.
    const std::optional<QSet<qint64>> pids = pidsAccessingItemAtURL(url);
    QList<qint64> sorted;
    if (pids)
        sorted = QList<qint64>(pids->begin(), pids->end());
    std::sort(sorted.begin(), sorted.end());
    QStringList texts;
    for (qint64 pid : sorted)
        texts.append(QString::number(pid));
    logRemovalWarning(u"File accessed by processes: %@"_s,
                      { pids ? u"{(%1)}"_s.arg(texts.join(u", "_s)) : u"(null)"_s });

    const qint64 ownPid = FS::currentProcessId();
    const QString ownIdentifier = Platform::Bundle::mainBundle().bundleIdentifier();
    for (qint64 pid : sorted) {
        // Other processes have no bundle identifier here; the program's own has its bundle's.
        const QString name = FS::processName(pid);
        // A process for which no name is found is logged with pid 0 and empty texts; its real pid
        // appears only in the list above.
        if (name.isEmpty())
            logProcessLine(u"Process: %@(pid=%i, name=%@)"_s, 0, QString(), QString());
        else
            logProcessLine(u"Process: %@(pid=%i, name=%@)"_s, pid,
                           pid == ownPid ? ownIdentifier : QString(), name);
    }
    // Written in every case, also when the program itself is not among the holders or the list is
    // unknown.
    logProcessLine(u"Current Process: %@(pid=%i, name=%@)"_s, ownPid, ownIdentifier,
                   FS::processName(ownPid));
}

} // namespace

// Returns true when the item was removed, was found to be gone or was renamed aside, so success
// does not promise that the disk space is free. The error is set only when false is returned.
bool vkt_removeItemAtURL(const QUrl &url, Error *error)
{
    if (!url.isLocalFile()) {
        Platform::setError(error,
                           Error(Platform::CocoaErrorDomain, removalUnsupportedSchemeError,
                                 { { Platform::URLErrorKey, url } }));
        return false;
    }
    const QString path = removalPath(url);
    const Detail::RemovalOperations operations = currentRemovalOperations();

    Error removalError;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Reset for each attempt, so that the error reported in the end is the last attempt's own.
        removalError = Error();
        if (operations.remove(path, &removalError))
            return true;
        logRemovalWarning(u"File could not removed at URL %@: %@"_s,
                          { urlText(url), QVariant::fromValue(removalError) });
        // A failed removal may mean that something else deleted the item first. The goal is then
        // reached, and further attempts or a rename would only fail.
        if (!FS::exists(path)) {
            logRemovalWarning(u"File already removed at URL %@"_s, { urlText(url) });
            return true;
        }
    }

    // Must come before the rename, while the item can still be found at its old URL.
    printDescriptionOfURL(url);

    const QString newPath = deletableName(path);
    const QUrl newURL = QUrl::fromLocalFile(newPath);
    logRemovalWarning(u"Try to rename at URL %@ to %@"_s, { urlText(url), urlText(newURL) });
    Error moveError;
    if (operations.move(path, newPath, &moveError))
        return true;
    logRemovalWarning(u"File could not rename at URL %@: %@"_s,
                      { urlText(url), QVariant::fromValue(moveError) });
    // The caller gets the removal's error; the failed move's error is only logged, since removal
    // is what was asked for.
    Platform::setError(error, removalError);
    return false;
}

// Reports through the log alone and returns nothing, so a failure here cannot change the outcome
// of the removal that called it. A file gets its attributes and the processes holding it; a folder
// gets the same for each item listed inside it.
void printDescriptionOfURL(const QUrl &url)
{
    if (!url.isLocalFile()) {
        logRemovalWarning(
            u"Could not retrieve properties at URL %@: %@"_s,
            { urlText(url),
              QVariant::fromValue(Error(Platform::CocoaErrorDomain, removalUnsupportedSchemeError,
                                        { { Platform::URLErrorKey, url } })) });
        return;
    }
    const QString path = removalPath(url);
    bool isDirectory = false;
    if (!FS::exists(path, &isDirectory)) {
        // exists() gives only a yes or no, so a "no such file" error is built here for the log
        // line.
        logRemovalWarning(
            u"Could not retrieve properties at URL %@: %@"_s,
            { urlText(url), QVariant::fromValue(FS::fileError(ENOENT, path, FS::Access::Read)) });
        return;
    }

    if (!isDirectory) {
        const std::optional<FS::FileAttributes> attributes = FS::attributes(path);
        logRemovalWarning(u"Attributes of file: %@"_s,
                          { attributes ? attributes->description() : u"(null)"_s });
        logProcessLines(url);
        return;
    }

    Error listingError;
    const std::optional<QList<QUrl>> items = VKTAdditions::fileURLsInDirectory(
        url, std::nullopt, /*recurseSubdirectories*/ true, /*followSymlinks*/ true,
        /*includeHidden*/ true, /*includePackages*/ true, /*includeDirectories*/ true,
        &listingError);
    if (!items) {
        logRemovalWarning(u"Could not get containing files of URL %@: %@"_s,
                          { urlText(url), QVariant::fromValue(listingError) });
        return;
    }
    for (auto it = items->crbegin(); it != items->crend(); ++it) {
        Error attributesError;
        const std::optional<FS::FileAttributes> attributes
            = FS::attributes(removalPath(*it), &attributesError);
        // An item whose attributes cannot be read is logged and skipped, so that the remaining
        // ones are still described.
        if (!attributes) {
            logRemovalWarning(u"Could not retrieve properties at URL %@: %@"_s,
                              { urlText(*it), QVariant::fromValue(attributesError) });
            continue;
        }
        logRemovalWarning(u"Attributes of file %@: %@"_s,
                          { QFileInfo(removalPath(*it)).fileName(), attributes->description() });
        logProcessLines(*it);
    }
}

// An empty optional for a URL that is not a local file means "unknown", not "no process".
std::optional<QSet<qint64>> pidsAccessingItemAtURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    return pidsAccessingItemAtPath(removalPath(url));
}

// The path must not be empty and is used as given; the URL variant cleans it first.
std::optional<QSet<qint64>> pidsAccessingItemAtPath(const QString &path)
{
    TAVREL_ASSERT(!path.isEmpty(), Platform::invalidParameterMessage("path && [path length]"));
    return FS::processesHoldingPath(path);
}

// Compares the cleaned paths as text, then checks each step on disk. With root "/r", folder
// "/r/a/b" has "/r/a" and "/r/a/b" checked in turn. "/r/../x" cleans to "/x" and is refused.
bool vkt_isOwnFolder(const QString &folder, const QString &root)
{
    const QString base = QDir::cleanPath(root);
    const QString path = QDir::cleanPath(folder);
    if (!base.isEmpty() && path == base)
        return FS::isDirectory(base); // the root itself may be reached through links
    // The added slash keeps a sibling out: "/r2" begins with "/r" but not with "/r/".
    if (base.isEmpty() || !path.startsWith(base + u'/'))
        return false;
    // Each step below the root is looked at itself, never through a link.
    QString current = base;
    for (const QString &component : path.mid(base.size() + 1).split(u'/')) {
        current += u'/' + component;
        const std::optional<FS::FileAttributes> attributes = FS::attributes(current);
        // No attributes and nothing there: the rest of the path cannot exist either, so a folder
        // still to be created is accepted. If something exists but cannot be read, the answer is
        // false.
        if (!attributes)
            return !FS::exists(current);
        if (attributes->type != FS::FileType::Directory)
            return false;
    }
    return true;
}

namespace Detail {

ScopedRemovalOperations::ScopedRemovalOperations(RemovalOperations operations)
{
    QMutexLocker locker(&removalOperationsMutex());
    installedRemovalOperations() = std::move(operations);
}

// Empties the table instead of restoring earlier entries, so the file system's own functions apply
// again. Scopes therefore do not nest: the end of an inner one also ends the effect of the outer.
ScopedRemovalOperations::~ScopedRemovalOperations()
{
    QMutexLocker locker(&removalOperationsMutex());
    installedRemovalOperations() = RemovalOperations();
}

} // namespace Detail

} // namespace VKTDebug
