/*
 * Gives the borderless library window its rounded look by clearing the view to transparent and
 * filling a rounded rectangle, and supplies the same outline to other widgets as a clip path.
 */
#include "ShellUI/VKTProjectLibraryContentView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Drawing.h"

#include <QPainter>
#include <QPainterPath>

VKTProjectLibraryContentView::VKTProjectLibraryContentView(QWidget *parent)
    : WZView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

VKTProjectLibraryContentView::~VKTProjectLibraryContentView() = default;

void VKTProjectLibraryContentView::drawRect(QPainter &painter, const Platform::Rect &)
{
    const QRectF bounds = this->bounds().toQRectF();
    painter.save();
    // Source mode overwrites the pixels. Under the default mode a transparent fill would change
    // nothing and old corner pixels would remain.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The whole view, frame-sized: transparent where the rounded rectangle does not reach.
    painter.fillRect(bounds, VKTInterfaceColor::clear());
    painter.restore();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Platform::roundedRectPath(bounds, VKTProjectLibraryCornerRadius,
                                               VKTProjectLibraryCornerRadius),
                     VKTInterfaceColor::projectLibraryContent());
}

QPainterPath VKTProjectLibraryWindowShapeInWidget(const QWidget *widget)
{
    const QWidget *top = widget->window();
    // The window's origin is expressed in the widget's own coordinates: a widget at x 300 in a 760
    // by 480 window gets the rectangle (-300, 0, 760, 480).
    const QRectF shape(widget->mapFrom(top, QPoint(0, 0)), QSizeF(top->size()));
    return Platform::roundedRectPath(shape, VKTProjectLibraryCornerRadius,
                                     VKTProjectLibraryCornerRadius);
}
