// Feeds arbitrary bytes, as a quotation's stored locator, to the conversion the model migration
// makes at 10 to 11. A value it replaces must become a current locator record that reads back as
// a locator; every other value is kept as stored.

#include "Migration/Policies/VKTQuotationMigrationPolicy10To11.h"
#include "Positions/VKTLocatorDataTransformer.h"
#include "Positions/VKTLocatorType.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray stored(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QByteArray> record
        = VKTQuotationMigrationPolicy10To11::migratedLocatorRecord(stored);
    if (!record)
        return 0;
    // Only an older archive is replaced, and by a whole current record.
    if (VKTLocatorDataTransformer::locatorTypeOfRecord(stored) != VKTLocatorTypeNone)
        std::abort();
    if (!VKTLocatorDataTransformer::locatorFromRecord(*record))
        std::abort();
    return 0;
}
