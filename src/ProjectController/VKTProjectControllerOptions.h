#pragma once

#include <QtGlobal>

// Option bits of opening a project (VKTProjectController); other bits are ignored.
enum VKTProjectControllerOption : quint64 {
    // No windows, sheets or password prompt.
    VKTProjectControllerOptionHeadless = 1,
    // The store is repaired before it is checked.
    VKTProjectControllerOptionRepair = 2,
    // The autosaved working copy is deleted at start-up: the project starts from its last save.
    VKTProjectControllerOptionDiscardChanges = 4,
    // No password prompt even when the project has a password.
    VKTProjectControllerOptionSkipPassword = 8,
};
using VKTProjectControllerOptions = quint64;
