/*
 * Passes tracking-area events on to the matching block without the event itself; an unset block is
 * skipped, since calling an empty std::function throws.
 */
#include "InterfaceUI/VKTMouseEnterHelper.h"

VKTMouseEnterHelper::VKTMouseEnterHelper(QObject *parent)
    : QObject(parent)
{ }

VKTMouseEnterHelper::~VKTMouseEnterHelper() = default;

void VKTMouseEnterHelper::mouseEntered(const Platform::TrackingEvent &)
{
    if (onMouseEntered)
        onMouseEntered();
}

void VKTMouseEnterHelper::mouseExited(const Platform::TrackingEvent &)
{
    if (onMouseLeaved)
        onMouseLeaved();
}
