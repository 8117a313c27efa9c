#pragma once

#include "Interface/VKTNameSortKey.h"

#include <QColor>

#include <optional>

/*!
    Sort keys and comparisons of entity list columns. Names sort by VKTNameSortKey (read once per
    object; the fetched-results controller keys its name orders the same way).
*/
namespace VKTEntitiesSortKeys {

using VKTNameSortKeys::compareNameSortKeys;
using VKTNameSortKeys::nameSortKey;

// Values that may be missing: missing first, then \a compare.
template<typename T, typename Compare>
int compareWithMissingFirst(const std::optional<T> &a, const std::optional<T> &b, Compare compare)
{
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    return compare(*a, *b);
}

// Colours by hue (0 to 1); a colour without hue (greys: Qt's −1) counts as hue 0 and no colour
// comes first.
int compareHues(const std::optional<QColor> &a, const std::optional<QColor> &b);

} // namespace VKTEntitiesSortKeys
