#pragma once

#include <QtCore/QString>

// Posted on the default centre, with no sender and no user info, to make every validated
// control and action bar validate at once. The kit posts it after each validation of the
// visible toolbar items; program windows post it after changing what decides availability.
inline const QString WZValidateItemsNotification = QStringLiteral("WZValidateItemsNotification");

namespace WZValidation {

// Validates the visible toolbar items (every item known to the platform's validation), then
// posts WZValidateItemsNotification. Main thread.
void wz_validateVisibleItems();

} // namespace WZValidation
