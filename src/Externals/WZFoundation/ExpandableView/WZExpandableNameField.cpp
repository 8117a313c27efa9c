/*
 * Paints a single line of text, shortened to fit. The setters only store a value and request a
 * repaint; the shortened text is computed again at each draw, so it follows the current width.
 */
#include "Externals/WZFoundation/ExpandableView/WZExpandableNameField.h"

#include <QFontMetrics>
#include <QPainter>

WZExpandableNameField::WZExpandableNameField(const Platform::Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{
    QFont small = font();
    // A 13 point font becomes 11. The floor of 1 keeps the size positive, as Qt requires, even
    // when pointSizeF() returns -1 for a font sized in pixels.
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));
    setFont(small);
    // Clicks on the title go to the header behind it, which does the toggling.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

WZExpandableNameField::~WZExpandableNameField() = default;

void WZExpandableNameField::setStringValue(const QString &string)
{
    if (m_string == string)
        return;
    m_string = string;
    update();
}

void WZExpandableNameField::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

QString WZExpandableNameField::displayedText() const
{
    return QFontMetrics(font()).elidedText(m_string, Qt::ElideRight, std::max(0, width()));
}

void WZExpandableNameField::drawRect(QPainter &painter, const Platform::Rect &)
{
    painter.save();
    // rect() is in widget coordinates, so any transform already on the painter is dropped for the
    // text and restored afterwards.
    painter.resetTransform();
    painter.setFont(font());
    painter.setPen(m_textColor);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
    painter.restore();
}
