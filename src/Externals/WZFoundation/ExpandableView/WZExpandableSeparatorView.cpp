/*
 * Draws a separator line by filling its whole bounds, with the colour depending on the state of
 * its window.
 */
#include "Externals/WZFoundation/ExpandableView/WZExpandableSeparatorView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Window.h"

#include <QPainter>

WZExpandableSeparatorView::WZExpandableSeparatorView(const Platform::Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{ }

WZExpandableSeparatorView::~WZExpandableSeparatorView() = default;

void WZExpandableSeparatorView::drawRect(QPainter &painter, const Platform::Rect &)
{
    // A view without a window counts as inactive. The state is read at each draw, so a change
    // shows only after a repaint.
    const Platform::Window *window = platformWindow();
    const bool active = window && (window->isKeyWindow() || window->isMainWindow());
    painter.fillRect(bounds().toQRectF(),
                     VKTInterfaceColor::separatorColorForLevel(0, active).value_or(QColor()));
}
