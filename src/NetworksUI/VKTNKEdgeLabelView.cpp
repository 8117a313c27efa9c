/*
 * Measures, places and paints the one-line title of an edge. The size is worked out on first
 * demand after a title change, and the placing step combines it with the edge's visible centre to
 * get the frame.
 */
#include "NetworksUI/VKTNKEdgeLabelView.h"

#include "Networks/DQCoreText/DQFont.h"
#include "Networks/VKTGeometry.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"

#include "Common/VKTInterfaceColor.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

VKTNKEdgeLabelView::VKTNKEdgeLabelView(const Platform::Rect &frame, QWidget *parent)
    : VKTNKView(frame, parent)
{
    setShouldRasterizeLayer(true);
}

VKTNKEdgeLabelView::~VKTNKEdgeLabelView() = default;

void VKTNKEdgeLabelView::setTitle(const QString &title)
{
    m_title = title;
    discardSizeThatFits();
}

QFont VKTNKEdgeLabelView::font() const
{
    return DQFont(u"HelveticaNeue"_s, 12.0).qFont();
}

QSizeF VKTNKEdgeLabelView::sizeThatFits()
{
    // A size of 0 by 0 means not measured yet; even an empty title measures at least 4 by 4, so
    // the two cannot be confused.
    if (m_cachedSizeThatFits == QSizeF(0, 0)) {
        const QSizeF text = QFontMetricsF(font()).size(Qt::TextSingleLine, m_title);
        // A text of 30.2 by 14.1 gives 35 by 19.
        m_cachedSizeThatFits
            = QSizeF(std::ceil(text.width()) + 4.0, std::ceil(text.height()) + 4.0);
    }
    return m_cachedSizeThatFits;
}

void VKTNKEdgeLabelView::updateFrameFromLayoutAttributesAnimated(bool)
{
    const QPointF center
        = m_edgeLayoutAttributes ? m_edgeLayoutAttributes->visibleCenter() : QPointF(0, 0);
    const QRectF target = VKTRectIntegral(VKTRectWithCenterAndSize(center, sizeThatFits()));
    const QRectF current = frame().toQRectF();
    if (target == current)
        return;
    if (target.size() == current.size())
        setFrameOrigin(Platform::Point(target.topLeft()));
    else
        setFrame(Platform::Rect(target));
}

QColor VKTNKEdgeLabelView::textColor() const
{
    // An alpha of 0.25 gives white 0.75; without attributes or a valid colour the edge counts as
    // opaque and the text is black.
    const double alpha = m_edgeLayoutAttributes && m_edgeLayoutAttributes->color().isValid()
        ? m_edgeLayoutAttributes->color().alphaF()
        : 1.0;
    return VKTInterfaceColor::calibratedWhite_alpha_1_0(1.0 - alpha);
}

void VKTNKEdgeLabelView::drawRect(QPainter &painter, const Platform::Rect &)
{
    const QFont labelFont = font();
    // addText() places text by its baseline, so the ascent is added to the 2 points of margin,
    // half of what sizeThatFits() adds.
    const double baseline = 2.0 + QFontMetricsF(labelFont).ascent();
    QPainterPath text;
    text.addText(QPointF(2.0, baseline), labelFont, m_title);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The halo: the glyphs' outline stroked white, a third of the size wide.
    painter.strokePath(text,
                       QPen(VKTInterfaceColor::white(), 0.33 * labelFont.pixelSize(), Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
    // Filled last, to cover the half of the halo stroke that falls inside the glyphs.
    painter.fillPath(text, textColor());
}
