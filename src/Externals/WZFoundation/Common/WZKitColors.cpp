/*
 * Supplies the colours that bars and their controls draw with. The state-dependent ones come from
 * small static tables indexed by the active flag, and the rest are built or looked up on each
 * call.
 */
#include "Externals/WZFoundation/Common/WZKitColors_p.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace WZKitColors {

namespace {

QColor grey(double white)
{
    return QColor::fromRgbF(float(white), float(white), float(white), 1.0f);
}

} // namespace

QColor actionBarBorderTop(bool active)
{
    // Index 0 is the inactive colour and index 1 the active one, here and in the tables below.
    static const QColor colors[2] = { grey(0.95), grey(0.8) };
    return colors[active ? 1 : 0];
}

QColor actionBarBorderBottom(bool active)
{
    static const QColor colors[2] = { grey(0.645), grey(0.416) };
    return colors[active ? 1 : 0];
}

QColor barBorderBottom(bool active)
{
    static const QColor colors[2] = { grey(0.774), grey(0.645) };
    return colors[active ? 1 : 0];
}

QColor separatorColorForLevel(quint64 level, bool active)
{
    static const QColor colors[3][2] = {
        { grey(0.72), grey(0.6) },
        { grey(0.80), grey(0.7) },
        { grey(0.88), grey(0.8) },
    };
    // The level is unsigned, so this one test covers everything outside the three rows and must
    // come before the table is indexed.
    if (level > 2)
        return {};
    return colors[level][active ? 1 : 0];
}

QColor control()
{
    // Read from the palette on each call, so a palette change shows at the next draw.
    return QGuiApplication::palette().color(QPalette::Button);
}

QColor black()
{
    return Qt::black;
}

QColor calibratedWhite(double white, double alpha)
{
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

QColor calibratedRGB(double red, double green, double blue, double alpha)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

} // namespace WZKitColors
