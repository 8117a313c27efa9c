/*
 * Defines the logging categories of the platform layer, each under a dotted name that Qt's filter
 * rules can match and with a default threshold. QtWarningMsg keeps debug and info messages quiet
 * until a rule enables them; lcPlatformAssert starts at QtInfoMsg, so its info messages appear
 * too.
 */
#include "Platform/PlatformLogging.h"

Q_LOGGING_CATEGORY(lcPlatformFoundation, "tavrel.platform.foundation", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatformText, "tavrel.platform.text", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatformFileSystem, "tavrel.platform.filesystem", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatformArchiving, "tavrel.platform.archiving", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatformRunLoop, "tavrel.platform.runloop", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatformUndo, "tavrel.platform.undo", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatformObjectStore, "tavrel.platform.objectstore", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatformAssert, "tavrel.platform.assert", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatformSystem, "tavrel.platform.system", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatformNetwork, "tavrel.platform.network", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatformMedia, "tavrel.platform.media", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatformMap, "tavrel.platform.map", QtWarningMsg)
