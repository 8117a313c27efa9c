#include "Externals/WZFoundation/Views/NSToolbar+WZValidation.h"

#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace WZValidation {

void wz_validateVisibleItems()
{
    Platform::UserInterfaceValidation::shared().validateAll();
    Platform::NotificationCenter::defaultCenter().post(WZValidateItemsNotification);
}

} // namespace WZValidation
