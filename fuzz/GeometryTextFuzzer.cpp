// Feeds arbitrary text to the reader of the page's geometry text: it must never crash, and every
// rectangle it keeps must be finite, so no later union or comparison meets NaN or infinity.

#include "TextView/VKTTextLocatorGeometry.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto geometry = VKTTextLocatorGeometry::initWithRawGeometryData(text);
    for (const Platform::Rect &rect : geometry.selectionRects()) {
        if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y)
            || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height)) {
            std::abort();
        }
    }
    if (!std::isfinite(geometry.pageXOffset()) || !std::isfinite(geometry.pageYOffset()))
        std::abort();
    const Platform::Rect frame = geometry.frame();
    (void)frame;
    return 0;
}
