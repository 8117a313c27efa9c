/*
 * Announces changed state through the default notification centre; nothing is saved at this point.
 */
#include "Interface/VKTRestorable.h"

#include "Platform/Foundation/NotificationCenter.h"

void VKTRestorable::markRestorableStateInvalid(const void *sender)
{
    Platform::NotificationCenter::defaultCenter().post(VKTRestorableStateInvalidNotification,
                                                       sender);
}
