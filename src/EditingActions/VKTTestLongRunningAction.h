#pragma once

#include "Actions/VKTAction.h"

#include <functional>

/*!
    \brief A developer's action that exercises the framework: 1000 passes of a 1.0 s pause, one
    progress unit each ("Running…"), logging "Task: %li" per pass at level info.

    After the pause of pass 10 it asks "Continue?" / "Do you want to continue?" with "OK" and
    "Cancel" (through VKTActionQuestions, while this thread waits; never on a headless run or a
    cancelled monitor); any answer but "OK" cancels. A cancelled monitor ends the run as
    Cancelled; otherwise Success with the undo name "Test Action". Nothing stored is changed.
*/
class VKTTestLongRunningAction : public VKTAction
{
public:
    using SleepFunction = std::function<void(double seconds)>;

    static constexpr int passes = 1000;
    static constexpr int questionPass = 10;
    static constexpr double pause = 1.0;

    VKTTestLongRunningAction();
    ~VKTTestLongRunningAction() override;

    // The pause of every pass (the thread's sleep unless set; tests pass one that returns at
    // once). Any thread; null restores the sleep.
    static void setSleepFunction(SleepFunction sleep);

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
