// The delete commands of the managers, the explorer window and the navigators delete what was
// selected when the command was given. The action waits for the project's background queue
// with the event loop turning, so work queued on the main thread runs in the middle of the
// command; here such work selects another entity.

#include "TestSupport/TavrelTest.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/VKTEntitiesExplorerArea.h"
#include "NavigatorsUI/VKTEntityBrowserWindowController.h"
#include "NavigatorsUI/VKTEntityExplorerWindowController.h"
#include "NavigatorsUI/VKTEntityGroupBrowserWindowController.h"
#include "NavigatorsUI/VKTEntityNavigatorArea.h"
#include "NavigatorsUI/VKTProjectNavigatorArea.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include <QPointer>
#include <QSemaphore>

#include <atomic>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Runs \a block on the main thread while the next action performed for \a project is under
// way: the project's background queue is held until the block has run, so the action's work,
// queued behind it, waits with the event loop turning.
class BlockDuringNextAction
{
public:
    BlockDuringNextAction(VKTProjectController &project, std::function<void()> block)
        : m_state(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = m_state;
        project.backgroundOperationQueue().addOperation(
            Platform::Operation::make([state] { state->ran.tryAcquire(1, 10000); }));
        Platform::DispatchQueue::main().async([state, block = std::move(block)] {
            state->duringAction = VKTActions::executingAction() != nullptr;
            block();
            state->ran.release();
        });
    }
    bool ranDuringAction() const { return m_state->duringAction; }

private:
    struct State
    {
        QSemaphore ran;
        std::atomic_bool duringAction = false;
    };
    std::shared_ptr<State> m_state;
};

// One holder of a delete command, shown over the project.
class DeleteCommandHolder
{
public:
    virtual ~DeleteCommandHolder() = default;
    virtual bool loaded() const = 0;
    virtual void select(const QList<VKTEntity *> &entities) = 0;
    virtual void deleteSelection() = 0;
};

class CodeManager : public DeleteCommandHolder
{
public:
    explicit CodeManager(const std::shared_ptr<VKTProjectController> &project)
    {
        m_manager.setResultType(VKTResultTypeWithEntityType(8));
        m_manager.setProject(project->project());
        m_manager.setManagedObjectContext(project->managedObjectContext());
        m_manager.setProjectController(project);
        m_manager.showWindow(nullptr);
    }
    ~CodeManager() override { m_manager.window()->hide(); }
    bool loaded() const override
    {
        return m_manager.entitiesArea() && !m_manager.entitiesArea()->isLoadingEntities();
    }
    void select(const QList<VKTEntity *> &entities) override
    {
        m_manager.entitiesArea()->setSelectedEntities(entities);
    }
    void deleteSelection() override { m_manager.deleteSelectedEntities(); }

private:
    VKTEntityBrowserWindowController m_manager;
};

class CodeGroupManager : public DeleteCommandHolder
{
public:
    explicit CodeGroupManager(const std::shared_ptr<VKTProjectController> &project)
    {
        m_manager.setEntityType(8);
        m_manager.setProject(project->project());
        m_manager.setManagedObjectContext(project->managedObjectContext());
        m_manager.setProjectController(project);
        m_manager.showWindow(nullptr);
    }
    ~CodeGroupManager() override { m_manager.window()->hide(); }
    bool loaded() const override
    {
        return m_manager.entitiesArea() && !m_manager.entitiesArea()->isLoadingEntities();
    }
    void select(const QList<VKTEntity *> &entities) override
    {
        m_manager.entitiesArea()->setSelectedEntities(entities);
    }
    void deleteSelection() override { m_manager.deleteSelectedGroups(); }

private:
    VKTEntityGroupBrowserWindowController m_manager;
};

class CodeForest : public DeleteCommandHolder
{
public:
    explicit CodeForest(const std::shared_ptr<VKTProjectController> &project)
    {
        m_explorer.setManagedObjectContext(project->managedObjectContext());
        m_explorer.setProject(project->project());
        m_explorer.setViewMode(VKTEntitiesExplorerViewModeCodeForest);
        m_explorer.setProjectController(project);
        m_explorer.showWindow(nullptr);
    }
    ~CodeForest() override { m_explorer.window()->hide(); }
    bool loaded() const override
    {
        const VKTEntitiesExplorerArea *outline = m_explorer.entitiesExplorerArea();
        return outline && outline->numberOfRefreshes() > 0 && !outline->isLoadingEntities()
            && !outline->isUpdateScheduled();
    }
    void select(const QList<VKTEntity *> &entities) override
    {
        m_explorer.entitiesExplorerArea()->setSelectedEntities(entities);
    }
    void deleteSelection() override { m_explorer.deleteSelectedEntities(); }

private:
    VKTEntityExplorerWindowController m_explorer;
};

// A navigator area shown in a window of its own.
template<class Navigator> class ShownNavigator : public DeleteCommandHolder
{
public:
    explicit ShownNavigator(Navigator *navigator)
        : m_navigator(navigator)
    {
        m_window.setContentView(m_host);
        m_window.resize(300, 500);
        m_host->setArea(navigator);
        m_window.show();
    }
    ~ShownNavigator() override { m_host->setArea(nullptr); }

protected:
    Platform::Window m_window;
    VKTAreaHost *m_host = new VKTAreaHost(QRect(0, 0, 300, 500));
    QPointer<Navigator> m_navigator;
};

class CodesNavigator : public ShownNavigator<VKTEntityNavigatorArea>
{
public:
    explicit CodesNavigator(const std::shared_ptr<VKTProjectController> &project)
        : ShownNavigator(new VKTEntityNavigatorArea(VKTResultTypeWithEntityType(8), project.get()))
    { }
    bool loaded() const override
    {
        return m_navigator->entitiesArea() && !m_navigator->entitiesArea()->isLoadingEntities();
    }
    void select(const QList<VKTEntity *> &entities) override
    {
        m_navigator->setSelectedEntities(entities);
    }
    void deleteSelection() override { m_navigator->deleteSelection(nullptr); }
};

class ProjectNavigator : public ShownNavigator<VKTProjectNavigatorArea>
{
public:
    explicit ProjectNavigator(const std::shared_ptr<VKTProjectController> &project)
        : ShownNavigator(new VKTProjectNavigatorArea(project.get()))
    { }
    bool loaded() const override
    {
        const VKTEntitiesExplorerArea *outline = m_navigator->entitiesExplorerArea();
        return outline && outline->numberOfRefreshes() > 0 && !outline->isLoadingEntities()
            && !outline->isUpdateScheduled();
    }
    void select(const QList<VKTEntity *> &entities) override
    {
        m_navigator->setSelectedEntities(entities);
    }
    void deleteSelection() override { m_navigator->deleteSelectedEntities(nullptr); }
};

struct DeleteCommandCase
{
    const char *holder;
    // Code groups rather than codes.
    bool groups;
    std::function<std::unique_ptr<DeleteCommandHolder>(
        const std::shared_ptr<VKTProjectController> &)>
        make;
};

void PrintTo(const DeleteCommandCase &given, std::ostream *out)
{
    *out << given.holder;
}

template<class Holder>
std::unique_ptr<DeleteCommandHolder> make(const std::shared_ptr<VKTProjectController> &project)
{
    return std::make_unique<Holder>(project);
}

class DeleteCommandTest : public ::testing::TestWithParam<DeleteCommandCase>
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        controller = fixture.openSavedProject(3);
        ASSERT_NE(controller, nullptr);
    }

    // Two entities of the case's kind, by name.
    QList<VKTEntity *> twoEntities(bool groups)
    {
        const auto context = controller->managedObjectContext();
        if (groups) {
            QList<VKTEntity *> made;
            for (const QString &name : { u"Group A"_s, u"Group B"_s }) {
                auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
                group->setName(name);
                group->setItemEntityTypeValue(VKTEntityTypeTag);
                made.append(group);
            }
            context->processPendingChanges();
            return made;
        }
        QList<VKTEntity *> codes;
        Platform::Error error;
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *context, VKTTag::entityName(), {}, {}, &error))
            if (auto *tag = dynamic_cast<VKTTag *>(object))
                codes.append(tag);
        std::sort(codes.begin(), codes.end(),
                  [](VKTEntity *a, VKTEntity *b) { return a->name() < b->name(); });
        return codes.mid(0, 2);
    }

    // The names of the stored entities of the case's kind that are not deleted.
    QStringList names(bool groups) const
    {
        QStringList kept;
        Platform::Error error;
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *controller->managedObjectContext(),
                 groups ? VKTEntityGroup::entityName() : VKTTag::entityName(), {}, {}, &error))
            if (auto *entity = dynamic_cast<VKTEntity *>(object); entity && !entity->isDeleted())
                kept.append(entity->name());
        return kept;
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
};

TEST_P(DeleteCommandTest, DeletesTheSelectionOfTheCommandWhenTheSelectionChangesMeanwhile)
{
    const DeleteCommandCase &given = GetParam();
    const QList<VKTEntity *> entities = twoEntities(given.groups);
    ASSERT_EQ(entities.size(), 2);
    VKTEntity *chosen = entities.at(0);
    VKTEntity *other = entities.at(1);
    const QString chosenName = chosen->name();
    const QString otherName = other->name();
    std::unique_ptr<DeleteCommandHolder> holder = given.make(controller);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return holder->loaded(); }));
    holder->select({ chosen });

    const BlockDuringNextAction meanwhile(*controller, [&] { holder->select({ other }); });
    holder->deleteSelection();

    EXPECT_TRUE(meanwhile.ranDuringAction()) << "the selection changed only after the command";
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return !names(given.groups).contains(chosenName);
    })) << "what was selected when the command was given is deleted";
    EXPECT_TRUE(names(given.groups).contains(otherName)) << "what the block selected is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Holders, DeleteCommandTest,
    ::testing::Values(DeleteCommandCase { "CodeManager", false, make<CodeManager> },
                      DeleteCommandCase { "CodeGroupManager", true, make<CodeGroupManager> },
                      DeleteCommandCase { "CodeForest", false, make<CodeForest> },
                      DeleteCommandCase { "CodesNavigator", false, make<CodesNavigator> },
                      DeleteCommandCase { "ProjectNavigator", false, make<ProjectNavigator> }),
    [](const ::testing::TestParamInfo<DeleteCommandCase> &info) {
        return std::string(info.param.holder);
    });

} // namespace
