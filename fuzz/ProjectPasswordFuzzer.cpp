// Feeds arbitrary bytes to the project password check as a stored verifier: it must answer
// false or true, never crash, and never accept bytes of neither form. Inputs that ask for many
// iterations are checked for their form only, so one input stays fast.

#include "ModelKit/Model/VKTProjectProxy.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QUuid project(0x00112233, 0x4455, 0x6677, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff);
    const bool current = VKTProjectProxy::isCurrentProjectPasswordHash(bytes);
    if (current && qFromBigEndian<quint32>(bytes.constData() + 1) > 2000)
        return 0;
    const bool valid = VKTProjectProxy::isValidProjectPasswordHash(bytes, project, u"x"_qs);
    if (valid && !current && bytes.size() != 20)
        std::abort();
    return 0;
}
