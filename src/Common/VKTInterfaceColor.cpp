/*
 * Defines the interface colours by expanding colour lists with function-generating macros, and
 * computes separators and gradients. Palette and each-call colours are evaluated on every call,
 * while cached ones keep the value of their first use. For a gradient, a colour is brightened and
 * then passed through redistributeRed, which brings its components back into range.
 */
#include "Common/VKTInterfaceColor.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace {

QColor rgba(double red, double green, double blue, double alpha)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

QColor grey(double whiteLevel, double alpha)
{
    return rgba(whiteLevel, whiteLevel, whiteLevel, alpha);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor paletteColor(QPalette::ColorGroup group, QPalette::ColorRole role)
{
    // Without a GUI application the default palette stands in. (qGuiApp is a plain cast of the
    // application instance, so it is not null under a QCoreApplication: ask for the class.)
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    // Fetched on each call, so a changed application palette shows up in the next colour asked
    // for.
    const QPalette palette = gui ? QGuiApplication::palette() : QPalette();
    return palette.color(group, role);
}

} // namespace

#define VKT_DEFINE_PALETTE(name, group, role)                                                      \
    QColor VKTInterfaceColor::name()                                                               \
    {                                                                                              \
        return paletteColor(group, role);                                                          \
    }
#define VKT_DEFINE_EACH_CALL(name, expression)                                                     \
    QColor VKTInterfaceColor::name()                                                               \
    {                                                                                              \
        return expression;                                                                         \
    }
// The static is initialised once, on the first call, and thread-safely; an expression that depends
// on the palette would freeze here.
#define VKT_DEFINE_CACHED(name, expression)                                                        \
    QColor VKTInterfaceColor::name()                                                               \
    {                                                                                              \
        static const QColor color = expression;                                                    \
        return color;                                                                              \
    }
#define VKT_DEFINE_RGB(name, r, g, b, a) VKT_DEFINE_CACHED(name, rgba(r, g, b, a))
#define VKT_DEFINE_WHITE(name, w, a) VKT_DEFINE_CACHED(name, grey(w, a))

VKT_INTERFACE_SYSTEM_COLORS(VKT_DEFINE_PALETTE, VKT_DEFINE_EACH_CALL)
VKT_INTERFACE_FIXED_COLORS(VKT_DEFINE_RGB, VKT_DEFINE_WHITE)
// There is no appearance catalogue on this platform: a named colour is its fallback, made on each
// call as an appearance-following colour would be looked up.
VKT_INTERFACE_SEMANTIC_COLORS(VKT_DEFINE_EACH_CALL, VKT_DEFINE_CACHED, VKT_DEFINE_EACH_CALL)

#undef VKT_DEFINE_PALETTE
#undef VKT_DEFINE_EACH_CALL
#undef VKT_DEFINE_CACHED
#undef VKT_DEFINE_RGB
#undef VKT_DEFINE_WHITE

QColor VKTInterfaceColor::calibratedWhite_alpha_1_0(double whiteLevel)
{
    return grey(whiteLevel, 1.0);
}

std::optional<QColor> VKTInterfaceColor::separatorColorForLevel(quint64 level, bool active)
{
    // Levels count from 0 but the colour names from 1: level 0 gives the level1 pair, and anything
    // above 2 has no separator.
    switch (level) {
    case 0:
        return active ? level1ActiveSeparator() : level1InactiveSeparator();
    case 1:
        return active ? level2ActiveSeparator() : level2InactiveSeparator();
    case 2:
        return active ? level3ActiveSeparator() : level3InactiveSeparator();
    default:
        return std::nullopt;
    }
}

void VKTInterfaceColor::redistributeRed(double &red, double &green, double &blue)
{
    const double largest = std::max({ red, green, blue });
    if (largest <= 1.0)
        return;
    const double total = red + green + blue;
    // With a sum of 3 or more there is no room below 1 to spread the excess into, so the result is
    // plain white.
    if (total >= 3.0) {
        red = green = blue = 1.0;
        return;
    }
    // Mixes the colour with grey so that the largest component lands on 1 and the sum is kept. For
    // 1.1, 0.55, 0 the sum is 1.65, x is 1.35 / 1.65 = 0.818 and the grey 0.1, giving 1, 0.55,
    // 0.1. The divisor is positive because the largest exceeds 1 while the sum is below 3.
    const double x = (3.0 - total) / (3.0 * largest - total);
    const double greyLevel = 1.0 - largest * x;
    red = red * x + greyLevel;
    green = green * x + greyLevel;
    blue = blue * x + greyLevel;
}

QGradientStops VKTInterfaceColor::gradientStopsWithColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    double red = rgb.redF();
    double green = rgb.greenF();
    double blue = rgb.blueF();
    // White cannot get lighter, so both stops would be the same. From 0.95 the lighter stop is
    // 1.045 per component, which sums to 3.135 and becomes white, and the gradient runs from white
    // to light grey.
    if (red == 1.0 && green == 1.0 && blue == 1.0)
        red = green = blue = 0.95;
    double lightRed = red * 1.1;
    double lightGreen = green * 1.1;
    double lightBlue = blue * 1.1;
    redistributeRed(lightRed, lightGreen, lightBlue);
    // The lighter stop comes first. Both are opaque whatever the alpha of the given colour, and
    // black gives two black stops, since scaling leaves 0 at 0.
    return { { 0.0, rgba(lightRed, lightGreen, lightBlue, 1.0) },
             { 1.0, rgba(red, green, blue, 1.0) } };
}
