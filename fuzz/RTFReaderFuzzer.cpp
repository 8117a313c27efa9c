// Feeds arbitrary bytes to the RTF reader (rich text from other programs' clipboards): it must
// never crash, and what it reads must never be longer than the data (each character costs at
// least one byte of input).

#include "Platform/Text/RTF.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto text = Platform::RTF::plainTextFromData(bytes);
    if (text && text->size() > bytes.size())
        std::abort();
    return 0;
}
