#pragma once

#include "Common/VKTInterfaceColorList.h"

#include <QColor>
#include <QGradient>

#include <optional>

// The one place from which views take their colours. Four families: the platform's standard
// colours (read from the application palette on every call), fixed colours named after their
// components (made once, on first use), colours named after their use, and a two-stop gradient
// made from one colour. The colour lists are in VKTInterfaceColorList.h.
// Thread: any; the palette-backed colours read the application palette of the GUI thread.
class VKTInterfaceColor
{
public:
    VKTInterfaceColor() = delete;

#define VKT_DECLARE_COLOR(name, ...) static QColor name();
    VKT_INTERFACE_SYSTEM_COLORS(VKT_DECLARE_COLOR, VKT_DECLARE_COLOR)
    VKT_INTERFACE_FIXED_COLORS(VKT_DECLARE_COLOR, VKT_DECLARE_COLOR)
    VKT_INTERFACE_SEMANTIC_COLORS(VKT_DECLARE_COLOR, VKT_DECLARE_COLOR, VKT_DECLARE_COLOR)
#undef VKT_DECLARE_COLOR

    // The grey of |whiteLevel| (0…1) with alpha 1.0; each level gives its own colour.
    static QColor calibratedWhite_alpha_1_0(double whiteLevel);

    // Divider colours by nesting level (0, 1 or 2) and whether the window is key or main; none
    // for any other level.
    static std::optional<QColor> separatorColorForLevel(quint64 level, bool active);

    // The two stops of a gradient that fills a shape in |color|: a lighter tone at 0.0 and the
    // colour itself at 1.0, both opaque. Pure white starts from grey 0.95 instead.
    static QGradientStops gradientStopsWithColor(const QColor &color);

    // Brings an RGB triple whose largest component exceeds 1.0 back into range, keeping the sum
    // of the components (and so the brightness) and as much of the hue as it can.
    static void redistributeRed(double &red, double &green, double &blue);
};
