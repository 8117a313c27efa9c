// The group shuttle over a real project opened headless: the placeholder without a group or with
// a smart one, the members and the others of a code group, moves by button, space and double
// click, the moved codes selected where they went, and the refusals.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "Areas/VKTAreaHost.h"
#include "EntityListsUI/VKTEntityGroupShuttleArea.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace ShuttleAreaTest {

class ShuttleBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

class GroupShuttleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        Platform::Application::shared().setBeepSink(&beeps);
        fixture.makeSavedProject(4);
        controller = fixture.open();
        ASSERT_NE(controller, nullptr);
        context = controller->managedObjectContext();
        VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(),
                             fixture.dataURL());
    }
    void TearDown() override { Platform::Application::shared().setBeepSink(nullptr); }

    VKTTag *code(const QString &name) const
    {
        for (Platform::ManagedObject *entity :
             VKTEntity::allWithResultType(VKTResultType { 8, 0, 0, 0 }, context.get())) {
            auto *tag = dynamic_cast<VKTTag *>(entity);
            if (tag && tag->name() == name)
                return tag;
        }
        return nullptr;
    }

    VKTEntityGroup *makeGroup(const QString &name, const QStringList &members)
    {
        VKTEntityGroup *group = nullptr;
        context->performAndWait([&] {
            group = VKTEntityGroup::insertInManagedObjectContext(context.get());
            group->setName(name);
            group->setItemEntityTypeValue(8);
            QList<VKTTag *> tags;
            for (const QString &member : members)
                tags.append(code(member));
            group->setIncludedTags(tags);
            context->processPendingChanges();
        });
        return group;
    }

    VKTEntityGroupShuttleArea *install()
    {
        auto *shuttle = new VKTEntityGroupShuttleArea();
        shuttle->setProject(controller->project());
        shuttle->setItemEntityType(8);
        shuttle->setProjectController(controller.get());
        window = std::make_unique<Platform::Window>();
        host = new VKTAreaHost(QRect(0, 0, 700, 400));
        window->setContentView(host);
        window->resize(700, 400);
        host->setArea(shuttle);
        window->show();
        return shuttle;
    }

    static bool loaded(VKTEntityGroupShuttleArea *shuttle)
    {
        return !shuttle->inEntitiesArea()->isLoadingEntities()
            && !shuttle->outEntitiesArea()->isLoadingEntities();
    }

    static QStringList names(const QList<VKTEntity *> &entities)
    {
        QStringList list;
        for (Platform::ManagedObject *entity : entities)
            list.append(entity->valueForKey(u"name"_s).toString());
        return list;
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    std::shared_ptr<VKTManagedObjectContext> context;
    ShuttleBeeps beeps;
    std::unique_ptr<Platform::Window> window;
    QPointer<VKTAreaHost> host;
};

} // namespace ShuttleAreaTest

using namespace ShuttleAreaTest;

// Without a group only the placeholder shows and nothing moves.
TEST_F(GroupShuttleTest, NoGroupShowsThePlaceholderAndRefusesMoves)
{
    VKTEntityGroupShuttleArea *shuttle = install();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return shuttle->placeholderView(); }));
    EXPECT_TRUE(shuttle->placeholderView()->isVisible());
    EXPECT_FALSE(shuttle->inEntitiesArea()->view()->isVisible());
    EXPECT_EQ(shuttle->placeholderView()->string(), u"No group selected"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded(shuttle); }));
    // A double click or the space key would otherwise change a missing group.
    const int before = beeps.count;
    shuttle->didDoubleClickEntity(shuttle->outEntitiesArea(), code(u"Code 1"_s));
    shuttle->moveIn();
    EXPECT_EQ(beeps.count, before + 2);
    EXPECT_TRUE(shuttle->inEntitiesArea()->entities().isEmpty());
    EXPECT_TRUE(shuttle->outEntitiesArea()->entities().isEmpty());
}

// A code group: its codes on the left, the rest on the right; "< <" moves the selection in and
// leaves it selected and focused on the left; a double click on the left takes a code out.
TEST_F(GroupShuttleTest, MovesInAndOutFollowTheGroup)
{
    VKTEntityGroup *feelings = makeGroup(u"Feelings"_s, { u"Code 0"_s });
    VKTEntityGroupShuttleArea *shuttle = install();
    shuttle->setGroup(feelings);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return loaded(shuttle) && shuttle->inEntitiesArea()->entities().size() == 1
            && shuttle->outEntitiesArea()->entities().size() == 3;
    }));
    EXPECT_FALSE(shuttle->placeholderView()->isVisible());
    EXPECT_EQ(names(shuttle->inEntitiesArea()->entities()), QStringList { u"Code 0"_s });

    const QList<VKTEntity *> two { code(u"Code 1"_s), code(u"Code 3"_s) };
    shuttle->outEntitiesArea()->setSelectedEntities(two);
    shuttle->moveIn();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return loaded(shuttle) && shuttle->inEntitiesArea()->entities().size() == 3
            && shuttle->inEntitiesArea()->selectedEntities().size() == 2;
    }));
    EXPECT_EQ(names(shuttle->inEntitiesArea()->selectedEntities()),
              (QStringList { u"Code 1"_s, u"Code 3"_s }));
    EXPECT_EQ(names(shuttle->outEntitiesArea()->entities()), QStringList { u"Code 2"_s });
    EXPECT_EQ(feelings->includedTags().size(), 3);

    // Space in the left list takes its selection out again.
    shuttle->inEntitiesArea()->tableView()->setFocus();
    shuttle->inEntitiesArea()->setSelectedEntities({ code(u"Code 3"_s) });
    QTest::keyClick(shuttle->inEntitiesArea()->tableView(), Qt::Key_Space);
    // The list may load more than once before it shows the moved code (the context's change,
    // then the membership term's new result): the code is selected once it is listed.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return loaded(shuttle) && shuttle->outEntitiesArea()->entities().size() == 2
            && !shuttle->outEntitiesArea()->selectedEntities().isEmpty();
    }));
    EXPECT_EQ(names(shuttle->outEntitiesArea()->selectedEntities()), QStringList { u"Code 3"_s });

    shuttle->didDoubleClickEntity(shuttle->inEntitiesArea(), code(u"Code 0"_s));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return loaded(shuttle) && shuttle->inEntitiesArea()->entities().size() == 1; }));
    EXPECT_EQ(names(shuttle->inEntitiesArea()->entities()), QStringList { u"Code 1"_s });

    // The manager chose no group (or several): the lists go, the placeholder comes back.
    shuttle->setGroup(nullptr);
    EXPECT_TRUE(shuttle->placeholderView()->isVisible());
    EXPECT_EQ(shuttle->placeholderView()->string(), u"No group selected"_s);
}
