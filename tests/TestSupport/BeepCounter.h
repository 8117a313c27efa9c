#pragma once

// Counts the application's beeps while it lives (a test's "nothing happens but a beep").

#include "Platform/AppKit/Application.h"

namespace TavrelTest {

class BeepCounter : public Platform::BeepSink
{
public:
    BeepCounter() { Platform::Application::shared().setBeepSink(this); }
    ~BeepCounter() override { Platform::Application::shared().setBeepSink(nullptr); }
    BeepCounter(const BeepCounter &) = delete;
    BeepCounter &operator=(const BeepCounter &) = delete;
    void beep() override { ++count; }
    int count = 0;
};

} // namespace TavrelTest
