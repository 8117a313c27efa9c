// Feeds arbitrary bytes to the readers of integer-map data of every value kind and of the pointer
// arrays. Whatever reads must write back the same entries and read again.

#include "Positions/VKTIntegerMapTable.h"
#include "Positions/VKTPointerArray.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

template<class Map> void fuzzIntegerMap(const QByteArray &data)
{
    const auto map = Map::fromData(data);
    if (!map)
        return;
    const QByteArray written = map->data();
    const auto again = Map::fromData(written);
    if (!again || again->count() != map->count() || again->data() != written)
        std::abort();
    // The predecessor search walks the key cache.
    (void)VKTMapIntegerKeyLessThanOrEqualToKey(*map, 0);
}

template<class Array> void fuzzPointerArray(const QByteArray &data)
{
    const auto array = Array::fromData(data);
    if (!array)
        return;
    const QByteArray written = array->data();
    const auto again = Array::fromData(written);
    if (!again || again->data() != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size));
    fuzzIntegerMap<VKTIntegerToIntegerMapTable>(data);
    fuzzIntegerMap<VKTIntegerToRangeMapTable>(data);
    fuzzIntegerMap<VKTIntegerToEncodedDOMRangeMapTable>(data);
    fuzzIntegerMap<VKTIntegerToHTMLElementMapTable>(data);
    fuzzIntegerMap<VKTIntegerToHTMLElementToCUIndexMappingMapTable>(data);
    fuzzIntegerMap<VKTIntegerToCUIndexToHTMLLocationMappingMapTable>(data);
    fuzzPointerArray<VKTIntegerPointerArray>(data);
    fuzzPointerArray<VKTRangePointerArray>(data);
    fuzzPointerArray<VKTEncodedDOMRangePointerArray>(data);
    return 0;
}
