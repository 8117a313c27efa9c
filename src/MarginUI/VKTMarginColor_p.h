#pragma once

#include <QColor>

// The margin's colour blends: a highlight mixes a colour with white, a shadow with black, by
// the given fraction (0…1) in RGB; alpha stays. An invalid colour gives an invalid colour.
namespace VKTMarginColor {

inline QColor blended(const QColor &color, double level, double toward)
{
    if (!color.isValid())
        return {};
    const QColor rgb = color.toRgb();
    const auto mix = [&](float c) { return float(c + (toward - c) * level); };
    return QColor::fromRgbF(mix(rgb.redF()), mix(rgb.greenF()), mix(rgb.blueF()), rgb.alphaF());
}

inline QColor highlight(const QColor &color, double level)
{
    return blended(color, level, 1.0);
}

inline QColor shadow(const QColor &color, double level)
{
    return blended(color, level, 0.0);
}

} // namespace VKTMarginColor
