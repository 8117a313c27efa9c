#pragma once

// The beeps of a sheet under test: counted instead of sounded while one of these lives.

#include "Platform/AppKit/Application.h"

namespace ProjectControllerUITest {

class SheetBeeps : public Platform::BeepSink
{
public:
    SheetBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~SheetBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

} // namespace ProjectControllerUITest
