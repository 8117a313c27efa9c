// Feeds arbitrary bytes, as the contents of "Lock.plist", to the lock reader: it may not crash,
// and whatever it keeps has the type the lock's keys hold.

#include "Library/VKTProjectLibraryController.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(VKTProjectLibraryControllerDetail::MaximumLockFileSize))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const VKTProjectLibraryControllerDetail::LockRecord record
        = VKTProjectLibraryControllerDetail::lockRecordFromData(bytes);
    if (record.userID && record.userID->isNull())
        std::abort();
    if (record.creationDate && !record.creationDate->isValid())
        std::abort();
    if (record.modificationDate && !record.modificationDate->isValid())
        std::abort();
    return 0;
}
