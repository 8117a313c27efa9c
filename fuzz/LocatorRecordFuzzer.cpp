// Feeds arbitrary bytes to the reader of the stored locator record. Whatever reads as a locator
// must write a record again, and that record must read back to a locator that writes the very
// same bytes (doubles compare by their bytes here, so NaN fields are fine).

#include "Positions/VKTLocatorDataTransformer.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto locator = VKTLocatorDataTransformer::locatorFromRecord(input);
    if (!locator)
        return 0;
    const QByteArray written = VKTLocatorDataTransformer::recordForLocator(locator.get());
    if (written.isEmpty() || written.size() > input.size())
        std::abort();
    const auto again = VKTLocatorDataTransformer::locatorFromRecord(written);
    if (!again || VKTLocatorDataTransformer::recordForLocator(again.get()) != written)
        std::abort();
    // Sorting never raises, whatever the fields hold.
    (void)locator->compare(*again);
    return 0;
}
