#pragma once

// Plumbing of the dialog tests: a beep counter, a parent window for sheets, and scripting a
// dialog that runs its own modal loop (the script runs on the loop's first pass).

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/RunLoop.h"

#include <functional>

namespace ShellUIDialogTest {

class BeepCounter : public Platform::BeepSink
{
public:
    BeepCounter() { Platform::Application::shared().setBeepSink(this); }
    ~BeepCounter() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// Runs \a script on the next pass of the main loop in any mode, then \a show, which may run a
// modal loop until the script ends it.
inline void scriptThenShow(std::function<void()> script, const std::function<void()> &show)
{
    Platform::RunLoop::main().perform(std::move(script), Platform::CommonRunLoopModes);
    show();
}

} // namespace ShellUIDialogTest
