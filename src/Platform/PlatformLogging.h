#pragma once

#include <QLoggingCategory>

// One logging category per platform facility; warnings are shown by default. The whole list,
// with the categories of the other layers, stands in tavrel.categories at the top of the tree.
Q_DECLARE_LOGGING_CATEGORY(lcPlatformFoundation)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformText)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformFileSystem)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformArchiving)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformRunLoop)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformUndo)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformObjectStore)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformAssert)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformSystem)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformNetwork)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformMedia)
Q_DECLARE_LOGGING_CATEGORY(lcPlatformMap)
