/*
 * Supplies copying, decoding and unarchiver registration for the double array; registration hands
 * decodeWithCoder over as the factory, and call_once makes repeated or concurrent calls harmless.
 */
#include "Common/VKTDoubleArray.h"

#include <mutex>

std::shared_ptr<VKTDoubleArray> VKTDoubleArray::copy() const
{
    return std::shared_ptr<VKTDoubleArray>(new VKTDoubleArray(*this));
}

Platform::CodingPtr VKTDoubleArray::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    std::shared_ptr<VKTDoubleArray> array(new VKTDoubleArray(Decoded{}));
    // A failed decode discards the new object, so callers get null and not a half-filled array.
    if (!array->decode(coder))
        return nullptr;
    return array;
}

void VKTDoubleArray::registerClassForKeyedUnarchiver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTDoubleArray"), {}, &decodeWithCoder);
    });
}
