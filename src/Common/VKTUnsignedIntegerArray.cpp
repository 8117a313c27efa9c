/*
 * Copies the array and reads it back from a keyed archive; decoding fills a blank instance and
 * gives null when that fails.
 */
#include "Common/VKTUnsignedIntegerArray.h"

#include <mutex>

std::shared_ptr<VKTUnsignedIntegerArray> VKTUnsignedIntegerArray::copy() const
{
    return std::shared_ptr<VKTUnsignedIntegerArray>(new VKTUnsignedIntegerArray(*this));
}

Platform::CodingPtr VKTUnsignedIntegerArray::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    std::shared_ptr<VKTUnsignedIntegerArray> array(new VKTUnsignedIntegerArray(Decoded{}));
    if (!array->decode(coder))
        return nullptr;
    return array;
}

void VKTUnsignedIntegerArray::registerClassForKeyedUnarchiver()
{
    static std::once_flag once;
    // Registers once per process, however often and from whichever threads this is called.
    std::call_once(once, [] {
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTUnsignedIntegerArray"), {}, &decodeWithCoder);
    });
}
