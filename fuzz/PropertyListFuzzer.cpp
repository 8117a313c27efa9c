// Feeds arbitrary bytes to the property-list reader. Whatever it accepts must be writable again
// in binary, and the binary form must read back to the same bytes (no value the reader makes may
// be lost or changed by the writer); XML output, when the value fits XML, must read back too.

#include "Platform/Archiving/PropertyList.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using Platform::PropertyList;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Platform::Error error;
    const QVariant value = PropertyList::fromData(input, nullptr, &error);
    if (!value.isValid()) {
        if (error.isNull())
            std::abort(); // a failure must always say why
        return 0;
    }
    const QByteArray binary = PropertyList::toData(value, PropertyList::Format::Binary);
    if (binary.isEmpty())
        std::abort();
    const QVariant again = PropertyList::fromData(binary);
    if (!again.isValid() || PropertyList::toData(again, PropertyList::Format::Binary) != binary)
        std::abort();
    const QByteArray xml = PropertyList::toData(value, PropertyList::Format::XML);
    if (!xml.isEmpty()) {
        const QVariant fromXML = PropertyList::fromData(xml);
        if (!fromXML.isValid() || PropertyList::toData(fromXML, PropertyList::Format::XML) != xml)
            std::abort();
    }
    return 0;
}
