#include "Externals/WZFoundation/ExpandableView/WZExpandableSeparatorView.h"

#include "Externals/WZFoundation/Common/WZKitColors_p.h"
#include "Platform/AppKit/Window.h"

#include <QtGui/QPainter>

WZExpandableSeparatorView::WZExpandableSeparatorView(const Platform::Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{
}

WZExpandableSeparatorView::~WZExpandableSeparatorView() = default;

void WZExpandableSeparatorView::drawRect(QPainter &painter, const Platform::Rect &)
{
    const Platform::Window *window = platformWindow();
    const bool active = window && (window->isKeyWindow() || window->isMainWindow());
    painter.fillRect(bounds().toQRectF(), WZKitColors::separatorColorForLevel(0, active));
}
