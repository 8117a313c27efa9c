// The library window's saved frame: arbitrary text never gives a rectangle that is not finite,
// lies beyond the largest coordinate or has a negative size.

#include "InterfaceUI/VKTWindowFrame.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QRectF frame = VKTRectFromString(text);
    for (const double value : { frame.x(), frame.y(), frame.width(), frame.height() }) {
        if (!std::isfinite(value) || std::abs(value) > VKTMaximumFrameCoordinate)
            std::abort();
    }
    if (frame.width() < 0 || frame.height() < 0)
        std::abort();
    if (VKTRectFromString(VKTStringFromRect(frame)) != frame)
        std::abort();
    return 0;
}
