// The project's saved state: windows of the restorable kinds written in registry order and
// brought back in that order (the project window reused), entries of the wrong shape, of
// unknown types or naming what the project lacks passed over, kinds without a row reported.
// Stand-in kinds of the managers and a code window; project controllers without a store.

#include "ProjectControllerUI/VKTProjectWindowKinds.h"

#include "Interface/VKTRestorable.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "ProjectControllerUI/StandInWindowControllers.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Saves the windows of one project controller and restores them into another, or restores state
// built by hand, and compares the registries as lists of text. The kinds registered by the fixture
// carry the round trip: writeKeys puts a window's key into its saved entry, and readKey turns an
// entry back into a key for make or gives nothing, which passes the entry over. The fixture owns
// the windows its kinds make. A parameterized suite runs malformed states through the same
// fixture.
class RestoredProject : public VKTWindowedProjectController
{
public:
    RestoredProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

class Restoration : public ::testing::Test
{
protected:
    Restoration()
    {
        // Project windows come from this kind and not from a make function of the fixture, so a
        // test has to hand each of them to own itself.
        VKTProjectWindowKinds::registerProjectWindowKind();
        VKTProjectWindowKind managers;
        managers.keyOf = [](const VKTWindowController *controller) {
            VKTWindowKindKey key;
            key.resultType
                = static_cast<const VKTEntityBrowserWindowController *>(controller)->resultType;
            return key;
        };
        managers.make = [this](VKTWindowedProjectController &, const VKTWindowKindKey &key) {
            auto *manager = own(new RestorableManager);
            manager->resultType = *key.resultType;
            return manager;
        };
        // Writes only what identifies the window. The sort order of a manager belongs to the
        // entry's State and is not part of the key.
        managers.writeKeys = [](const VKTWindowController *controller) {
            return QVariantMap {
                { u"ResultType"_s,
                  VKTResultTypeToDictionary(
                      static_cast<const VKTEntityBrowserWindowController *>(controller)
                          ->resultType) }
            };
        };
        managers.readKey = [](VKTWindowedProjectController &,
                              const QVariantMap &entry) -> std::optional<VKTWindowKindKey> {
            const QVariant value = entry.value(u"ResultType"_s);
            // A missing value and a list both fail this check, and the empty result passes the
            // entry over without a report.
            if (value.typeId() != QMetaType::QVariantMap)
                return std::nullopt;
            VKTWindowKindKey key;
            key.resultType = VKTResultTypeFromDictionary(value.toMap());
            // Entity type 99 fails by exception instead of an empty result, which lets a test
            // reach the project's handling of a kind that throws.
            if (key.resultType->entityType == 99)
                throw Platform::InternalInconsistency(u"no such manager"_s);
            return key;
        };
        VKTProjectWindowKinds::registerKind("VKTEntityBrowserWindowController", managers);
        VKTProjectWindowKind codeWindows;
        codeWindows.make = [this](VKTWindowedProjectController &, const VKTWindowKindKey &key) {
            auto *window = own(new VKTSplitTagWindowController);
            window->tag = key.originalTag;
            return window;
        };
        codeWindows.readKey = [](VKTWindowedProjectController &project,
                                 const QVariantMap &entry) -> std::optional<VKTWindowKindKey> {
            VKTWindowKindKey key;
            // Gives null for text that is no UUID as well as for an id the project does not have.
            // Either way the entry yields no key and no window is made.
            key.originalTag = VKTProjectWindowKinds::entityForStateValue(project, u"Tag"_s,
                                                                         entry.value(u"TagID"_s));
            if (!key.originalTag)
                return std::nullopt;
            return key;
        };
        VKTProjectWindowKinds::registerKind("VKTSplitTagWindowController", codeWindows);
    }
    ~Restoration() override
    {
        // Each element is dereferenced, so no null pointer may be left in the list when a test
        // ends.
        for (const auto &controller : owned)
            controller->close();
        VKTProjectWindowKinds::unregisterKind("VKTEntityBrowserWindowController");
        VKTProjectWindowKinds::unregisterKind("VKTSplitTagWindowController");
    }
    // Takes ownership and returns the pointer with its own type, so that a caller can go on
    // setting fields. A controller may be passed only once, since two owners would delete it
    // twice.
    template<class Controller> Controller *own(Controller *controller)
    {
        owned.emplace_back(controller);
        return controller;
    }
    // Makes the manager in project, not in next. The cast relies on the registered kind making a
    // RestorableManager.
    RestorableManager *manager(VKTEntityType type, const QString &sort)
    {
        auto *made = static_cast<RestorableManager *>(project->createWindowControllerOfKind(
            "VKTEntityBrowserWindowController", resultTypeKey(type)));
        made->sort = sort;
        return made;
    }
    static VKTWindowKindKey resultTypeKey(VKTEntityType type)
    {
        VKTWindowKindKey key;
        key.resultType = VKTResultTypeWithEntityType(type);
        return key;
    }
    // Lists the windows in registry order, a manager as "manager 8 name" from entity type and
    // sort, and others by class name. One string list thus checks order, kind and restored state
    // together.
    QStringList registryDescription(VKTWindowedProjectController &of) const
    {
        QStringList described;
        for (VKTWindowController *controller : of.windowControllers()) {
            if (auto *restored = dynamic_cast<RestorableManager *>(controller))
                described.append(
                    u"manager %1 %2"_s.arg(restored->resultType.entityType).arg(restored->sort));
            else
                described.append(QString::fromLatin1(controller->metaObject()->className()));
        }
        return described;
    }

    // Declared first and so destroyed last: the projects go before the window controllers they
    // list.
    std::vector<std::unique_ptr<VKTWindowController>> owned;
    std::shared_ptr<RestoredProject> project = std::make_shared<RestoredProject>();
    // Receives the saved state. As a separate controller it cannot pass off windows of the saving
    // project as restored ones.
    std::shared_ptr<RestoredProject> next = std::make_shared<RestoredProject>();
};

TEST_F(Restoration, WindowsComeBackInTheirOrderAndTheProjectWindowIsReused)
{
    own(project->createProjectWindowController());
    // The types 8, 3, 6 and their sorts follow no ascending or descending order, so a restoration
    // that sorted the windows would not match.
    manager(8, u"name"_s);
    manager(3, u"date"_s);
    manager(6, u"size"_s);
    const QVariant saved = project->stateDataForRestoration();
    const QVariantList entries = saved.toMap().value(u"WindowControllers"_s).toList();
    // One project window and three managers. The test stops here on a wrong count, because the
    // lines below read entries by position.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.first().toMap().value(u"Type"_s), u"ProjectWindowController"_s);
    EXPECT_EQ(entries.at(1).toMap().value(u"Type"_s), u"EntityBrowserWindowController"_s);
    // No global filters were set, and the key is then left out instead of being written empty.
    EXPECT_FALSE(saved.toMap().contains(u"GlobalFilters"_s));

    // This window exists before the restoration and has to take up the first saved entry. If it
    // were not reused, the registry would hold five windows instead of four.
    VKTProjectWindowControlling *existing = next->createProjectWindowController();
    own(existing);
    next->restoreStateWithData(saved);
    EXPECT_EQ(registryDescription(*next),
              QStringList({ u"VKTProjectWindowControlling"_s, u"manager 8 name"_s,
                            u"manager 3 date"_s, u"manager 6 size"_s }));
    EXPECT_EQ(next->projectWindowControllers(), QList<VKTProjectWindowControlling *>({ existing }));
    for (VKTWindowController *controller : next->windowControllers())
        EXPECT_TRUE(controller->window()->isVisible());
}

TEST_F(Restoration, ASecondProjectWindowEntryMakesASecondProjectWindow)
{
    VKTProjectWindowControlling *existing = project->createProjectWindowController();
    own(existing);
    // The same entry is used twice: the first takes the existing window, the second finds none
    // left to reuse and makes a new one.
    const QVariantMap entry { { u"Type"_s, u"ProjectWindowController"_s },
                              { u"State"_s, QVariantMap() } };
    project->restoreStateWithData(
        QVariantMap { { u"WindowControllers"_s, QVariantList { entry, entry } } });
    const QList<VKTProjectWindowControlling *> projectWindows = project->projectWindowControllers();
    ASSERT_EQ(projectWindows.size(), 2);
    EXPECT_EQ(projectWindows.first(), existing);
    // Only the new window is handed over, since the existing one already has its owner.
    own(projectWindows.last());
}

// Saved state of the wrong shape, of unknown kinds, or naming what the project lacks opens
// nothing, and the entries after it still come back.
struct BadStateCase
{
    const char *name;
    // The complete state as restoreStateWithData receives it, not a single entry.
    QVariant data;
};

class RestorationOfBadState : public Restoration, public ::testing::WithParamInterface<BadStateCase>
{
};

// A well-formed entry that comes back as "manager 8 name".
QVariantMap codeManagerEntry()
{
    return { { u"Type"_s, u"EntityBrowserWindowController"_s },
             { u"ResultType"_s, VKTResultTypeToDictionary(VKTResultTypeWithEntityType(8)) },
             { u"State"_s, QVariantMap { { u"Sort"_s, u"name"_s } } } };
}

// Puts the given entry first, so the manager behind it comes back only if the restoration went on
// past the bad one.
QVariant withCodeManagerAfter(const QVariant &entry)
{
    return QVariantMap { { u"WindowControllers"_s, QVariantList { entry, codeManagerEntry() } } };
}

TEST_P(RestorationOfBadState, OpensNothingItCannotFind)
{
    own(project->createProjectWindowController());
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    project->restoreStateWithData(GetParam().data);
    QStringList expected { u"VKTProjectWindowControlling"_s };
    // The good manager can be expected only where WindowControllers is a list. In the first two
    // cases it is not, and the project window stays alone.
    if (GetParam().data.toMap().value(u"WindowControllers"_s).typeId() == QMetaType::QVariantList)
        expected.append(u"manager 8 name"_s);
    EXPECT_EQ(registryDescription(*project), expected);
    EXPECT_TRUE(sink.events().isEmpty()) << "no report";
}

// The first two cases spoil the state as a whole, the others a single entry: its shape, its type,
// or the key that readKey looks for.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestorationOfBadState,
    ::testing::Values(
        BadStateCase { "NoDictionary", QVariant(u"WindowControllers"_s) },
        BadStateCase { "WindowControllersAString",
                       QVariantMap { { u"WindowControllers"_s, u"ProjectWindowController"_s } } },
        BadStateCase { "EntryNotADictionary",
                       withCodeManagerAfter(u"EntityBrowserWindowController"_s) },
        BadStateCase { "EntryWithoutType",
                       withCodeManagerAfter(QVariantMap { { u"State"_s, QVariantMap() } }) },
        BadStateCase { "TypeANumber", withCodeManagerAfter(QVariantMap { { u"Type"_s, 3 } }) },
        BadStateCase {
            "UnknownType",
            withCodeManagerAfter(QVariantMap { { u"Type"_s, u"QueryToolWindowController"_s } }) },
        BadStateCase { "ManagerWithoutResultType",
                       withCodeManagerAfter(QVariantMap {
                           { u"Type"_s, u"EntityBrowserWindowController"_s } }) },
        BadStateCase {
            "ResultTypeAList",
            withCodeManagerAfter(QVariantMap { { u"Type"_s, u"EntityBrowserWindowController"_s },
                                               { u"ResultType"_s, QVariantList { 3 } } }) },
        BadStateCase { "CodeNotInTheProject",
                       withCodeManagerAfter(QVariantMap {
                           { u"Type"_s, u"SplitTagWindowController"_s },
                           { u"TagID"_s, u"8c4a7a2e-55b8-4b1d-9d7e-3c1e6f0b2a91"_s } }) },
        BadStateCase {
            "CodeIDNotAUUID",
            withCodeManagerAfter(QVariantMap { { u"Type"_s, u"SplitTagWindowController"_s },
                                               { u"TagID"_s, u"not a uuid"_s } }) }),
    [](const ::testing::TestParamInfo<BadStateCase> &info) {
        // Becomes part of the test's name, so case names have to be unique and made of letters,
        // digits or underscores.
        return std::string(info.param.name);
    });

TEST_F(Restoration, AnEntryThatFailsIsLoggedAndSkipped)
{
    QVariantMap failing = codeManagerEntry();
    // Replaces the valid result type by 99, for which readKey throws. The other bad entries get an
    // empty result and are passed over without an exception.
    failing.insert(u"ResultType"_s, VKTResultTypeToDictionary(VKTResultTypeMake(99, 0, 0, 0)));
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    project->restoreStateWithData(withCodeManagerAfter(failing));
    // This test makes no project window, so the manager stands alone in the registry.
    EXPECT_EQ(registryDescription(*project), QStringList({ u"manager 8 name"_s }));
    bool logged = false;
    for (const auto &line : sink.lines())
        logged = logged || line.message.startsWith(u"Skipping the saved window"_s);
    EXPECT_TRUE(logged);
}

// A window whose restoration fails after it was made leaves the registry (and goes), so the
// state saved next does not bring back a half-made window.
TEST_F(Restoration, AWindowThatFailsAfterItWasMadeIsTakenOut)
{
    QVariantMap failing = codeManagerEntry();
    // Type 3 reads well, so the manager is made and registered. The failure comes only afterwards,
    // from the sort in its State.
    failing.insert(u"ResultType"_s, VKTResultTypeToDictionary(VKTResultTypeWithEntityType(3)));
    failing.insert(u"State"_s, QVariantMap { { u"Sort"_s, u"unloadable"_s } });
    project->restoreStateWithData(withCodeManagerAfter(failing));
    EXPECT_EQ(registryDescription(*project), QStringList({ u"manager 8 name"_s }));
    const QVariantList saved
        = project->stateDataForRestoration().toMap().value(u"WindowControllers"_s).toList();
    // Only manager 8 is saved; a second entry would mean that the failed one had stayed in the
    // registry.
    EXPECT_EQ(saved.size(), 1);
    // The failed window is disposed of by the project: the fixture lets it go.
    for (auto &controller : owned) {
        // The failed manager had already taken over its sort, which is how it is found among the
        // owned windows.
        if (auto *manager = dynamic_cast<RestorableManager *>(controller.get());
            manager && manager->sort == u"unloadable"_s) {
            // The fixture gives up ownership before the pending deletion runs, as otherwise the
            // controller would be deleted twice. The QPointer then shows whether it is really
            // gone.
            const QPointer<VKTWindowController> failed(controller.release());
            // A deferred delete takes effect only once its event is delivered. No event loop runs
            // in this test, so the events are sent by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(failed.isNull());
        }
    }
    // Releasing left a null pointer in the list, which the closing loop of the destructor would
    // dereference.
    std::erase(owned, nullptr);
}

TEST_F(Restoration, AFocusGroupWizardIsPassedOverAndAnUnknownKindReported)
{
    VKTFocusGroupsWizardController wizard;
    VKTWindowController tool(new Platform::Window);
    project->addWindowControllersFromArray({ &wizard, &tool });
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    const QVariant saved = project->stateDataForRestoration();
    EXPECT_TRUE(saved.toMap().value(u"WindowControllers"_s).toList().isEmpty());
    // Two windows but one event: the wizard is left out in silence, the plain window controller
    // with a report.
    ASSERT_EQ(sink.events().size(), 1);
    bool said = false;
    for (const auto &line : sink.lines())
        said = said
            || line.message.contains(
                u"Window controller doesn't support restoration: VKTWindowController"_s);
    EXPECT_TRUE(said);
    // Both controllers are locals and go at the end of this test while the project lives on in the
    // fixture, so the project has to drop them first.
    project->setWindowControllers({});
}

} // namespace
