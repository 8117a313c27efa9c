// Feeds arbitrary bytes to the keyed unarchiver with the paged text table classes allowed. A
// decoded table must page global positions at and around its ends without failing, and archive
// again.

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTPagedTextNFDLookupTable.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

// Decodes one object, queries it as whichever of the two tables it is, then archives it. Bytes
// that decode to nothing end the run early without an abort, since a refusal is a valid answer
// here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    VKTPagedTextNFCLookupTable::registerClassForKeyedUnarchiver();
    VKTPagedTextNFDLookupTable::registerClassForKeyedUnarchiver();
    static const QStringList allowed = VKTPagedTextNFCLookupTable::classNamesForSecureDecoding()
        + VKTPagedTextNFDLookupTable::classNamesForSecureDecoding();
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size));
    // A value that is not a coding object converts to a null pointer, which the next check
    // catches.
    const Platform::CodingPtr object
        = Platform::KeyedUnarchiver::unarchivedObject(data, true, allowed)
              .value<Platform::CodingPtr>();
    if (!object)
        return 0;
    const auto ignore = [](quint64, quint64, quint64) {};
    if (auto table = std::dynamic_pointer_cast<VKTPagedTextNFCLookupTable>(object)) {
        const quint64 length = quint64(table->globalString().size());
        // A string of length 5 gives 0, 2 and 5. At 5 the two-character ranges lie wholly past the
        // end; for an empty string all three positions are 0.
        for (const quint64 g : { quint64(0), length / 2, length }) {
            (void)table->pagedLocationForGlobalLocation(g);
            (void)table->globalRangeForGlobalNFCRange(Platform::Range(qint64(g), 2));
            (void)table->globalNFCRangeForGlobalRange(Platform::Range(qint64(g), 2));
            table->enumeratePagedRangesForGlobalRange(Platform::Range(0, qint64(g)), ignore);
        }
    }
    if (auto table = std::dynamic_pointer_cast<VKTPagedTextNFDLookupTable>(object)) {
        // The last value, 2 to the power 40, still fits the signed range, but an enumeration that
        // stepped through every position would hardly finish.
        for (const quint64 l : { quint64(0), quint64(3), quint64(1) << 40 }) {
            (void)table->pagedLocationForNFDLocation(l);
            table->enumeratePagedRangesForNFDRange(Platform::Range(0, qint64(l)), ignore);
        }
    }
    // An allowed object that is neither table skips both blocks and is still archived.
    const QByteArray again
        = Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object), true);
    if (again.isEmpty())
        std::abort();
    return 0;
}
