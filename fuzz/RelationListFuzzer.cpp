// Feeds arbitrary bytes, read as a property list, to the reader of the default relation lists:
// entries of the wrong shape must be left out, never crash, and every entry kept must be usable.

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTRelation.h"
#include "Platform/Archiving/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto entries
        = VKTRelation::relationEntriesFromList(Platform::PropertyList::fromData(bytes), u"fuzz"_qs);
    for (const auto &[uuid, values] : entries) {
        if (QUuid::fromString(uuid).isNull())
            std::abort();
        const QVariant preset = values.value(u"colorPreset"_qs, 0);
        if (preset.toLongLong() < 0 || preset.toLongLong() >= VKTColor::PresetCount)
            std::abort();
        const QVariant name = values.value(u"name"_qs);
        if (name.isValid() && name.typeId() != QMetaType::QString)
            std::abort();
    }
    return 0;
}
