/*
 * Builds font values, converts them to and from QFont, and derives copies with another size or
 * other traits. The conversions and copies all go through the three-argument constructor, which
 * raises a negative size to 0 and drops unknown trait bits, so equality compares cleaned values.
 */
#include "Platform/Text/Font.h"

#include <QFont>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Platform {

Font::Font(const QString &family, double pointSize, Traits traits)
    : m_family(family)
    , m_pointSize(std::max(0.0, pointSize))
    , m_traits(traits & (ItalicTrait | BoldTrait))
{ }

Font Font::systemFont(double pointSize)
{
    return Font(QFont().family(), pointSize);
}

Font Font::fromQFont(const QFont &font)
{
    Traits traits = 0;
    // Weights between DemiBold and Bold collapse into one bit, so a DemiBold font comes back from
    // toQFont() as Bold.
    if (font.weight() >= QFont::DemiBold)
        traits |= BoldTrait;
    if (font.italic())
        traits |= ItalicTrait;
    // A font sized in pixels answers -1 for its point size; keep 0 then rather than a negative.
    return Font(font.family(), std::max(0.0, font.pointSizeF()), traits);
}

QFont Font::toQFont() const
{
    QFont font(m_family);
    // Size 0 stands for "unknown"; the QFont then keeps its default size, as Qt rejects point
    // sizes of 0 or less.
    if (m_pointSize > 0)
        font.setPointSizeF(m_pointSize);
    font.setBold(isBold());
    font.setItalic(isItalic());
    return font;
}

Font Font::withPointSize(double pointSize) const
{
    return Font(m_family, pointSize, m_traits);
}

Font Font::withTraits(Traits traits) const
{
    return Font(m_family, m_pointSize, traits);
}

QString Font::description() const
{
    QString text = u'"' + m_family + u' ' + QString::number(m_pointSize, 'f', 2) + u" pt."_s;
    if (isBold())
        text += u" bold"_s;
    if (isItalic())
        text += u" italic"_s;
    return text + u'"';
}

} // namespace Platform
