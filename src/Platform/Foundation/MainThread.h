#pragma once

#include "Platform/Foundation/Assertions.h"

#include <QVariantMap>

/*!
    The main thread and per-thread state.

    The main thread is the thread of the Qt application object (the GUI thread). Code that must
    run there states it with one of the two hard assertions, which throw
    Platform::InternalInconsistency elsewhere, also in release builds:

        TAVREL_ASSERT_MAIN_THREAD();        // "Method should only be executed on the main thread"
        TAVREL_EXPECT_MAIN_THREAD();        // "Expected call on the main thread"
*/

namespace Platform {

// Whether the caller runs on the main thread. False while no application object exists.
bool isMainThread();

// "Method should only be executed on the main thread".
QString mainThreadOnlyMessage();
// "Expected call on the main thread".
QString expectedMainThreadMessage();

// The calling thread's own dictionary (for instance "VKTProgressMonitorKey"); it lives as long
// as the thread. Only the calling thread may touch it.
QVariantMap &threadDictionary();

} // namespace Platform

#define TAVREL_ASSERT_MAIN_THREAD()                                                                \
    TAVREL_ASSERT(::Platform::isMainThread(), ::Platform::mainThreadOnlyMessage())

#define TAVREL_EXPECT_MAIN_THREAD()                                                                \
    TAVREL_ASSERT(::Platform::isMainThread(), ::Platform::expectedMainThreadMessage())
