#pragma once

#include <QLoggingCategory>

// The logging category of the widget-side platform layer ("tavrel.platform.appkit"): windows,
// the responder chain, validation, sheets and panels.
Q_DECLARE_LOGGING_CATEGORY(lcPlatformAppKit)
