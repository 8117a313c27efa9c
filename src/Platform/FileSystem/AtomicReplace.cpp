#include "Platform/FileSystem/AtomicReplace.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/FileSystemPrivate.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

namespace Platform::FileSystem {

using namespace Detail;

namespace {

bool exchange(const QString &a, const QString &b, int *errnoOut)
{
    if (const int fault = injectedFault(FaultStep::ExchangeItems, b)) {
        *errnoOut = fault;
        return false;
    }
    if (::renameat2(AT_FDCWD, encode(a).constData(), AT_FDCWD, encode(b).constData(),
                    RENAME_EXCHANGE)
        == 0)
        return true;
    *errnoOut = errno;
    return false;
}

bool exchangeUnsupported(int err)
{
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

// Removes the old item after a completed replacement; a failure leaves it under a known name and
// is only logged, because the replacement itself has succeeded.
void removeOld(const QString &path)
{
    Error error;
    if (const int fault = injectedFault(FaultStep::RemoveBackup, path))
        error = fileError(fault, path, Access::Write);
    else if (removeItem(path, &error))
        return;
    TAVREL_LOG(lcPlatformFileSystem, Warning).noquote()
        << QStringLiteral("Could not remove replaced item %1: %2")
               .arg(path, error.localizedDescription());
}

bool syncFolders(const QString &first, const QString &second, Error *error)
{
    return syncPath(first, true, error) && (first == second || syncPath(second, true, error));
}

// The three-rename replacement for file systems without exchange.
bool replaceByRenames(const QString &original, const QString &newItem, const QString &backup,
                      Error *error)
{
    if (exists(backup) && !removeItem(backup, error))
        return false; // a leftover of an earlier, completed replacement
    if (!renameAt(FaultStep::MoveOriginalAside, original, backup, error))
        return false;
    Error stepError;
    const bool placed = [&] {
        if (const int fault = injectedFault(FaultStep::MoveNewIntoPlace, original)) {
            stepError = fileError(fault, original, Access::Write);
            return false;
        }
        return renameNoReplace(newItem, original, &stepError);
    }();
    if (!placed) {
        renameNoReplace(backup, original, nullptr);
        return setError(error, stepError);
    }
    if (!syncFolders(parentPath(original), parentPath(newItem), &stepError)) {
        // Undo, so that a failure always means "the original is in place".
        if (renameNoReplace(original, newItem, nullptr))
            renameNoReplace(backup, original, nullptr);
        return setError(error, stepError);
    }
    removeOld(backup);
    return true;
}

} // namespace

QString defaultBackupName(const QString &path)
{
    return u'.' + lastComponent(path) + QStringLiteral(".replace-backup");
}

std::optional<QString> itemReplacementDirectory(const QString &itemPath, Error *error)
{
    const QString path = QDir::cleanPath(itemPath);
    const QString parent = parentPath(path);
    if (const int fault = injectedFault(FaultStep::CreateReplacementFolder, path)) {
        fail(fault, parent, Access::Write, error);
        return std::nullopt;
    }
    QByteArray templ = encode(parent + QStringLiteral("/.") + lastComponent(path)
                              + QStringLiteral(".replace-XXXXXX"));
    if (!::mkdtemp(templ.data())) {
        fail(errno, parent, Access::Write, error);
        return std::nullopt;
    }
    return QFile::decodeName(templ);
}

namespace {

// replaceItem(); with \a keepReplaced the old item stays at \a newItemPath after an exchange
// (\a *kept then says so) instead of being removed.
bool replaceItemKeeping(const QString &originalPath, const QString &newItemPath,
                        const QString &backupName, QString *resultingPath, bool keepReplaced,
                        bool *kept, Error *error)
{
    const QString original = QDir::cleanPath(originalPath);
    const QString newItem = QDir::cleanPath(newItemPath);
    if (!exists(newItem))
        return fail(ENOENT, newItem, Access::Write, error);
    if (isSameOrInside(newItem, original) || isSameOrInside(original, newItem))
        return fail(EINVAL, original, Access::Write, error);

    const QString originalFolder = parentPath(original);
    const QString newFolder = parentPath(newItem);
    // An earlier replacement that crashed half-way left the original under the default backup
    // name: put it back first, so that it is replaced (and its backup removed) like any original.
    const QString leftover = originalFolder + u'/' + defaultBackupName(original);
    if (!exists(original) && exists(leftover))
        renameNoReplace(leftover, original, nullptr);
    bool replaced = false;
    if (!exists(original)) {
        Error stepError;
        if (!renameAt(FaultStep::RenameIntoPlace, newItem, original, &stepError))
            return setError(error, stepError);
        if (!syncFolders(originalFolder, newFolder, &stepError)) {
            renameNoReplace(original, newItem, nullptr);
            return setError(error, stepError);
        }
        replaced = true;
    } else {
        int err = 0;
        if (exchange(newItem, original, &err)) {
            // newItem now names the old item.
            Error stepError;
            if (!syncFolders(originalFolder, newFolder, &stepError)) {
                int undoErr = 0;
                exchange(newItem, original, &undoErr);
                return setError(error, stepError);
            }
            QString old = newItem;
            if (!backupName.isEmpty()) {
                const QString backup = originalFolder + u'/' + backupName;
                if (!exists(backup) && renameNoReplace(newItem, backup, nullptr))
                    old = backup;
            }
            if (keepReplaced && old == newItem)
                *kept = true;
            else
                removeOld(old);
            replaced = true;
        } else if (exchangeUnsupported(err)) {
            const QString backup = originalFolder + u'/'
                + (backupName.isEmpty() ? defaultBackupName(original) : backupName);
            if (!replaceByRenames(original, newItem, backup, error))
                return false;
            replaced = true;
        } else {
            return fail(err, original, Access::Write, error);
        }
    }
    if (replaced && resultingPath)
        *resultingPath = original;
    return replaced;
}

} // namespace

bool replaceItem(const QString &originalPath, const QString &newItemPath, const QString &backupName,
                 QString *resultingPath, Error *error)
{
    bool kept = false;
    return replaceItemKeeping(originalPath, newItemPath, backupName, resultingPath, false, &kept,
                              error);
}

bool atomicCopyItem(const QString &sourcePath, const QString &destinationPath, Error *error)
{
    return atomicCopyItem(sourcePath, destinationPath, AtomicCopyOptions(), error);
}

bool atomicCopyItem(const QString &sourcePath, const QString &destinationPath,
                    const AtomicCopyOptions &options, Error *error)
{
    if (options.replacedItemFolder)
        options.replacedItemFolder->clear();
    const QString source = QDir::cleanPath(sourcePath);
    const QString destination = QDir::cleanPath(destinationPath);
    if (isSameOrInside(destination, source))
        return fail(EINVAL, destination, Access::Write, error);
    const std::optional<QString> folder = itemReplacementDirectory(destination, error);
    if (!folder)
        return false;
    const QString copy = *folder + u'/' + lastComponent(destination);
    Error stepError;
    // Every file and folder of the copy is synced as it is made. The replacement folder's entry
    // for it is not: the rename takes it out of there, and replaceItem() syncs both folders after
    // the rename, so that no crash leaves the replacement folder naming the copy (its clean-up
    // would then delete through that name what is now at the destination).
    bool done = copyTree(source, copy, true, CopyPurpose::Copy, options.share, &stepError);
    QString result;
    bool kept = false;
    if (done)
        done = replaceItemKeeping(destination, copy, {}, &result,
                                  options.replacedItemFolder != nullptr, &kept, &stepError);
    if (done)
        TAVREL_ASSERT(
            result == destination,
            QStringLiteral("URL unexpectedly changed during replacement from:\n%1\nto:\n%2")
                .arg(destination, result));

    if (kept) {
        // The caller removes the old item with its folder.
        *options.replacedItemFolder = *folder;
        return true;
    }
    Error removeError;
    if (const int fault = injectedFault(FaultStep::RemoveReplacementFolder, *folder))
        removeError = fileError(fault, *folder, Access::Write);
    else
        removeItem(*folder, &removeError);
    if (!removeError.isNull())
        TAVREL_LOG(lcPlatformFileSystem, Info).noquote()
            << QStringLiteral("Failed to remove temp directory after atomic copy: %1")
                   .arg(removeError.localizedDescription());
    if (!done)
        return setError(error, stepError);
    return true;
}

std::optional<QString> takeItemAside(const QString &itemPath, Error *error)
{
    const QString path = QDir::cleanPath(itemPath);
    if (!attributes(path)) {
        fail(ENOENT, path, Access::Write, error);
        return std::nullopt;
    }
    const std::optional<QString> folder = itemReplacementDirectory(path, error);
    if (!folder)
        return std::nullopt;
    const QString aside = *folder + u'/' + lastComponent(path);
    Error stepError;
    if (!renameAt(FaultStep::MoveOriginalAside, path, aside, &stepError)) {
        removeItem(*folder);
        setError(error, stepError);
        return std::nullopt;
    }
    // Durable before any of it is removed: a crash then never brings the name back with part
    // of the item.
    if (!syncPath(parentPath(path), true, &stepError)) {
        if (renameNoReplace(aside, path, nullptr)) {
            removeItem(*folder);
            setError(error, stepError);
            return std::nullopt;
        }
        // The item did not go back: it is out of its place all the same.
        TAVREL_LOG(lcPlatformFileSystem, Warning).noquote()
            << QStringLiteral("Could not sync the folder of %1 after taking it aside: %2")
                   .arg(path, stepError.localizedDescription());
    }
    return folder;
}

bool recoverInterruptedReplacement(const QString &originalPath, const QString &backupName,
                                   Error *error)
{
    const QString original = QDir::cleanPath(originalPath);
    const QString backup = parentPath(original) + u'/'
        + (backupName.isEmpty() ? defaultBackupName(original) : backupName);
    bool recovered = exists(original);
    if (exists(backup)) {
        if (recovered)
            removeItem(backup, error);
        else
            recovered = renameNoReplace(backup, original, error);
    }
    // Replacement folders left behind: a partial or complete copy, or the old tree after an
    // exchange. Only the exact name form is touched.
    const QString prefix = u'.' + lastComponent(original) + QStringLiteral(".replace-");
    if (const std::optional<QStringList> names = contentsOfDirectory(parentPath(original), true)) {
        for (const QString &name : *names) {
            if (name.size() == prefix.size() + 6 && name.startsWith(prefix)
                && isDirectory(parentPath(original) + u'/' + name))
                removeItem(parentPath(original) + u'/' + name);
        }
    }
    return recovered;
}

bool atomicWriteFolder(const QString &destinationPath,
                       const QList<std::pair<QString, QByteArray>> &files, Error *error)
{
    const QString destination = QDir::cleanPath(destinationPath);
    for (const auto &[name, bytes] : files) {
        const QStringList segments = name.split(u'/');
        for (const QString &segment : segments)
            if (segment.isEmpty() || segment == QStringLiteral(".")
                || segment == QStringLiteral(".."))
                return fail(EINVAL, destination + u'/' + name, Access::Write, error);
    }
    const std::optional<QString> folder = itemReplacementDirectory(destination, error);
    if (!folder)
        return false;
    const QString made = *folder + u'/' + QFileInfo(destination).fileName();
    Error stepError;
    bool done = ensureDirectory(made, &stepError);
    for (const auto &[name, bytes] : files) {
        if (!done)
            break;
        const QString path = made + u'/' + name;
        done = ensureDirectory(QFileInfo(path).path(), &stepError)
            && writeDataAtomically(bytes, path, &stepError);
    }
    if (done)
        done = syncPath(made, true, &stepError)
            && replaceItem(destination, made, {}, nullptr, &stepError);
    Error removeError;
    if (!removeItem(*folder, &removeError))
        TAVREL_LOG(lcPlatformFileSystem, Info).noquote()
            << QStringLiteral("Could not remove replacement folder %1: %2")
                   .arg(*folder, removeError.localizedDescription());
    if (!done && error)
        *error = stepError;
    return done;
}

} // namespace Platform::FileSystem
