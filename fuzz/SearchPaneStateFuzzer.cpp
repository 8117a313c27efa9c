// The project search pane's saved options: arbitrary bytes, read as a property list, restored
// over the defaults. Whatever comes in, the options are in range (expansion 0 to 6, elements
// below 8, scope below 2048), and restoring what they write gives them back.

#include "Platform/Archiving/PropertyList.h"
#include "PreviewsUI/VKTProjectSearchOptions.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QVariant value = Platform::PropertyList::fromData(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (value.typeId() != QMetaType::QVariantMap)
        return 0;
    const VKTProjectSearchOptions options
        = VKTProjectSearchOptions::restored(VKTProjectSearchOptions(), value.toMap());
    if (options.extend > 6 || options.elements > 7 || options.scope > 2047)
        std::abort();
    const VKTProjectSearchOptions again
        = VKTProjectSearchOptions::restored(VKTProjectSearchOptions(), options.stateData());
    if (!(again == options))
        std::abort();
    return 0;
}
