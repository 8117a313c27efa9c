/*
 * Defines the widget layer's logging category; by default it passes warnings and above.
 */
#include "Platform/AppKit/AppKitLogging.h"

Q_LOGGING_CATEGORY(lcPlatformAppKit, "tavrel.platform.appkit", QtWarningMsg)
