#include "PreviewsUI/VKTFindSearchFieldCell.h"

#include "PreviewsUI/VKTFindTextView.h"

#include <QFontMetricsF>

#include <cmath>

VKTFindSearchFieldCell::VKTFindSearchFieldCell() = default;
VKTFindSearchFieldCell::~VKTFindSearchFieldCell() = default;

QSize VKTFindSearchFieldCell::statusSize() const
{
    if (m_statusString.isEmpty())
        return {};
    const QFontMetricsF metrics(m_statusFont);
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_statusString))),
                 int(std::ceil(metrics.height())));
}

QRect VKTFindSearchFieldCell::searchTextRectForBounds(const QRect &textRect) const
{
    const int width = statusSize().width();
    if (width <= 0)
        return textRect;
    QRect rect = textRect;
    rect.setRight(textRect.right() - (width + 2));
    return rect;
}

QRect VKTFindSearchFieldCell::statusRectForBounds(const QRect &textRect) const
{
    const QSize size = statusSize();
    QRect rect(textRect.right() - size.width() + 1, textRect.top(), size.width(),
               textRect.height());
    // Centred on the text's height; a taller status keeps the field's height.
    const int inset = std::max(0, (rect.height() - size.height()) / 2);
    return rect.adjusted(0, inset, 0, -inset);
}

VKTFindTextView *VKTFindSearchFieldCell::fieldEditorForView(QWidget *controlView)
{
    if (!m_textView)
        m_textView = std::make_unique<VKTFindTextView>(controlView);
    return m_textView.get();
}
