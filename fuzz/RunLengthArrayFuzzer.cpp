// Feeds arbitrary bytes to the keyed unarchiver with the run-length array classes allowed. A
// decoded array must answer lookups around its count, build its reverse index (when it holds
// encoded DOM ranges) without failing, and archive and decode again to the same count.

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Positions/VKTEncodedDOMRangeRLEArrayInverse.h"
#include "Positions/VKTRLEArray.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

// Decodes the input once into the base array type, then probes whichever concrete classes the
// casts match and sends the array through an archive round trip. Input that decodes to no such
// array ends the run normally. Lookup results are discarded, so only the round trip has an
// explicit check that aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    VKTRLEArray::registerClassesForKeyedUnarchiver();
    // Wraps the caller's bytes without copying them, so this array must not outlive the call.
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(
        data, true, VKTRLEArray::classNamesForSecureDecoding());
    // A failed decode gives a null pointer here, as does a root object of another class.
    const auto array = std::dynamic_pointer_cast<VKTRLEArray>(root.value<Platform::CodingPtr>());
    if (!array)
        return 0;
    const quint64 count = array->count();
    // A count of 5 probes 0, 4, 5 and 6; the conditional keeps an empty array's count - 1 from
    // wrapping to the largest quint64.
    for (const quint64 index : { quint64(0), count ? count - 1 : 0, count, count + 1 }) {
        if (auto integers = std::dynamic_pointer_cast<VKTIntegerRLEArray>(array))
            (void)integers->integerAtIndex(index);
        if (auto ranges = std::dynamic_pointer_cast<VKTRangeRLEArray>(array))
            (void)ranges->rangeAtIndex(index);
        if (auto edrs = std::dynamic_pointer_cast<VKTEncodedDOMRangeRLEArray>(array)) {
            const VKTEncodedDOMRange range = edrs->encodedDOMRangeAtIndex(index);
            if (const auto inverse
                = VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(edrs.get()))
                (void)inverse->indexForEncodedDOMRange(range);
        }
    }
    // Needs no index, so it runs once, after the loop.
    if (auto ranges = std::dynamic_pointer_cast<VKTRangeRLEArray>(array))
        ranges->enumerateBaseRangesUsingBlock([](Platform::Range, quint64, quint64, bool *) {});
    const QByteArray again = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(array)), true);
    const auto reread = std::dynamic_pointer_cast<VKTRLEArray>(
        Platform::KeyedUnarchiver::unarchivedObject(again, true,
                                                    VKTRLEArray::classNamesForSecureDecoding())
            .value<Platform::CodingPtr>());
    // Compares counts only, not elements.
    if (!reread || reread->count() != count)
        std::abort();
    return 0;
}
