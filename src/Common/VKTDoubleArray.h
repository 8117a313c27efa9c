/*
 * Binds the generic numeric array to double through a traits struct holding its name, messages and
 * formatting.
 */
#pragma once

#include "Common/VKTNumericArray.h"

struct VKTDoubleArrayTraits
{
    using Element = double;
    // The same text is registered in VKTDoubleArray.cpp; change both together.
    static QString className() { return QStringLiteral("VKTDoubleArray"); }
    // The wording takes the index first and the number of values second.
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

// A fixed-size array of 64-bit floating-point numbers (see VKTNumericArray).
using VKTDoubleArray = VKTNumericArray<VKTDoubleArrayTraits>;
