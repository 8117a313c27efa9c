#pragma once

#include <QString>

namespace Platform {
class Toolbar;
}

// Posted on the default centre, with no sender and no user info, to make every validated
// control and action bar validate at once. Every validation pass of a toolbar's visible items
// posts it; program windows post it after changing what decides availability.
inline const QString WZValidateItemsNotification = QStringLiteral("WZValidateItemsNotification");

namespace WZValidation {

// Validates the toolbar's visible items; the toolbar then posts WZValidateItemsNotification.
// Main thread.
void wz_validateVisibleItems(Platform::Toolbar &toolbar);

} // namespace WZValidation
