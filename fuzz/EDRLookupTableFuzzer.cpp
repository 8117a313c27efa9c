// Feeds arbitrary bytes to the keyed unarchiver with the EDR lookup table's classes allowed. A
// decoded table must answer conversions at and around its ends without failing, and archive
// again.

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Positions/VKTEDRLookupTable.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

// Each input takes one pass: unarchive, cast to the table type, query at positions derived from
// the table's own length, then archive the decoded object again. Input that does not decode to a
// table ends the run early and counts as a normal outcome. The query results are discarded, so
// within this function only an empty second archive aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    VKTEDRLookupTable::registerClassForKeyedUnarchiver();
    static const QStringList allowed = VKTEDRLookupTable::classNamesForSecureDecoding();
    // No copy is made: the array borrows the caller's buffer, which stays valid for this call.
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const Platform::CodingPtr object
        = Platform::KeyedUnarchiver::unarchivedObject(data, true, allowed)
              .value<Platform::CodingPtr>();
    const auto table = std::dynamic_pointer_cast<VKTEDRLookupTable>(object);
    if (!table)
        return 0;
    const quint64 length = table->naturalLength();
    // A length of 10 probes 0, 5, 10 and 11; a length of 0 probes 0 three times, then 1.
    for (const quint64 n : { quint64(0), length / 2, length, length + 1 }) {
        const VKTEncodedDOMRange range = table->encodedDOMRangeForNaturalRange({ n, 0 });
        (void)table->encodedDOMRangeForNaturalRange({ 0, n });
        (void)table->encodedDOMRangeAtNaturalIndex(n);
        (void)table->codeUnitRangeForEncodedDOMRange(range);
        (void)table->naturalRangeForEncodedDOMRange(VKTEncodedDOMRangeMake(
            range.startElementID, range.startTextNodeIndex, range.startOffset, range.endElementID,
            range.endTextNodeIndex, range.endOffset + 1));
        (void)table->encodedDOMRangeForElementWithID(qint64(n));
    }
    (void)table->description();
    const QByteArray again
        = Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object), true);
    if (again.isEmpty())
        std::abort();
    return 0;
}
