#pragma once

#include "Platform/Foundation/Numbers.h"

#include <QVariant>

/*!
    Makes QVariant usable as a QHash / QSet key (Qt 6.4 has no qHash for it). Numbers hash by
    value (Platform::Numbers::hash), so 1 and 1.0 land in the same bucket, where QVariant's own ==
    finds them equal; other values hash by their type and contents as Platform::Numbers::hash
    defines.
*/
inline size_t qHash(const QVariant &value, size_t seed = 0) noexcept
{
    return Platform::Numbers::hash(value, seed);
}
