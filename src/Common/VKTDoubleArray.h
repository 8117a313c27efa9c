#pragma once

#include "Common/VKTNumericArray.h"

struct VKTDoubleArrayTraits
{
    using Element = double;
    static QString className() { return QStringLiteral("VKTDoubleArray"); }
    static QString getMessage()
    {
        return QStringLiteral("Cannot get number at index %lu which is outside of number of "
                              "values %lu");
    }
    static QString setMessage()
    {
        return QStringLiteral("Cannot set number at index %lu which is outside of number of "
                              "values %lu");
    }
    static QString elementFormat() { return QStringLiteral("%f"); }
    static QVariant formatArgument(double value) { return value; }
};

/*!
    \brief A fixed-size array of 64-bit floating-point numbers (see VKTNumericArray).
*/
class VKTDoubleArray : public VKTNumericArray<VKTDoubleArrayTraits>
{
public:
    using VKTNumericArray::VKTNumericArray;

    // A new array with the same count and elements.
    [[nodiscard]] std::shared_ptr<VKTDoubleArray> copy() const;

    // Registers the keyed-archive decoder of the class (once; thread-safe). Call it before
    // decoding archives that hold arrays.
    static void registerClassForKeyedUnarchiver();

private:
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);

    VKTDoubleArray(const VKTDoubleArray &) = default;
};
