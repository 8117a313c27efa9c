// Feeds arbitrary bytes to the user password check as a stored value: it must answer false or
// true, never crash, and pass a non-empty candidate only for the two stored forms (16 bytes, or a
// verifier of the current form). Inputs that ask for many iterations are checked for their form
// only, so one input stays fast.

#include "ModelKit/Model/VKTProjectProxy.h"
#include "Presentation/VKTUser+VKTView.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QUuid user(0x00112233, 0x4455, 0x6677, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff);
    const bool current = VKTProjectProxy::isCurrentProjectPasswordHash(bytes);
    if (current && qFromBigEndian<quint32>(bytes.constData() + 1) > 2000)
        return 0;
    const bool valid = VKTUserView::checkPasswordHash(bytes, user, u"x"_qs);
    if (valid && !current && bytes.size() != 16)
        std::abort();
    if (VKTUserView::checkPasswordHash(bytes, QUuid(), u"x"_qs) && bytes.size() != 16)
        std::abort();
    return 0;
}
