// The library's autosave: the order of its steps and what each failure does to the autosave
// switch, the save error and its recovery, and the timing of the 2 s check on a manual clock
// (idle, one click after a save, continuous work, autosave switched off, a second start).

#include "LibraryControllerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Externals/WZFoundation/Observations/WZMajorEventObservation.h"
#include "Library/VKTProjectControlling.h"
#include "Library/VKTProjectLibraryController.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Timer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSet>

#include <chrono>

using namespace LibraryTest;
using Platform::Error;
using namespace std::chrono_literals;

namespace {

// A project that records when, and in which order, it was told to autosave.
class RecordingProjectController : public VKTProjectControlling
{
public:
    RecordingProjectController(QString name, QStringList *order)
        : m_name(std::move(name))
        , m_order(order)
    { }
    VKTProjectProxy *projectProxy() const override { return nullptr; }
    bool isEdited() const override { return false; }
    bool autosave() override
    {
        if (m_order)
            m_order->append(m_name);
        // Read from the replaceable clock, so under a manual clock these are whole seconds that
        // compare exactly.
        times.append(std::chrono::duration<double>(Platform::Clock::currentTime()).count());
        return false; // a project's own failure never stops the library's autosave
    }
    QList<double> times;

private:
    QString m_name;
    QStringList *m_order;
};

class LibraryAutosaveTest : public ::testing::Test, public LibraryControllerFixture
{
protected:
    // Both recorders append to this one list through a raw pointer, so its sequence shows which
    // project was told first.
    QStringList order;
    std::shared_ptr<RecordingProjectController> first
        = std::make_shared<RecordingProjectController>(QStringLiteral("first"), &order);
    std::shared_ptr<RecordingProjectController> second
        = std::make_shared<RecordingProjectController>(QStringLiteral("second"), &order);
};

TEST_F(LibraryAutosaveTest, RenewsTheLockThenSavesEveryProjectThenTheLibrary)
{
    startLibraryStore();
    controller->addProjectControllersFromArray(
        VKTProjectLibraryController::ProjectControllers { first, second });
    Error error;
    // Both recorders return false from their own autosave, yet the library's result is still true.
    ASSERT_TRUE(controller->autosave(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(order, (QStringList { QStringLiteral("first"), QStringLiteral("second") }));
    EXPECT_TRUE(QFile::exists(lockPath()));
    EXPECT_TRUE(controller->isAutosaveEnabled());
}

TEST_F(LibraryAutosaveTest, ALockHeldByAnotherUserFailsWithTheSaveErrorAndKeepsAutosaveOn)
{
    startLibraryStore();
    controller->addProjectController(first);
    const QVariantMap other { { QStringLiteral("UserID"),
                                QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0") },
                              { QStringLiteral("Computer"), QStringLiteral("Lab-PC") } };
    // Written after the store has started, so the lock changes hands between the start and the
    // autosave.
    writeAll(lockPath(),
             Platform::PropertyList::toData(other, Platform::PropertyList::Format::XML));
    Error error;
    EXPECT_FALSE(controller->autosave(&error));
    EXPECT_EQ(error.code(), 137);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Unable to save applicaton data."));
    EXPECT_EQ(error.localizedRecoverySuggestion(),
              QStringLiteral("Tavrel encountered a problem during save and will quit for safety "
                             "reasons.\n\nError: Library was modified by another user."));
    // The cause travels as the underlying error, and its description is also the last sentence of
    // the recovery suggestion above.
    EXPECT_EQ(error.underlyingError().localizedDescription(),
              QStringLiteral("Library was modified by another user."));
    EXPECT_EQ(error.localizedRecoveryOptions(),
              (QStringList { QStringLiteral("Quit"), QStringLiteral("Try Again") }));
    EXPECT_TRUE(order.isEmpty()) << "no project is saved without the lock";
    EXPECT_TRUE(controller->isAutosaveEnabled());

    // The number is an index into the recovery options: 0 is Quit, 1 is Try Again, and 2 lies past
    // the end and must be refused.
    error.recoveryAttempter()->attemptRecovery(error, 0);
    EXPECT_EQ(quits, 1);
    // With the other user's lock still there, Try Again would meet the same conflict.
    QFile::remove(lockPath());
    EXPECT_TRUE(error.recoveryAttempter()->attemptRecovery(error, 1)) << "Try Again saves";
    EXPECT_FALSE(error.recoveryAttempter()->attemptRecovery(error, 2));
}

TEST_F(LibraryAutosaveTest, AFailedLibrarySaveTurnsAutosaveOffUntilARecoverySucceeds)
{
    // No library store to save into.
    controller->addProjectController(first);
    Error error;
    EXPECT_FALSE(controller->autosave(&error));
    EXPECT_EQ(error.code(), 137);
    EXPECT_EQ(error.underlyingError().code(), 133);
    EXPECT_EQ(order, QStringList { QStringLiteral("first") }) << "projects were saved first";
    // Unlike a lock conflict, which leaves the switch on, a failed library save turns it off.
    EXPECT_FALSE(controller->isAutosaveEnabled());

    QList<qint64> presented;
    // Captured by reference, so changing it later changes the presenter's answer without
    // installing a new one.
    bool recovers = false;
    controller->setErrorPresenter([&](const Error &shown, QObject *) {
        presented.append(shown.code());
        return recovers;
    });
    // Without an error argument the failure goes to the presenter. The switch is already off here,
    // and a direct call still runs.
    EXPECT_FALSE(controller->autosave());
    EXPECT_FALSE(controller->isAutosaveEnabled());
    recovers = true;
    // The result stays false even after a recovery; only the switch tells the two calls apart.
    EXPECT_FALSE(controller->autosave());
    EXPECT_TRUE(controller->isAutosaveEnabled()) << "a successful recovery turns it on again";
    EXPECT_EQ(presented, (QList<qint64> { 137, 137 }));
}

// Hands the observations' handlers the events the test sends.
class FakeEventMonitor : public WZLocalEventMonitor
{
public:
    // The event mask is ignored, so each handler gets each click. Tokens start at 1.
    quint64 addLocalMonitorForEvents(quint64, std::function<void(const QEvent &)> handler) override
    {
        m_handlers.insert(++m_next, std::move(handler));
        return m_next;
    }
    void removeMonitor(quint64 token) override { m_handlers.remove(token); }
    void click()
    {
        const QEvent event(QEvent::MouseButtonPress);
        // Handlers run at once, at the clock's present time. They must not add or remove monitors,
        // as that would change the hash being walked.
        for (const auto &handler : std::as_const(m_handlers))
            handler(event);
    }
    qsizetype monitors() const { return m_handlers.size(); }

private:
    QHash<quint64, std::function<void(const QEvent &)>> m_handlers;
    quint64 m_next = 0;
};

struct TimingCase
{
    const char *name;
    int until; // seconds the clock runs
    // May be null, which means no clicks at all.
    std::function<bool(int second)> clickAt;
    bool autosaveEnabled;
    QList<double> saves;
};

// The base already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class LibraryAutosaveTimingTest : public LibraryAutosaveTest,
                                  public ::testing::WithParamInterface<TimingCase>
{
protected:
    void SetUp() override
    {
        // Clock and monitor go in before any test starts the timer, which takes its times from the
        // one and registers with the other.
        Platform::Clock::setCurrent(clock);
        WZMajorEventObservation::setLocalEventMonitor(&monitor);
        startLibraryStore();
        controller->addProjectController(first);
    }
    void TearDown() override
    {
        // Stopping removes the event handler, so it comes while the monitor is still installed. It
        // must also bear a timer that was already stopped or never started.
        controller->stopAutosaveTimer();
        // The monitor is a member of this fixture and is destroyed before the controller's base,
        // so no pointer to it may remain.
        WZMajorEventObservation::setLocalEventMonitor(nullptr);
        Platform::Clock::setCurrent(nullptr);
    }
    // Runs the clock second by second, clicking where the case says, and lets due timers fire.
    void run(const TimingCase &c)
    {
        for (int second = 1; second <= c.until; ++second) {
            clock->advance(1s);
            // The click comes after the clock moves and before timers run, so a click at second 30
            // is stamped 30 and a check at that second already sees it.
            if (c.clickAt && c.clickAt(second))
                monitor.click();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<Platform::ManualClock> clock = std::make_shared<Platform::ManualClock>();
    FakeEventMonitor monitor;
};

TEST_P(LibraryAutosaveTimingTest, SavesWhenTheRuleSays)
{
    const TimingCase &c = GetParam();
    controller->setAutosaveEnabled(c.autosaveEnabled);
    controller->startAutosaveTimer(); // the save at 0
    // Holding the first timer keeps it alive, so a replacement could not turn up at the same
    // address and pass for it.
    const std::shared_ptr<Platform::Timer> timer = controller->autosaveTimer();
    controller->startAutosaveTimer();
    EXPECT_EQ(controller->autosaveTimer(), timer) << "a second start makes no second timer";
    EXPECT_EQ(monitor.monitors(), 1);
    run(c);
    EXPECT_EQ(first->times, c.saves);
    if (!c.autosaveEnabled) {
        // The run ends at 61, so the reset at 60 is the latest one, and it happens although no
        // project was saved.
        EXPECT_EQ(controller->lastAutoSaveTime(), 60.0) << "the check still resets both times";
        EXPECT_EQ(controller->timeOfLastMajorEvent(), 60.0);
    }
    controller->stopAutosaveTimer();
    EXPECT_EQ(monitor.monitors(), 0);
    EXPECT_EQ(controller->autosaveTimer(), nullptr);
}

// A TEST_F on a parameterized fixture runs once and must not call GetParam.
TEST_F(LibraryAutosaveTimingTest, IsNeverStartedForAHeadlessController)
{
    const std::shared_ptr<VKTProjectLibraryController> headless
        = VKTProjectLibraryController::make(VKTProjectLibraryControllerOptionHeadless);
    // The fixture's own controller holds this project too, but its timer is not started, so a
    // recorded save could only come from the headless one.
    headless->addProjectController(first);
    headless->startAutosaveTimer();
    EXPECT_EQ(headless->autosaveTimer(), nullptr);
    EXPECT_EQ(monitor.monitors(), 0);
    // 130 seconds is long enough for two saves in the Idle case. Only the duration and the clicks
    // are read by run.
    run({ "Idle", 130, nullptr, true, {} });
    EXPECT_TRUE(first->times.isEmpty());
}

// A save comes after 60 s without a save or a click, or 300 s after the last save if clicks go on.
// The click at 30 moves the save from 60 to 90, and the next would fall at 150, past the end.
// Clicks every 5 s never leave 60 quiet seconds, so only 300 and 600 remain.
const TimingCase timingCases[] = {
    { "Idle", 130, nullptr, true, { 60, 120 } },
    { "ClickAt30", 100, [](int second) { return second == 30; }, true, { 90 } },
    { "ContinuousWork", 610, [](int second) { return second % 5 == 0; }, true, { 300, 600 } },
    { "AutosaveOff", 61, nullptr, false, {} },
};

INSTANTIATE_TEST_SUITE_P(Cases, LibraryAutosaveTimingTest, ::testing::ValuesIn(timingCases),
                         [](const ::testing::TestParamInfo<TimingCase> &info) {
                             // The case name becomes the end of the test's name, so it must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
