// Feeds arbitrary text to the reader of the page's compact layout measurement: it must never
// crash or overflow, and every rectangle it answers must be finite.

#include "TextView/VKTGeometryIndex.h"

#include <QJsonObject>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkFinite(const QList<Platform::Rect> &rects)
{
    for (const Platform::Rect &rect : rects) {
        if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y)
            || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString texts = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const VKTGeometryIndex index = VKTGeometryIndex::fromSnapshot(QJsonObject {
        { QStringLiteral("generation"), 1 },
        { QStringLiteral("layout"), 1 },
        { QStringLiteral("texts"), texts },
    });
    for (qint64 element = 0; element < 3; ++element) {
        for (qint64 offset = -1; offset < 4; ++offset)
            checkFinite(index.caretRects(element, 0, offset));
    }
    const VKTEncodedDOMRange range = index.rangeForPoint(Platform::Point { 10, 10 });
    checkFinite(index.rectsForRange(range));
    for (const VKTVerticalExtent &extent : index.verticalExtents())
        (void)extent;
    return 0;
}
