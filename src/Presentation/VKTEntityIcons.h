#pragma once

#include <QImage>
#include <QString>

/*!
    The entity icons: bundle images named "VKTNewIcon_" with the kind and, where they apply, the
    suffixes "_Smart", "_Commented" and "_Dimmed" in that order. Each is an SVG resource under
    "Icons" of the main bundle, drawn once per process at 16 × 16 points (at twice the pixels, for
    high-density screens) and shared; callers do not change it. Any thread.
*/
namespace VKTEntityIcons {

inline constexpr int iconPointSize = 16;

// "VKTNewIcon_<kind>[_Smart][_Commented][_Dimmed]".
QString iconName(const QString &kind, bool smart, bool commented, bool dimmed);

// The shared image of the icon \a name, 16 × 16 points; a null image (and one Warning) when the
// bundle has no such icon or it does not draw.
QImage namedIcon(const QString &name);

} // namespace VKTEntityIcons
