/*
 * Keeps one tracking area over the button's bounds and turns its enter and exit events into a flag
 * and a call to the delegate, if one is set.
 */
#include "NavigatorsUI/VKTSidebarButton.h"

VKTSidebarButton::VKTSidebarButton(const Platform::Rect &frame, QWidget *parent)
    : Platform::Button(frame, parent)
{
    updateTrackingAreas();
}

VKTSidebarButton::~VKTSidebarButton()
{
    // The tracking area names this button as its owner, so it comes off the view before the button
    // goes.
    if (m_trackingArea)
        Platform::TrackingArea::removeFromView(this, m_trackingArea.get());
}

void VKTSidebarButton::updateTrackingAreas()
{
    Platform::Button::updateTrackingAreas();
    Platform::TrackingArea::replaceWithBoundsArea(
        this, m_trackingArea,
        Platform::TrackingAreaOption::MouseEnteredAndExited
            | Platform::TrackingAreaOption::ActiveInActiveApp,
        this);
}

void VKTSidebarButton::mouseEntered(const Platform::TrackingEvent &)
{
    m_mouseInside = true;
    if (m_delegate)
        m_delegate->sidebarButtonDidEntered(this);
}

void VKTSidebarButton::mouseExited(const Platform::TrackingEvent &)
{
    m_mouseInside = false;
    if (m_delegate)
        m_delegate->sidebarButtonDidExited(this);
}
