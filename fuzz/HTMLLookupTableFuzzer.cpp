// Feeds arbitrary bytes to the keyed unarchiver with the HTML lookup table's classes allowed. A
// decoded table must convert positions at and around the ends of its text both ways without
// failing, and archive again.

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Positions/VKTHTMLLookupTable.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    VKTHTMLLookupTable::registerClassForKeyedUnarchiver();
    static const QStringList allowed = VKTHTMLLookupTable::classNamesForSecureDecoding();
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size));
    (void)VKTTextLookupTable::stringFromLookupTableKeyedArchiveData(data);
    const auto table = std::dynamic_pointer_cast<VKTHTMLLookupTable>(
        Platform::KeyedUnarchiver::unarchivedObject(data, true, allowed)
            .value<Platform::CodingPtr>());
    if (!table)
        return 0;
    const quint64 length = table->codeUnitLength();
    for (const quint64 index : { quint64(0), length / 2, length, length + 1 }) {
        for (const VKTLocationPosition position : { 0, 1 }) {
            const VKTHTMLLocation location = table->HTMLLocationForCodeUnitIndex(index, position);
            (void)table->codeUnitIndexForHTMLLocation(location);
        }
        const VKTHTMLRange range = table->HTMLRangeForCodeUnitRange(
            Platform::Range(qint64(index), qint64(length - std::min(index, length))));
        (void)table->codeUnitRangeForHTMLRange(range);
        (void)table->substringWithHTMLRange(range);
        (void)table->naturalRangeForHTMLRange(range);
        (void)table->HTMLRangeForNaturalRange(VKTNaturalRangeMake(index, 1));
        (void)table->naturalRangeIsUndeletable(VKTNaturalRangeMake(index, 2));
        (void)table->nextWordFromNaturalIndex(index, index % 2 == 0);
    }
    (void)table->codeUnitRangesForHorizontalRuleElements();
    (void)table->description();
    const QByteArray again = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(table)), true);
    if (again.isEmpty())
        std::abort();
    return 0;
}
