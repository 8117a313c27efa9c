// The progress monitor: the folding of nested tasks as a table of call scripts (each script
// one row, ending in the fraction it must show, also when a batch holds the calls back), the soft
// assertions of unbalanced calls and their unchanged state, the naming of nested tasks, what a
// batch holds back and when it sends it, and the current monitor of a thread as performBlock
// restores it.

#include "Common/VKTProgressMonitor.h"
#include "Common/VKTProgressMonitorBatch.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include "TestSupport/TavrelTest.h"

#include <QThread>

#include <atomic>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

// Opens a task of this many units inside whichever task is open at that moment.
struct Begin
{
    quint64 units;
};
// Advances the innermost open task. The units are added to what is already done; they are not a
// new total.
struct Update
{
    quint64 units;
};
// Closes the innermost open task and carries no data.
struct End
{
};
using MonitorCall = std::variant<Begin, Update, End>;

// One script of calls and the fraction the monitor must show after the last of them.
struct FoldingCase
{
    const char *name;
    std::vector<MonitorCall> calls;
    double expected;
};

void apply(VKTProgressMonitor &monitor, const std::vector<MonitorCall> &calls)
{
    // Makes the calls in order without waiting for their effect, so a test can look at the monitor
    // while a batch still holds them back. std::get_if returns null for the alternatives not held,
    // and what is neither a begin nor an update is an end.
    for (const MonitorCall &call : calls) {
        if (const auto *begin = std::get_if<Begin>(&call))
            monitor.beginTask(begin->units);
        else if (const auto *update = std::get_if<Update>(&call))
            monitor.updateTask(update->units);
        else
            monitor.endTask();
    }
}

void play(VKTProgressMonitor &monitor, const std::vector<MonitorCall> &calls)
{
    // Use this where the result is read right after the calls. The question about the name also
    // makes a batch of this thread send what it holds, so a test that wants changes to stay held
    // must use apply().
    apply(monitor, calls);
    monitor.taskName(); // waits for the queued changes
}

class ProgressFolding : public ::testing::TestWithParam<FoldingCase>
{
};

TEST_P(ProgressFolding, FoldsOpenTasks)
{
    VKTProgressMonitor monitor;
    play(monitor, GetParam().calls);
    EXPECT_DOUBLE_EQ(monitor.progressPercent(), GetParam().expected);
}

// The same calls held back by a batch reach the same state once it goes.
TEST_P(ProgressFolding, FoldsOpenTasksHeldBackByABatch)
{
    VKTProgressMonitor monitor;
    {
        // An hour will not pass during the test, so only the end of this scope can send the calls.
        // The monitor is declared outside and outlives the batch that points to it.
        const VKTProgressMonitorBatch batch(&monitor, std::chrono::hours(1));
        apply(monitor, GetParam().calls);
    }
    // Asked after the scope has closed: asking inside it would send the calls early and leave the
    // batch's own ending untested.
    monitor.taskName();
    EXPECT_DOUBLE_EQ(monitor.progressPercent(), GetParam().expected);
}

// An inner task counts as a fraction of one unit of its parent. Half of an inner task inside an
// outer one of 2 gives 0.5 / 2 = 0.25, and (1 + 2 / 4) / 3 gives 0.5. Ending the inner task drops
// its share and does not advance the parent, so the parent's own update by 1 gives 1 / 2. A task
// of size 0 shows 0 until something inside it moves and 1 after that, with no division by zero.
// Closing the last task leaves the fraction where it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressFolding,
    ::testing::Values(
        FoldingCase { "NestedInnerHalf", { Begin { 2 }, Begin { 10 }, Update { 5 } }, 0.25 },
        FoldingCase { "InnerEndedOuterAdvanced",
                      { Begin { 2 }, Begin { 10 }, Update { 5 }, End {}, Update { 1 } },
                      0.5 },
        FoldingCase { "InnerCountsAsPartialUnit",
                      { Begin { 3 }, Update { 1 }, Begin { 4 }, Update { 2 } },
                      0.5 },
        FoldingCase { "SizeZeroWithoutInnerProgress", { Begin { 0 } }, 0.0 },
        FoldingCase {
            "SizeZeroWithInnerProgress", { Begin { 0 }, Begin { 4 }, Update { 1 } }, 1.0 },
        FoldingCase { "StackEmptiedKeepsLastValue", { Begin { 4 }, Update { 1 }, End {} }, 0.25 },
        FoldingCase { "NothingBegun", {}, 0.0 }),
    [](const auto &info) { return std::string(info.param.name); });

class ProgressMonitorAssertions : public ::testing::Test
{
protected:
    // As a member it exists before the test body runs, so it also catches what is posted by the
    // first call.
    Platform::CapturingDiagnosticsSink sink;

    // Picks the messages of the soft assertions, in order, out of all captured events. The list is
    // built anew on each call and reflects what has been posted up to then.
    QStringList debugAsserts() const
    {
        QStringList messages;
        for (const auto &event : sink.events())
            if (event.name == u"DebugAssert"_s)
                messages.append(event.properties.value(u"AssertMessage"_s).toString());
        return messages;
    }
};

TEST_F(ProgressMonitorAssertions, EndWithoutTaskPostsAndChangesNothing)
{
    VKTProgressMonitor monitor;
    play(monitor, { Begin { 4 }, Update { 2 }, End {} });
    // Nothing is open any more, so this end is the unbalanced one; the 0.5 reached before must
    // stay.
    play(monitor, { End {} });
    ASSERT_EQ(debugAsserts().size(), 1);
    EXPECT_TRUE(debugAsserts().first().contains(u"Unable to end task, last was"_s));
    EXPECT_DOUBLE_EQ(monitor.progressPercent(), 0.5);
}

TEST_F(ProgressMonitorAssertions, UpdateWithoutTaskPostsAndChangesNothing)
{
    VKTProgressMonitor monitor;
    // The name is set with no task open, and the message still quotes it.
    monitor.setTaskName(u"Sorting"_s);
    play(monitor, { Update { 1 } });
    ASSERT_EQ(debugAsserts().size(), 1);
    EXPECT_TRUE(debugAsserts().first().contains(u"Unable to update task, last was \"Sorting\""_s));
    EXPECT_DOUBLE_EQ(monitor.progressPercent(), 0.0);
}

TEST_F(ProgressMonitorAssertions, ExcessProgressPostsAndShowsAtMostOne)
{
    VKTProgressMonitor monitor;
    play(monitor, { Begin { 2 }, Update { 3 } });
    ASSERT_EQ(debugAsserts().size(), 1);
    EXPECT_TRUE(debugAsserts().first().contains(u"More progress than task has units in"_s));
    // The message gives the units done and the size of the task. The excess is reported, but the
    // fraction shown is capped at 1.
    EXPECT_TRUE(debugAsserts().first().endsWith(u": 3 > 2"_s));
    EXPECT_DOUBLE_EQ(monitor.progressPercent(), 1.0);
}

TEST(ProgressMonitorNames, NestedTaskTakesParentNameAndNamesUnnamedParent)
{
    VKTProgressMonitor monitor;
    // The name is set before the task begins and is handed to it.
    monitor.setTaskName(u"Outer"_s);
    monitor.beginTask(2);
    EXPECT_EQ(monitor.taskName(), u"Outer"_s) << "a task begun without a name takes the last";

    VKTProgressMonitor unnamed;
    unnamed.beginTask(2);
    unnamed.beginTask(3);
    unnamed.setTaskName(u"Inner"_s);
    // Once the inner task is gone, the question goes to the parent, which was never named
    // directly.
    unnamed.endTask();
    EXPECT_EQ(unnamed.taskName(), u"Inner"_s) << "naming the inner task named its parent";
}

TEST(ProgressMonitorNames, WithNoTaskOpenTheLastNameAnswers)
{
    VKTProgressMonitor monitor;
    monitor.beginTask(1);
    monitor.setTaskName(u"Work"_s);
    monitor.endTask();
    EXPECT_EQ(monitor.taskName(), u"Work"_s);
}

TEST(ProgressMonitorObservers, ToldOfProgressChanges)
{
    VKTProgressMonitor monitor;
    // Atomic because the observer may be called from a thread other than the test's.
    std::atomic_int told { 0 };
    const quint64 observer = monitor.addObserver([&](VKTProgressMonitor::Property property) {
        if (property == VKTProgressMonitor::Property::ProgressPercent)
            ++told;
    });
    play(monitor, { Begin { 2 }, Update { 1 } });
    // Beginning a task leaves the fraction at 0, so only the update, which takes it to 0.5, counts
    // as a change.
    EXPECT_EQ(told, 1);
    // The update that follows changes the fraction again, which shows that a removed observer is
    // no longer called.
    monitor.removeObserver(observer);
    play(monitor, { Update { 1 } });
    EXPECT_EQ(told, 1);
}

TEST(ProgressMonitorObservers, ToldOfACancelOnlyWhenItChangesOnTheSettingThread)
{
    VKTProgressMonitor monitor;
    std::vector<bool> seen;
    QThread *thread = nullptr;
    const quint64 observer = monitor.addObserver([&](VKTProgressMonitor::Property property) {
        if (property != VKTProgressMonitor::Property::Cancelled)
            return;
        // Read inside the observer, so the test also pins that the new state is in place before
        // observers are told.
        seen.push_back(monitor.isCancelled());
        thread = QThread::currentThread();
    });
    monitor.cancel();
    monitor.cancel(); // no change
    monitor.setCancelled(false);
    // The second cancel() changes nothing and tells nobody: three calls, two entries.
    EXPECT_EQ(seen, (std::vector<bool> { true, false }));
    EXPECT_EQ(thread, QThread::currentThread());
    // The observer refers to locals declared after the monitor, which are destroyed before it.
    monitor.removeObserver(observer);
}

// What the monitor's queue has seen, asked from a thread that holds nothing back.
double progressSeenElsewhere(VKTProgressMonitor &monitor)
{
    // A question from the calling thread would send what its batch holds, so a fresh thread asks
    // instead and only waits for changes that have already been sent. Reading the fraction
    // afterwards on the calling thread does not send anything.
    std::unique_ptr<QThread> thread(QThread::create([&] { monitor.taskName(); }));
    thread->start();
    thread->wait();
    return monitor.progressPercent();
}

// A batch holds the changes of its thread back until it goes or its interval has passed; what
// it holds goes first when its thread asks the monitor, or when a batch of another monitor
// starts inside it (else a change let through would overtake those held before it).
TEST(ProgressMonitorBatch, HoldsBackUntilItGoes)
{
    VKTProgressMonitor monitor;
    {
        const VKTProgressMonitorBatch batch(&monitor, std::chrono::hours(1));
        play(monitor, { Begin { 2 }, Update { 1 } });
        // play() asked on this thread: that sent what was held.
        EXPECT_DOUBLE_EQ(monitor.progressPercent(), 0.5);
        // Would take the fraction to 1.0 if it were sent.
        monitor.updateTask(1);
        EXPECT_DOUBLE_EQ(progressSeenElsewhere(monitor), 0.5) << "held back";
        {
            // The interval of zero would send each change at once if this batch counted, but the
            // outer batch of the same monitor stays in charge.
            const VKTProgressMonitorBatch inner(&monitor, std::chrono::nanoseconds(0));
            monitor.beginTask(4);
        }
        EXPECT_DOUBLE_EQ(progressSeenElsewhere(monitor), 0.5)
            << "an inner batch of the same monitor sends nothing when it goes";
    }
    // Both units of the first task are done, and the task of 4 begun inside it has no progress to
    // add, so the fraction is 2 / 2.
    EXPECT_DOUBLE_EQ(progressSeenElsewhere(monitor), 1.0);
}

TEST(ProgressMonitorBatch, SendsEveryInterval)
{
    VKTProgressMonitor monitor;
    // With an interval of zero each change is due at once, so 1 / 4 is visible while the batch is
    // still alive.
    const VKTProgressMonitorBatch batch(&monitor, std::chrono::nanoseconds(0));
    monitor.beginTask(4);
    monitor.updateTask(1);
    EXPECT_DOUBLE_EQ(progressSeenElsewhere(monitor), 0.25);
}

TEST_F(ProgressMonitorAssertions, ABatchOfAnotherMonitorKeepsTheOrderOfTheOuter)
{
    VKTProgressMonitor outer;
    VKTProgressMonitor inner;
    {
        const VKTProgressMonitorBatch held(&outer, std::chrono::hours(1));
        outer.setTaskName(u"Scanning"_s);
        outer.beginTask(2);
        {
            // Starting this batch sends the name and the task held for the outer monitor. From
            // here on changes to the outer monitor are let through directly; were its beginTask
            // still held, the update below would arrive with no task open and post an assertion.
            const VKTProgressMonitorBatch innerHeld(&inner, std::chrono::hours(1));
            outer.updateTask(1);
            inner.beginTask(1);
        }
        EXPECT_DOUBLE_EQ(progressSeenElsewhere(outer), 0.5);
        EXPECT_EQ(outer.taskName(), u"Scanning"_s);
    }
    // An update that overtook its beginTask would have left a message here, which is printed on
    // failure.
    EXPECT_TRUE(debugAsserts().isEmpty()) << debugAsserts().join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(progressSeenElsewhere(inner), 0.0);
}

class CurrentProgressMonitor : public ::testing::Test
{
protected:
    // The monitors are locals of the tests, so the thread must not keep a pointer to one, even
    // when a test stops halfway.
    void TearDown() override { VKTProgressMonitor::setCurrentProgressMonitor(nullptr); }
};

TEST_F(CurrentProgressMonitor, PerformBlockRestoresTheOtherMonitor)
{
    VKTProgressMonitor outer;
    VKTProgressMonitor inner;
    outer.becomeCurrent();
    VKTProgressMonitor *seen = nullptr;
    // The block records which monitor is current while it runs; outside it the outer monitor has
    // to be back.
    inner.performBlock([&] { seen = VKTProgressMonitor::currentProgressMonitor(); });
    EXPECT_EQ(seen, &inner);
    EXPECT_EQ(VKTProgressMonitor::currentProgressMonitor(), &outer);

    // The exception must reach the caller and the previous monitor must still be restored on the
    // way out.
    EXPECT_THROW(inner.performBlock([] { throw Platform::InternalInconsistency(u"x"_s); }),
                 Platform::InternalInconsistency);
    EXPECT_EQ(VKTProgressMonitor::currentProgressMonitor(), &outer)
        << "restored when the block throws";
    outer.resignCurrent();
    // Asks with hasCurrentProgressMonitor(), since currentProgressMonitor() logs a warning when
    // there is none.
    EXPECT_FALSE(VKTProgressMonitor::hasCurrentProgressMonitor());
}

TEST_F(CurrentProgressMonitor, BecomeAndResignRefuseTheWrongState)
{
    Platform::CapturingDiagnosticsSink sink;
    VKTProgressMonitor first;
    VKTProgressMonitor second;
    first.becomeCurrent();
    // Refused because another monitor is active: it must be resigned first and is not replaced
    // silently.
    second.becomeCurrent();
    // Refused as well, since this monitor never became current; otherwise it would remove the
    // first one.
    second.resignCurrent();
    EXPECT_EQ(VKTProgressMonitor::currentProgressMonitor(), &first);
    QStringList warnings;
    // Keeps only the warnings, so other log lines cannot disturb the comparison, which checks
    // order and number too.
    for (const auto &line : sink.lines())
        if (line.level == Platform::LogLevel::Warning)
            warnings.append(line.message);
    EXPECT_EQ(warnings,
              QStringList({ u"Progress monitor is already active"_s,
                            u"Progress monitor is not active"_s }));
}

TEST_F(CurrentProgressMonitor, OtherThreadHasNone)
{
    Platform::CapturingDiagnosticsSink sink;
    VKTProgressMonitor monitor;
    monitor.becomeCurrent();
    // Starts out non-null, so the null found at the end proves that the other thread ran and wrote
    // it.
    VKTProgressMonitor *seen = &monitor;
    std::unique_ptr<QThread> thread(
        QThread::create([&] { seen = VKTProgressMonitor::currentProgressMonitor(); }));
    thread->start();
    // The thread writes to a local of this function, so it has to finish before that local is
    // read.
    thread->wait();
    EXPECT_EQ(seen, nullptr);
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_EQ(sink.lines().last().message, u"No progress monitor found"_s);
}

} // namespace
