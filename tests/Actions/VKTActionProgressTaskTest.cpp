// An action's progress task: units advanced in quick succession reach the monitor together, and
// none is lost on the way: the first shows at once, a task begun inside and a plain advance see
// what was held, and every unit has arrived when the task ends.

#include "Actions/VKTActionProgressTask.h"

#include "Common/VKTProgressMonitor.h"

#include "TestSupport/TavrelTest.h"

namespace {

// What the monitor shows once its queued changes have run.
double shown(VKTProgressMonitor &monitor)
{
    monitor.taskName(); // waits for the queued changes
    return monitor.progressPercent();
}

TEST(ActionProgressTask, HandsEveryUnitToTheMonitor)
{
    VKTProgressMonitor monitor;
    {
        VKTActionProgressTask task(&monitor, 4);
        task.advanceCoalesced();
        EXPECT_DOUBLE_EQ(shown(monitor), 0.25) << "the first unit shows at once";
        task.advanceCoalesced();
        {
            // What the outer task holds arrives before the inner one begins.
            VKTActionProgressTask inner(&monitor, 2);
            EXPECT_DOUBLE_EQ(shown(monitor), 0.5);
            inner.advance(2);
        }
        EXPECT_DOUBLE_EQ(shown(monitor), 0.5);
        task.advanceCoalesced();
        task.advanceCoalesced();
    }
    EXPECT_DOUBLE_EQ(shown(monitor), 1.0) << "the held units arrive before the task ends";
}

TEST(ActionProgressTask, UnitsHeldByAnInnerTaskStayInIt)
{
    constexpr quint64 units = 200000;
    VKTProgressMonitor monitor;
    {
        VKTActionProgressTask outer(&monitor, 2);
        {
            VKTActionProgressTask task(&monitor, units);
            for (quint64 i = 0; i < units; ++i)
                task.advanceCoalesced();
        }
        // All of the inner task's units went to it, none to the outer one.
        outer.advance();
        EXPECT_DOUBLE_EQ(shown(monitor), 0.5);
    }
    EXPECT_DOUBLE_EQ(shown(monitor), 0.5);
}

} // namespace
