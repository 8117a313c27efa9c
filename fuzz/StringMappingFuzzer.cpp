// Feeds arbitrary bytes to the keyed unarchiver with the string mapping classes allowed. A
// decoded mapping must answer queries at and around its ends without failing, and archive again.

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTArbitraryStringToNFCStringMapping.h"
#include "Positions/VKTComposedCharacterSequenceMapping.h"
#include "Positions/VKTNFCStringToArbitraryStringMapping.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    VKTNFCStringToArbitraryStringMapping::registerClassForKeyedUnarchiver();
    VKTArbitraryStringToNFCStringMapping::registerClassForKeyedUnarchiver();
    VKTNFDStringToArbitraryStringMapping::registerClassesForKeyedUnarchiver();
    VKTComposedCharacterSequenceMapping::registerClassForKeyedUnarchiver();
    static const QStringList allowed = VKTRLEArray::classNamesForSecureDecoding()
        + VKTNFDStringToArbitraryStringMapping::classNamesForSecureDecoding()
        + QStringList { QStringLiteral("VKTNFCStringToArbitraryStringMapping"),
                        QStringLiteral("VKTArbitraryStringToNFCStringMapping"),
                        QStringLiteral("VKTComposedCharacterSequenceMapping") };
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const Platform::CodingPtr object
        = Platform::KeyedUnarchiver::unarchivedObject(data, true, allowed)
              .value<Platform::CodingPtr>();
    if (!object)
        return 0;
    for (const quint64 i : { quint64(0), quint64(1), quint64(7), quint64(1) << 40 }) {
        const Platform::Range range(qint64(i), 3);
        if (auto m = std::dynamic_pointer_cast<VKTNFCStringToArbitraryStringMapping>(object))
            (void)m->codeUnitRangeForNFCRange(range);
        if (auto m = std::dynamic_pointer_cast<VKTArbitraryStringToNFCStringMapping>(object))
            (void)m->NFCRangeForCodeUnitRange(range);
        if (auto m = std::dynamic_pointer_cast<VKTNFDStringToArbitraryStringMapping>(object))
            (void)m->targetRangeForNFDRange(range);
        if (auto m = std::dynamic_pointer_cast<VKTComposedCharacterSequenceMapping>(object)) {
            (void)m->composedCharacterSequenceRangeForCodeUnitRange(range);
            (void)m->codeUnitRangeForComposedCharacterSequenceRange(VKTNaturalRangeMake(i, 2));
            (void)m->composedCharacterSequenceIndexAtCodeUnitIndex(m->lengthInCodeUnits());
        }
    }
    const QByteArray again
        = Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object), true);
    if (again.isEmpty())
        std::abort();
    return 0;
}
