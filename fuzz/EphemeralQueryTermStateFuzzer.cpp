// Feeds arbitrary bytes, read as a property list, to the rebuilding of saved query terms: the
// rebuilt tree must never fail, validation must answer, and a valid tree must stay valid after
// being written and rebuilt again.

#include "Platform/Archiving/PropertyList.h"
#include "Query/VKTEphemeralQueryTerm+VKTRestoreableData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    namespace Restore = VKTEphemeralQueryTermRestoreableData;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariant value = Platform::PropertyList::fromData(bytes);
    if (value.typeId() != QMetaType::QVariantMap)
        return 0;
    const VKTEphemeralQueryTermPointer term = Restore::restoreTermWithData(value.toMap(), nullptr);
    if (!term)
        std::abort();
    const bool valid = Restore::validate(*term);
    (void)term->description();
    const VKTEphemeralQueryTermPointer again
        = Restore::restoreTermWithData(Restore::stateDataForRestoration(*term), nullptr);
    if (Restore::validate(*again) != valid)
        std::abort();
    return 0;
}
