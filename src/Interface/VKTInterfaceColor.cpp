/*
 * Supplies view colours from fixed component values. The semantic functions answer white(), one of
 * the two cached greys, or a colour built on each call from its own components. They return by
 * value, so a caller can alter its copy without touching the cached greys.
 */
#include "Interface/VKTInterfaceColor.h"

namespace {

QColor calibratedWhite(double white, double alpha)
{
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

QColor calibratedRGB(double red, double green, double blue, double alpha)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

} // namespace

QString VKTInterfaceColor::assetColorName(const QString &fullMethodName)
{
    // A text of 20 characters or fewer gives a null string; at 21 the length below comes to 0.
    if (fullMethodName.size() <= MethodPrefixLength)
        return {};
    // The final 1 drops the closing bracket: "+[VKTInterfaceColor clear]" has 26 characters, and
    // 26 - 20 - 1 = 5 leaves "clear".
    return fullMethodName.mid(MethodPrefixLength, fullMethodName.size() - MethodPrefixLength - 1);
}

QColor VKTInterfaceColor::clear()
{
    // The fourth argument is alpha, 0 being fully transparent; white() omits it and is opaque.
    return QColor(0, 0, 0, 0);
}

QColor VKTInterfaceColor::white()
{
    return QColor(255, 255, 255);
}

const QColor &VKTInterfaceColor::calibratedWhite_0_756_alpha_1_0()
{
    // Built once, on the first call; the reference handed out stays valid for later drawing.
    static const QColor color = calibratedWhite(0.756, 1.0);
    return color;
}

const QColor &VKTInterfaceColor::calibratedWhite_0_9_alpha_1_0()
{
    static const QColor color = calibratedWhite(0.9, 1.0);
    return color;
}

QColor VKTInterfaceColor::projectLibraryButtonRollover()
{
    return white();
}

QColor VKTInterfaceColor::projectLibraryButtonSeparator()
{
    return calibratedWhite_0_756_alpha_1_0();
}

QColor VKTInterfaceColor::projectLibraryContent()
{
    return white();
}

QColor VKTInterfaceColor::projectLibraryGradientStart()
{
    return white();
}

QColor VKTInterfaceColor::projectLibraryGradientEnd()
{
    return calibratedWhite_0_9_alpha_1_0();
}

QColor VKTInterfaceColor::projectLibrarySelectionBorderTop()
{
    return calibratedRGB(0.802, 0.796, 0.844, 1.0);
}

QColor VKTInterfaceColor::projectLibrarySelectionBorderBottom()
{
    return calibratedRGB(0.742, 0.745, 0.797, 1.0);
}

QColor VKTInterfaceColor::projectLibrarySelectionGradientStart()
{
    return calibratedRGB(0.961, 0.975, 1.0, 1.0);
}

QColor VKTInterfaceColor::projectLibrarySelectionGradientEnd()
{
    return calibratedRGB(0.898, 0.916, 0.936, 1.0);
}
