// Feeds arbitrary bytes to the photo position reader: it must answer no position or one within
// range, and never crash or read outside the bytes.

#include "Platform/Media/ImageMetadata.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto position = Platform::ImageMetadata::gpsPositionFromData(bytes);
    if (position
        && (!(std::abs(position->latitude) <= 90) || !(std::abs(position->longitude) <= 180)))
        std::abort();
    return 0;
}
