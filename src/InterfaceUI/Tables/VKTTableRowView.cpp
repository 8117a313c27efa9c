/*
 * Paints table rows with plain rectangle fills. Colours are picked anew on each paint from
 * isEmphasized() and isFloating(), and nothing is cached between paints. The group row adds a flag
 * of its own that switches its background on, and it replaces only the background step, so its
 * selection is still drawn by the base class here.
 */
#include "InterfaceUI/Tables/VKTTableRowView.h"

#include "Common/VKTInterfaceColor.h"

#include <QLinearGradient>
#include <QPainter>

VKTTableRowView::VKTTableRowView() = default;
VKTTableRowView::~VKTTableRowView() = default;

void VKTTableRowView::drawSelectionInRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    // A flat colour looks the same however the row is divided, so filling just the dirty part
    // joins up with what is already on screen.
    painter.fillRect(dirtyRect.toQRectF(),
                     isEmphasized() ? VKTInterfaceColor::alternateSelectedControl()
                                    : VKTInterfaceColor::secondarySelectedControl());
}

VKTTableGroupRowView::VKTTableGroupRowView() = default;
VKTTableGroupRowView::~VKTTableGroupRowView() = default;

void VKTTableGroupRowView::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    // The flag is read only while painting, so a change needs a repaint to show.
    setNeedsDisplay();
}

void VKTTableGroupRowView::drawBackgroundInRect(QPainter &painter, const Platform::Rect &)
{
    if (!m_drawsBackground)
        return;
    // The whole row is used, not the dirty part: the gradient is stretched over the row's height,
    // and a partial repaint must give the same shades.
    const QRectF bounds = this->bounds().toQRectF();
    const bool floating = isFloating();
    // Rows are flipped: the 0.925 stop at the top edge, the 0.85 stop at the bottom edge.
    QLinearGradient gradient(QPointF(0, bounds.top()), QPointF(0, bounds.top() + bounds.height()));
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0.0,
                        floating ? VKTInterfaceColor::calibratedWhite_0_925_alpha_0_9()
                                 : VKTInterfaceColor::calibratedWhite_0_925_alpha_1_0());
    gradient.setColorAt(1.0,
                        floating ? VKTInterfaceColor::calibratedWhite_0_85_alpha_0_9()
                                 : VKTInterfaceColor::calibratedWhite_0_85_alpha_1_0());
    painter.fillRect(bounds, gradient);
    const QColor line = VKTInterfaceColor::calibratedWhite_0_756_alpha_1_0();
    if (!floating)
        painter.fillRect(QRectF(bounds.left(), bounds.top(), bounds.width(), 1), line);
    // Drawn after the gradient, which would cover it. A row with top 0 and height 20 gets its line
    // from y 19 to 20.
    painter.fillRect(QRectF(bounds.left(), bounds.top() + bounds.height() - 1, bounds.width(), 1),
                     line);
}
