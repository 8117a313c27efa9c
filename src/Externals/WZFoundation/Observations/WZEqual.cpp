#include "Externals/WZFoundation/Observations/WZEqual.h"

#include "Platform/Foundation/ObjectValue.h"

bool WZEqual(const QVariant &a, const QVariant &b)
{
    const bool aNil = Platform::isNil(a);
    const bool bNil = Platform::isNil(b);
    if (aNil || bNil)
        return aNil && bNil;
    return a == b;
}

bool WZNotEqual(const QVariant &a, const QVariant &b)
{
    return !WZEqual(a, b);
}
