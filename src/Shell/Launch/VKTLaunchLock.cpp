/*
 * Reads small library files whole or not at all; readLockRecord turns every readSmallFile failure,
 * a missing file included, into a default-constructed record after a warning.
 */
#include "Shell/Launch/VKTLaunchLock.h"

#include "Platform/Foundation/Log.h"
#include "Shell/Launch/ShellLaunchLogging.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace VKTLaunchLock {

std::optional<QByteArray> readSmallFile(const QString &path, qint64 maximumSize)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit is requested so that an oversized file shows itself: with a limit of
    // 4096, a 5000-byte file yields 4097 bytes and is refused.
    QByteArray bytes = file.read(maximumSize + 1);
    if (bytes.size() > maximumSize)
        return std::nullopt;
    return bytes;
}

VKTProjectLibraryControllerDetail::LockRecord readLockRecord(const QString &path)
{
    const std::optional<QByteArray> bytes
        = readSmallFile(path, VKTProjectLibraryControllerDetail::MaximumLockFileSize);
    if (!bytes) {
        TAVREL_LOG(lcShellLaunch, Warning).noquote()
            << u"Lock file %1 cannot be read, taken for another user's"_s.arg(path);
        return {};
    }
    return VKTProjectLibraryControllerDetail::lockRecordFromData(*bytes);
}

} // namespace VKTLaunchLock
