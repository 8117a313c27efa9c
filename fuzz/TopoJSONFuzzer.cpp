// Reads the offline map's outlines and names from arbitrary bytes: the first half as the
// outlines' GeoJSON, the rest as the names' list. A read either fails with a message or gives
// countries whose boxes and levels hold only finite map points inside the world.

#include "Platform/Map/MapData.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const qsizetype half = data.size() / 2;
    QString error;
    const auto map = Platform::MapData::fromJSON(data.left(half), data.mid(half), &error);
    if (!map) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    for (const Platform::MapData::Country &country : map->countries()) {
        if (country.levels.size() != size_t(Platform::MapData::LevelCount))
            std::abort();
        for (const auto &rings : country.levels)
            for (const QPolygonF &ring : rings)
                for (const QPointF &point : ring)
                    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || point.x() < 0
                        || point.x() > Platform::Map::WorldSize || point.y() < -1
                        || point.y() > Platform::Map::WorldSize + 1)
                        std::abort();
    }
    return 0;
}
