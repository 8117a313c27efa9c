/*
 * Routes each wheel event by one flag: the base class scrolls while it is set, otherwise
 * passScrollWheelToNextScrollView() takes the event.
 */
#include "InterfaceUI/Views/VKTDisableableScrollView.h"

VKTDisableableScrollView::VKTDisableableScrollView(QWidget *parent)
    : Platform::ScrollView(parent)
{ }

VKTDisableableScrollView::~VKTDisableableScrollView() = default;

void VKTDisableableScrollView::scrollWheel(QWheelEvent *event)
{
    if (m_scrollingEnabled)
        Platform::ScrollView::scrollWheel(event);
    else
        passScrollWheelToNextScrollView(event);
}
