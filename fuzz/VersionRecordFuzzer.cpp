// Feeds arbitrary bytes to the version-record reader: it must answer a number below 2^63 or no
// record, never crash, and read the same number again from its own decimal text.

#include "Shell/VKTApplicationVersion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<quint64> number
        = VKTApplicationVersion::migrationNumberFromVersionRecord(bytes);
    if (!number)
        return 0;
    if (*number > quint64(std::numeric_limits<qint64>::max()))
        std::abort();
    if (VKTApplicationVersion::migrationNumberFromVersionRecord(QByteArray::number(*number))
        != number)
        std::abort();
    return 0;
}
