/*
 * Orders optional colours by hue; Qt's −1 for greys is raised to 0, so a grey and a pure red
 * compare equal.
 */
#include "EntityLists/VKTEntitiesSortKeys.h"

#include <algorithm>

namespace VKTEntitiesSortKeys {

int compareHues(const std::optional<QColor> &a, const std::optional<QColor> &b)
{
    return compareWithMissingFirst(a, b, [](const QColor &x, const QColor &y) {
        const float hx = std::max(0.0f, x.hsvHueF());
        const float hy = std::max(0.0f, y.hsvHueF());
        return hx < hy ? -1 : (hx > hy ? 1 : 0);
    });
}

} // namespace VKTEntitiesSortKeys
