#pragma once

// Helpers for the input tests: a modifier source the test sets, and a shown, active window
// that input reaches through the window-system layer.

#include "Platform/AppKit/ModifierSource.h"

#include <memory>

namespace Platform {
class Window;
}

namespace InputTest {

// Installed for its lifetime; answers what the test set.
class FixedModifierSource : public Platform::ModifierSource
{
public:
    explicit FixedModifierSource(Platform::ModifierFlags flags = {});
    ~FixedModifierSource() override;
    Platform::ModifierFlags currentModifierFlags() const override { return flags; }
    Platform::ModifierFlags flags;
};

// A 200 x 200 window, shown, key and active (false from isActive() when the platform refused).
class ActiveWindow
{
public:
    ActiveWindow();
    ~ActiveWindow();
    bool isActive() const;
    std::unique_ptr<Platform::Window> window;
};

} // namespace InputTest
