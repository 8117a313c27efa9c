#include "Externals/WZFoundation/SplitView/WZSeparatorColor_p.h"

namespace WZSeparatorColor {

QColor forLevel(quint64 level, bool active)
{
    // Greys from dark (level 0) to light (level 2); inactive windows draw them lighter.
    static const QColor activeColors[] = { QColor(0x9a, 0x9a, 0x9a), QColor(0xb8, 0xb8, 0xb8),
                                           QColor(0xd4, 0xd4, 0xd4) };
    static const QColor inactiveColors[] = { QColor(0xc4, 0xc4, 0xc4), QColor(0xd2, 0xd2, 0xd2),
                                             QColor(0xe2, 0xe2, 0xe2) };
    if (level > 2)
        return QColor();
    return active ? activeColors[level] : inactiveColors[level];
}

} // namespace WZSeparatorColor
