// The window-state file and the recent projects. Cases: the file written and read back (projects
// in their order with their own state, the library window's state), an entry looked up by name
// before its UUID, entries whose project is gone or does not open, a file that is no property
// list, a burst of changes giving one write 5.0 s after the last, and the recent list: its limit
// of 10, a project noted again, a deleted project leaving the stored list, an index outside it.
// The reader alone is run on the fixture files (tests/fixtures/Library/State), the seeds of its
// fuzzer: a well-formed file and one whose values have the wrong types.

#include "LibraryControllerFixture.h"
#include "TestSupport/NoSecretService.h"
#include "TestSupport/TavrelTest.h"

#include "Library/VKTProjectControlling.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/System/Keychain.h"
#include "Shell/VKTApplicationState.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>

using namespace LibraryTest;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Stands in for an open project. It hands out the given state when the file is written and records
// what a restoration passes back. The proxy is not owned; it belongs to the library's context.
class OpenProject : public VKTProjectControlling
{
public:
    OpenProject(VKTProjectProxy *proxy, QVariant state)
        : m_proxy(proxy)
        , m_state(std::move(state))
    { }
    VKTProjectProxy *projectProxy() const override { return m_proxy; }
    bool isEdited() const override { return false; }
    bool autosave() override { return true; }
    QVariant stateDataForRestoration() const override { return m_state; }
    void restoreStateWithData(const QVariant &data) override { restored = data; }
    QVariant restored;

private:
    VKTProjectProxy *m_proxy;
    QVariant m_state;
};

// Gives the controller its own application state, project opener and error presenter, so that the
// tests can follow what is restored and presented without any window.
class LibraryStateTest : public ::testing::Test, public LibraryControllerFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Has to come first, as newProject() inserts its records into the context of the started
        // store.
        startLibraryStore();
        controller->setApplicationState(&state);
        // Returning false means that the error was presented but nothing was recovered.
        controller->setErrorPresenter([this](const Platform::Error &, QObject *) {
            ++presented;
            return false;
        });
        // Each request is noted before the answer, so opened also holds the projects that were
        // refused. A null controller is the refusal; the others are kept, so that their restored
        // state can be read.
        controller->setProjectOpener([this](VKTProjectProxy *proxy, bool display) {
            EXPECT_TRUE(display);
            opened.append(proxy);
            if (refused.contains(proxy))
                return VKTProjectLibraryController::ProjectControllerPtr();
            auto project = std::make_shared<OpenProject>(proxy, QVariant());
            openedControllers.append(project);
            return VKTProjectLibraryController::ProjectControllerPtr(project);
        });
    }
    void TearDown() override
    {
        // Ends the observation while the fixture still exists, so that no late change or timer
        // writes a state file during the clean-up.
        controller->stopObservingRestorableState();
        // The current clock is global. Without this the manual clock would stay in force for the
        // tests that follow.
        Platform::Clock::setCurrent(nullptr);
    }

    VKTProjectProxy *newProject(const QString &name)
    {
        // The record belongs to the context, so the returned pointer is valid only as long as the
        // context and the record are.
        auto *proxy = VKTProjectProxy::insertInManagedObjectContext(
            controller->managedObjectContext().get());
        proxy->setUUID(QUuid::createUuid());
        proxy->setName(name);
        return proxy;
    }
    QString statePath() const
    {
        return VKTResourceManager::sharedResourceManager().restorableStateDataURL().toLocalFile();
    }

    QTemporaryDir folder;
    // The order matters: state is built from defaults and keychain and has to be declared after
    // them, so that they exist before it and outlive it.
    Platform::UserDefaults defaults { folder.filePath(u"defaults.ini"_s) };
    Platform::Keychain keychain { std::make_unique<TavrelTest::NoSecretService>() };
    VKTApplicationState state { defaults, keychain };
    int presented = 0;
    QList<VKTProjectProxy *> opened;
    QList<VKTProjectProxy *> refused;
    QList<std::shared_ptr<OpenProject>> openedControllers;
};

TEST_F(LibraryStateTest, TheFileKeepsTheOpenProjectsInOrderWithTheirState)
{
    // B is created and added before A, so a file sorted by name would be noticed.
    VKTProjectProxy *b = newProject(u"B"_s);
    VKTProjectProxy *a = newProject(u"A"_s);
    // The first hook supplies the window's state when the file is written, the second receives it
    // at a restoration. Each is set only for the half of the test that needs it.
    controller->setLibraryWindowStateHooks(
        { [] {
             return std::optional<QVariantMap>({ { u"Frame"_s, u"{{1, 2}, {300, 400}}"_s } });
         },
          {} });
    controller->addProjectController(
        std::make_shared<OpenProject>(b, QVariantMap { { u"Tab"_s, 2 } }));
    controller->addProjectController(std::make_shared<OpenProject>(a, QVariant()));

    Platform::Error error;
    ASSERT_TRUE(controller->saveRestorableStateData(&error))
        << error.debugDescription().toStdString();
    const QVariantMap written = Platform::PropertyList::readFromFile(statePath()).toMap();
    EXPECT_TRUE(Platform::FileSystem::readFile(statePath())->startsWith("<?xml"));
    const QVariantList entries = written.value(u"OpenProjects"_s).toList();
    ASSERT_EQ(entries.size(), 2);
    // The file holds the UUID in upper case and without braces, so the expected text needs the
    // same conversion.
    EXPECT_EQ(entries.at(0).toMap().value(u"ProjectID"_s).toString(),
              b->UUID().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(entries.at(0).toMap().value(u"ProjectData"_s),
              QVariant(QVariantMap { { u"Tab"_s, 2 } }));
    EXPECT_EQ(written.value(u"Window"_s).toMap().value(u"Frame"_s),
              QVariant(u"{{1, 2}, {300, 400}}"_s));

    // Forgets the open projects, so that the restoration has to open them again from the file
    // alone.
    controller->setProjectControllers({});
    QVariantMap restoredWindow;
    controller->setLibraryWindowStateHooks(
        { {}, [&](const QVariantMap &window) { restoredWindow = window; } });
    ASSERT_TRUE(controller->restoreStateData());
    // Opened in the order of the file, each with its own state. B gets its Tab of 2 back.
    EXPECT_EQ(opened, (QList<VKTProjectProxy *> { b, a }));
    ASSERT_EQ(openedControllers.size(), 2);
    EXPECT_EQ(openedControllers.at(0)->restored, QVariant(QVariantMap { { u"Tab"_s, 2 } }));
    EXPECT_EQ(restoredWindow.value(u"Frame"_s), QVariant(u"{{1, 2}, {300, 400}}"_s));
}

TEST_F(LibraryStateTest, EntriesAreFoundByNameFirstAndMissingOrRefusedOnesAreSkipped)
{
    VKTProjectProxy *named = newProject(u"Named"_s);
    VKTProjectProxy *byID = newProject(u"By ID"_s);
    VKTProjectProxy *refusing = newProject(u"Refusing"_s);
    refused.append(refusing);
    // Builds one entry of the file. A null name leaves the key ProjectName out, so that the entry
    // can be found only by its UUID.
    const auto entry = [](const QString &name, const QUuid &uuid) {
        QVariantMap map { { u"ProjectID"_s, uuid.toString(QUuid::WithoutBraces) } };
        if (!name.isNull())
            map.insert(u"ProjectName"_s, name);
        return QVariant(map);
    };
    // The first entry contradicts itself on purpose: its name belongs to one project and its UUID
    // to another, which shows which of the two is looked up first.
    controller->restoreStateWithData({ { u"OpenProjects"_s,
                                         QVariantList {
                                             entry(u"Named"_s, byID->UUID()),
                                             entry(QString(), QUuid::createUuid()),
                                             entry(QString(), refusing->UUID()),
                                             entry(u""_s, byID->UUID()),
                                             QVariant(u"not an entry"_s),
                                         } } });
    // The first entry opens named and not byID, so the name wins. The random UUID matches no
    // project. Refusing is asked for and declines, without ending the restoration: byID is still
    // opened after it. The plain string is no entry and is passed over.
    EXPECT_EQ(opened, (QList<VKTProjectProxy *> { named, refusing, byID }));
}

TEST_F(LibraryStateTest, AFileThatIsNoPropertyListIsRefusedAndPresented)
{
    ASSERT_TRUE(Platform::FileSystem::writeDataAtomically("garbage{", statePath()));
    // The failure is both returned and presented, once, and no project is opened on the strength
    // of a file that cannot be read.
    EXPECT_FALSE(controller->restoreStateData());
    EXPECT_EQ(presented, 1);
    EXPECT_TRUE(opened.isEmpty());
    // Takes the damaged file away. The same call then succeeds, because a missing file counts as
    // an empty state and not as an error.
    controller->deleteStateData();
    EXPECT_FALSE(Platform::FileSystem::exists(statePath()));
    EXPECT_TRUE(controller->restoreStateData()) << "no file is nothing to restore";
}

TEST_F(LibraryStateTest, ABurstOfChangesIsWrittenOnceFiveSecondsAfterTheLast)
{
    const auto clock = std::make_shared<Platform::ManualClock>();
    // Set before the observation begins, so that the timers started by the changes follow this
    // clock and the test needs no real waiting.
    Platform::Clock::setCurrent(clock);
    controller->startObservingRestorableState();
    // Advancing the clock only makes a timer due; its handler runs from the event loop. Several
    // rounds are made, as handling one event can post another.
    const auto pump = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    // The changes come at 0, 300 and 600 ms, and each one restarts the wait of 5.0 s, so the write
    // is due at 5600 ms. The loop ends at 900 ms.
    for (int change = 0; change < 3; ++change) {
        controller->addProjectController(
            std::make_shared<OpenProject>(newProject(u"P%1"_s.arg(change)), QVariant()));
        clock->advance(300ms);
        pump();
    }
    // Now at 5400 ms. A wait counted from the first change would have ended at 5000 ms and the
    // file would exist already.
    clock->advance(4500ms);
    pump();
    EXPECT_FALSE(Platform::FileSystem::exists(statePath()));
    // Now at 6000 ms, past the 5600 ms at which the write is due.
    clock->advance(600ms);
    pump();
    ASSERT_TRUE(Platform::FileSystem::exists(statePath()));
    EXPECT_EQ(Platform::PropertyList::readFromFile(statePath())
                  .toMap()
                  .value(u"OpenProjects"_s)
                  .toList()
                  .size(),
              3);
    // The timer is gone after the write, so nothing further is written until the next change.
    EXPECT_FALSE(controller->saveRestorableStateTimer());
}

TEST_F(LibraryStateTest, RecentProjectsKeepTheTenMostRecent)
{
    QList<VKTProjectProxy *> projects;
    // One more than the limit of 10. The newest comes first, so Project 0 drops out and the list
    // runs from Project 10 down to Project 1.
    for (int i = 0; i < 11; ++i) {
        projects.append(newProject(u"Project %1"_s.arg(i)));
        controller->noteRecentProject(projects.last());
    }
    QList<VKTProjectProxy *> recent = controller->recentProjects();
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first(), projects.at(10));
    EXPECT_EQ(recent.last(), projects.at(1));
    EXPECT_TRUE(projects.at(10)->lastOpened().isValid());

    // A project that is already listed moves to the front instead of appearing twice: the order
    // becomes 5, 10, 9 and so on, still with 10 entries.
    controller->noteRecentProject(projects.at(5));
    recent = controller->recentProjects();
    EXPECT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first(), projects.at(5));
    EXPECT_EQ(recent.at(1), projects.at(10));

    controller->managedObjectContext()->deleteObject(projects.at(10));
    ASSERT_TRUE(controller->managedObjectContext()->save());
    EXPECT_EQ(controller->recentProjects().size(), 9);
    // The list of UUIDs in the application state has to shrink too. Otherwise the deleted project
    // would go on using up one of the ten places.
    EXPECT_EQ(state.recentProjectProxyUUIDs().size(), 9);

    // With 9 entries left the valid indexes are 0 to 8, so 9 is the first one outside. It is
    // refused before the project opener is called.
    EXPECT_FALSE(controller->openRecentProject(9));
    EXPECT_TRUE(opened.isEmpty());
    // Project 5 was noted last, so it is at index 0 and is the one that opens.
    EXPECT_TRUE(controller->openRecentProject(0));
    EXPECT_EQ(opened, QList<VKTProjectProxy *> { projects.at(5) });

    controller->clearRecentProjects();
    EXPECT_TRUE(controller->recentProjects().isEmpty());
}

TEST(RestorableStateReader, ReadsTheEntriesAndLeavesOutWrongTypes)
{
    const auto read = [](const QString &name) {
        const std::optional<QByteArray> bytes = Platform::FileSystem::readFile(
            TavrelTest::fixturesPath() + u"/Library/State/"_s + name);
        // A missing fixture file is reported here. The reader then gets empty bytes, as reading
        // the value of an empty optional would be undefined.
        EXPECT_TRUE(bytes);
        return VKTProjectLibraryControllerDetail::restorableStateFromData(bytes.value_or(""));
    };
    const auto good = read(u"two-projects.plist"_s);
    ASSERT_TRUE(good);
    ASSERT_TRUE(good->window);
    EXPECT_EQ(good->window->value(u"Frame"_s), QVariant(u"{{1, 2}, {300, 400}}"_s));
    ASSERT_EQ(good->openProjects.size(), 2);
    EXPECT_EQ(good->openProjects.at(0).projectID,
              QUuid::fromString(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s));
    // Null tells a name that is absent from the entry apart from one that is present, as in the
    // second entry.
    EXPECT_TRUE(good->openProjects.at(0).projectName.isNull());
    EXPECT_EQ(good->openProjects.at(0).projectData, QVariant(QVariantMap { { u"Tab"_s, 2 } }));
    EXPECT_EQ(good->openProjects.at(1).projectName, u"Interviews"_s);

    const auto wrong = read(u"wrong-types.plist"_s);
    // Values of the wrong type do not make the whole file invalid. The window is left out and so
    // are the unusable entries, while the one good entry is kept.
    ASSERT_TRUE(wrong);
    EXPECT_FALSE(wrong->window);
    ASSERT_EQ(wrong->openProjects.size(), 1);
    EXPECT_EQ(wrong->openProjects.at(0).projectName, u"Kept"_s);

    Platform::Error error;
    // Here the root itself is an array and not a dictionary, so there is nothing to pick entries
    // from: the reader returns no state and fills in the error.
    EXPECT_FALSE(VKTProjectLibraryControllerDetail::restorableStateFromData("<array/>", &error));
    EXPECT_TRUE(error);
}

} // namespace
