// Feeds arbitrary bytes, read as a property list, to the preset colour table: entries of the
// wrong shape must be left out, never crash, and every entry kept must be usable.

#include "ModelKit/Model/VKTColor.h"
#include "Platform/Archiving/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QHash<qint64, QVariantMap> table
        = VKTColor::presetTableFromList(Platform::PropertyList::fromData(bytes));
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.key() < 0 || it.key() >= VKTColor::PresetCount
            || QUuid::fromString(it.value().value(u"UUIDString"_qs).toString()).isNull())
            std::abort();
    }
    return 0;
}
