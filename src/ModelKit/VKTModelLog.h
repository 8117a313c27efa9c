#pragma once

#include "Platform/Foundation/DiagnosticsSink.h"

// Logs one line of the data model through the installed diagnostics sink, building the message
// only when the sink lets the level through.
#define VKT_MODEL_LOG(level, message)                                                              \
    do {                                                                                           \
        ::Platform::DiagnosticsSink &vktSink = ::Platform::diagnostics();                          \
        if (vktSink.shouldLog(level))                                                              \
            vktSink.log((level), __FILE__, Q_FUNC_INFO, __LINE__, (message));                      \
    } while (false)
