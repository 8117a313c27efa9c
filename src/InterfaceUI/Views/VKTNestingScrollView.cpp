/*
 * Decides for each wheel event, from the document's present position, whether this view scrolls or
 * its enclosing one does.
 */
#include "InterfaceUI/Views/VKTNestingScrollView.h"

#include "Platform/AppKit/ClipView.h"

#include <QWheelEvent>

VKTNestingScrollView::VKTNestingScrollView(QWidget *parent)
    : Platform::ScrollView(parent)
{ }

VKTNestingScrollView::~VKTNestingScrollView() = default;

void VKTNestingScrollView::scrollWheel(QWheelEvent *event)
{
    Platform::ClipView *clip = contentView();
    const Platform::Rect document = clip->documentRect();
    const Platform::Rect visible = clip->bounds();
    // Measured from the document's top in either orientation.
    const double y
        = clip->isFlipped() ? visible.minY() - document.minY() : document.maxY() - visible.maxY();
    const double bottom = document.height() - visible.height();
    // Pixel deltas win where the device supplies them; only the sign matters below.
    const double deltaY
        = event->pixelDelta().isNull() ? event->angleDelta().y() : event->pixelDelta().y();
    // A 300-point document in a 100-point area gives bottom = 200: at y = 200 a delta of -120 is
    // passed on, while +120 scrolls here. A vertical delta of 0 stays with the base class.
    if ((y <= 0 && deltaY > 0) || (y >= bottom && deltaY < 0))
        passScrollWheelToNextScrollView(event);
    else
        Platform::ScrollView::scrollWheel(event);
}
