// Feeds arbitrary bytes to the HEIF and HEIC image reader: it must answer a null image with an
// error, or an image within its size limits, and never crash or read outside the bytes. The
// seeds include HEVC and AV1 streams that declare a huge picture in a small container, which the
// reader refuses before decoding (a decoder sized by them took 0.6 to 1.7 GB).

#include "Platform/Media/HEIFImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Platform::Error error;
    const QImage image = Platform::HEIFImage::imageFromData(bytes, &error);
    if (image.isNull() && error.isNull())
        std::abort();
    if (!image.isNull() && (image.width() > 16384 || image.height() > 16384))
        std::abort();
    return 0;
}
