// Feeds arbitrary bytes, read as a property list, to the reading of an agreement session's saved
// choices: reading never fails, and the state written from what was read reads back equal.

#include "Agreement/VKTAgreementSession.h"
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
    const VKTAgreementSessionState state = VKTAgreementSessionState::fromStateData(value.toMap());
    if (!(VKTAgreementSessionState::fromStateData(state.stateData()) == state))
        std::abort();
    return 0;
}
