// Feeds arbitrary bytes, read as a property list, to the reading of the agreement window's saved
// choices: reading never fails, and the state written from what was read reads back equal.

#include "Agreement/VKTAgreementWindowState.h"
#include "Platform/Archiving/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariant value = Platform::PropertyList::fromData(bytes);
    if (value.typeId() != QMetaType::QVariantMap)
        return 0;
    const VKTAgreementWindowState state = VKTAgreementWindowState::fromStateData(value.toMap());
    if (!(VKTAgreementWindowState::fromStateData(state.stateData()) == state))
        std::abort();
    return 0;
}
