#include "Externals/WZFoundation/Views/NSToolbar+WZValidation.h"

#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/Window.h"

#include <QToolBar>

namespace WZValidation {

void wz_validateVisibleItems(Platform::Toolbar &toolbar)
{
    // The platform's toolbar posts the notification after each of its validation passes, the
    // periodic ones included; its name is the one above.
    Q_ASSERT(Platform::Toolbar::validateItemsNotificationName() == WZValidateItemsNotification);
    toolbar.validateVisibleItems();
}

} // namespace WZValidation
