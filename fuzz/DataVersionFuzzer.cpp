// Feeds arbitrary bytes, as the contents of a data folder's "Version.txt", to the version reader
// the backup decides by: it may not crash, and the version stays within 32 bits.

#include "Library/VKTBackupAction.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(VKTBackupAction::MaximumVersionFileSize))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint64 version = VKTBackupAction::dataVersionFromData(bytes);
    if (version > std::numeric_limits<qint32>::max()
        || version < qint64(std::numeric_limits<qint32>::min()))
        std::abort();
    return 0;
}
