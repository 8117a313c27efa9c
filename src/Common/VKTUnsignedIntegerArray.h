/*
 * Supplies the element type, class name, messages and number format that turn the shared numeric
 * array template into one for unsigned 64-bit integers.
 */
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
    // The value goes out as signed to match the %li format above, so 18446744073709551615 is
    // handed over as -1.
    static QVariant formatArgument(quint64 value) { return QVariant::fromValue(qint64(value)); }
};

// A fixed-size array of unsigned 64-bit integers (see VKTNumericArray).
using VKTUnsignedIntegerArray = VKTNumericArray<VKTUnsignedIntegerArrayTraits>;
