// Feeds arbitrary bytes to the readers of the synchronisation clients' configuration files (the
// first byte chooses: 'D' Dropbox's info.json, 'C' a Cloud Drive settings file, anything else
// OneDrive's global.ini and account file, split at the first NUL). They must answer a path or
// nothing, never crash, and OneDrive's reader must never ask for a file outside its folder.

#include "Library/NSURL+VKTAdditions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0]) {
    case 'D':
        VKTAdditions::Detail::dropboxPathFromInfo(bytes);
        break;
    case 'C': {
        bool usable = false;
        const auto path = VKTAdditions::Detail::cloudDriveSyncPathFromSettings(bytes, &usable);
        if (path && !usable)
            std::abort();
        break;
    }
    default: {
        const qsizetype split = bytes.indexOf('\0');
        const QByteArray global = split < 0 ? bytes : bytes.left(split);
        const QByteArray account = split < 0 ? QByteArray() : bytes.mid(split + 1);
        VKTAdditions::Detail::oneDrivePathFromSettings(
            global, [&account](const QString &fileName) -> std::optional<QByteArray> {
                if (fileName.contains(u'/') || fileName == u".ini" || fileName.contains(QChar(0)))
                    std::abort();
                return account;
            });
        break;
    }
    }
    return 0;
}
