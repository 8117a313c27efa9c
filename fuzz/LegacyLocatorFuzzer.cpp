// Feeds arbitrary bytes to the reader of the old keyed-archive form of locators (secure decoding
// with only the locator classes allowed). Whatever decodes must archive again, and that archive
// must decode to a locator that archives to the very same bytes.

#include "Positions/VKTLegacyLocatorCoding.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Platform::Error error;
    const auto locator = VKTLegacyLocatorCoding::locatorWithArchivedData(input, &error);
    if (!locator)
        return 0;
    if (!error.isNull())
        std::abort(); // a result and an error at once
    const QByteArray archived = VKTLegacyLocatorCoding::archivedDataWithLocator(*locator);
    if (archived.isEmpty())
        std::abort();
    const auto again = VKTLegacyLocatorCoding::locatorWithArchivedData(archived);
    if (!again || VKTLegacyLocatorCoding::archivedDataWithLocator(*again) != archived)
        std::abort();
    (void)locator->compare(*again);
    return 0;
}
