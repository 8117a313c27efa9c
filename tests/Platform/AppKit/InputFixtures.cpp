/*
 * Puts a modifier source in force for the lifetime of an object, and opens a window and waits for
 * it to become active; the wait can end without that, so callers check isActive() before relying
 * on it.
 */
#include "InputFixtures.h"

#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>

namespace InputTest {

FixedModifierSource::FixedModifierSource(Platform::ModifierFlags flags)
    : flags(flags)
{
    Platform::ModifierSource::setCurrent(this);
}

FixedModifierSource::~FixedModifierSource()
{
    // Goes back to the system source, not to a fixed source installed earlier.
    Platform::ModifierSource::setCurrent(nullptr);
}

ActiveWindow::ActiveWindow()
    : window(std::make_unique<Platform::Window>())
{
    window->resize(200, 200);
    window->makeKeyAndOrderFront();
    window->activateWindow();
    TavrelTest::processEventsUntil([this] { return isActive(); });
    TavrelTest::releaseHeldInput(window->windowHandle());
}

ActiveWindow::~ActiveWindow()
{
    window->closeWindow();
}

bool ActiveWindow::isActive() const
{
    return window->isVisible() && QApplication::activeWindow() == window.get();
}

} // namespace InputTest
