// Parses arbitrary text as a typed coordinate of the place search: it is either no place or a
// latitude within ±90 and a longitude within ±180, and the search over it never lists more
// than ten places.

#include "PagedEditors/VKTMapRules.h"
#include "Platform/Map/MapData.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));
    if (const auto coordinate = VKTMapRules::coordinateFromText(text)) {
        if (!(std::abs(coordinate->latitude) <= 90) || !(std::abs(coordinate->longitude) <= 180))
            std::abort();
    }
    static const Platform::MapData empty;
    if (VKTMapRules::placesForText(empty, text).size() > VKTMapRules::MaximumSuggestions)
        std::abort();
    return 0;
}
