/*
 * Paints the vertical gradient of the side pane, clipped to the rounded outline that the content
 * view's code computes for the whole window.
 */
#include "ShellUI/VKTProjectLibraryGradientView.h"

#include "ShellUI/VKTProjectLibraryContentView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Drawing.h"

#include <QPainter>

VKTProjectLibraryGradientView::VKTProjectLibraryGradientView(QWidget *parent)
    : QWidget(parent)
{ }

VKTProjectLibraryGradientView::~VKTProjectLibraryGradientView() = default;

void VKTProjectLibraryGradientView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is that of the window, not of the pane. While the pane is narrower than the
    // window, its left corners are rounded and its right edge stays straight.
    painter.setClipPath(VKTProjectLibraryWindowShapeInWidget(this));
    // Widget coordinates run downwards: 90 degrees goes from the top edge to the bottom one.
    Platform::Gradient(VKTInterfaceColor::projectLibraryGradientStart(),
                       VKTInterfaceColor::projectLibraryGradientEnd())
        .drawInRect(painter, QRectF(rect()), 90);
}
