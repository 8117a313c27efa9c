#pragma once

#include "Common/VKTNumericArray.h"

struct VKTUnsignedIntegerArrayTraits
{
    using Element = quint64;
    static QString className() { return QStringLiteral("VKTUnsignedIntegerArray"); }
    static QString getMessage()
    {
        return QStringLiteral("Cannot get value at index %lu which is outside of number of "
                              "values %lu");
    }
    static QString setMessage()
    {
        return QStringLiteral("Cannot set value at index %lu which is outside of number of "
                              "values %lu");
    }
    static QString elementFormat() { return QStringLiteral("%li"); }
    static QVariant formatArgument(quint64 value) { return QVariant::fromValue(qint64(value)); }
};

/*!
    \brief A fixed-size array of unsigned 64-bit integers (see VKTNumericArray).
*/
class VKTUnsignedIntegerArray : public VKTNumericArray<VKTUnsignedIntegerArrayTraits>
{
public:
    using VKTNumericArray::VKTNumericArray;

    // A new array with the same count and elements.
    [[nodiscard]] std::shared_ptr<VKTUnsignedIntegerArray> copy() const;

    // Registers the keyed-archive decoder of the class (once; thread-safe). Call it before
    // decoding archives that hold arrays.
    static void registerClassForKeyedUnarchiver();

private:
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);

    VKTUnsignedIntegerArray(const VKTUnsignedIntegerArray &) = default;
};
