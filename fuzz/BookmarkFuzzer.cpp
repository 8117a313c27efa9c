// Feeds arbitrary bytes to the bookmark reader: it must answer "unreadable" or a record, never
// crash, and a record it accepts must write back to the same bytes.

#include "Platform/FileSystem/Bookmark.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto bookmark = Platform::Bookmark::fromData(bytes);
    if (bookmark && bookmark->data() != bytes)
        std::abort();
    Platform::Bookmark::storedPath(bytes);
    return 0;
}
