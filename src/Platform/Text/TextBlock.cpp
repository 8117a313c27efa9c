/*
 * Keeps a block's measures and border colours in fixed arrays indexed by enumerators. Methods that
 * take a dimension, layer or edge check it first, since a cast integer could index outside an
 * array. A refused read gives a neutral value, and a refused write changes nothing.
 */
#include "Platform/Text/TextBlock.h"

using namespace Qt::StringLiterals;

namespace Platform {

TextBlock::~TextBlock() = default;

bool TextBlock::isDimension(int dimension)
{
    // The enumerators skip 3, so slot 3 of the seven-element arrays is never read or written; 7
    // and above are refused too.
    return dimension >= Width && dimension < DimensionCount && dimension != 3;
}

double TextBlock::valueForDimension(Dimension dimension) const
{
    return isDimension(dimension) ? m_values[dimension] : 0.0;
}

TextBlock::ValueType TextBlock::valueTypeForDimension(Dimension dimension) const
{
    return isDimension(dimension) ? m_valueTypes[dimension] : Absolute;
}

void TextBlock::setValue(double value, ValueType type, Dimension dimension)
{
    if (!isDimension(dimension))
        return;
    m_values[dimension] = value;
    m_valueTypes[dimension] = type;
}

double TextBlock::widthForLayer(Layer layer, RectEdge edge) const
{
    if (!isLayer(layer) || !isEdge(edge))
        return 0.0;
    // Layers start at -1, so subtracting Padding gives row 0 for Padding, 1 for Border and 2 for
    // Margin.
    return m_widths[layer - Padding][edge];
}

TextBlock::ValueType TextBlock::widthValueTypeForLayer(Layer layer, RectEdge edge) const
{
    if (!isLayer(layer) || !isEdge(edge))
        return Absolute;
    return m_widthTypes[layer - Padding][edge];
}

void TextBlock::setWidth(double width, ValueType type, Layer layer, RectEdge edge)
{
    if (!isLayer(layer) || !isEdge(edge))
        return;
    m_widths[layer - Padding][edge] = width;
    m_widthTypes[layer - Padding][edge] = type;
}

void TextBlock::setWidth(double width, ValueType type, Layer layer)
{
    for (int edge = 0; edge < EdgeCount; ++edge)
        setWidth(width, type, layer, RectEdge(edge));
}

QColor TextBlock::borderColorForEdge(RectEdge edge) const
{
    return isEdge(edge) ? m_borderColors[edge] : QColor();
}

void TextBlock::setBorderColor(const QColor &color, RectEdge edge)
{
    if (isEdge(edge))
        m_borderColors[edge] = color;
}

void TextBlock::setBorderColor(const QColor &color)
{
    for (QColor &border : m_borderColors)
        border = color;
}

QString TextBlock::className() const
{
    return u"TextBlock"_s;
}

QString TextBlock::debugDescription() const
{
    // className() is virtual, so a derived class that overrides it is named here without replacing
    // this method.
    return u'<' + className() + u": 0x"_s + QString::number(reinterpret_cast<quintptr>(this), 16)
        + u'>';
}

} // namespace Platform
