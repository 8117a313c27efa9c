// The inspector column over an opened project: changes of the project's main context reach the
// column, objects deleted there leave it, and a closed project is left alone.

#include "../ProjectController/ProjectControllerFixture.h"

#include "Inspectors/Selection/VKTSelectedObject.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InspectorsUI/VKTInspector.h"
#include "InspectorsUI/VKTOwnershipInspector.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include "TestSupport/TavrelTest.h"

#include <QTimer>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Tests drive the column through inspect() and changeContext(). Both run the event loop until one
// of the area's update counters moves, so an expectation that follows them sees the finished
// update.
class InspectorOverProject : public ::testing::Test
{
protected:
    InspectorOverProject()
    {
        fixture.makeSavedProject(2);
        controller = fixture.open();
        window = std::make_unique<Platform::Window>();
        window->resize(300, 700);
        auto *content = new Platform::View;
        window->setContentView(content);
        area = new VKTAttributesInspectorArea(controller.get());
        // The tests supply the inspected objects themselves through setSelection().
        area->setUseActiveSelection(false);
        content->addSubview(area->view());
        area->view()->setFrame(Platform::Rect(0, 0, 260, 700));
        window->show();
    }
    ~InspectorOverProject() override
    {
        // The area is held by a raw pointer, so it is deleted by hand: after its view has left the
        // window, and before the controller it was built with is closed.
        area->view()->removeFromSuperview();
        delete area;
        window.reset();
        // AClosedProjectIsLeftAlone closes the controller itself, so closing is done here just for
        // a project that is still open.
        if (controller && !controller->isClosed())
            controller->closeImmediately();
    }

    // The fetch error is not passed on, so callers assert on the list before indexing into it.
    QList<VKTTag *> codes() const
    {
        Platform::Error error;
        QList<VKTTag *> found;
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *controller->managedObjectContext(), u"Tag"_s, {}, {}, &error))
            found.append(static_cast<VKTTag *>(object));
        return found;
    }
    // Picks the pane by its dynamic type and returns null when the area holds none.
    VKTOwnershipInspector *ownership() const
    {
        for (VKTInspector *pane : area->inspectors()) {
            if (auto *found = dynamic_cast<VKTOwnershipInspector *>(pane))
                return found;
        }
        return nullptr;
    }
    void inspect(const VKTSelectionList &objects)
    {
        // Read before setSelection() so that an update made inside that call counts as well. If it
        // were read afterwards, the wait could miss it and time out.
        const int before = area->inspectedObjectsUpdateCount();
        area->setSelection(objects);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return area->inspectedObjectsUpdateCount() > before; }));
    }
    // Processes the main context's pending changes and waits for the column's rebuild.
    void changeContext(const std::function<void(VKTManagedObjectContext &)> &change)
    {
        // This is the rebuild counter, not the one inspect() watches. It is read before the change
        // because processing the pending changes may already trigger the rebuild.
        const int before = area->inspectorUpdateCount();
        VKTManagedObjectContext &context = *controller->managedObjectContext();
        change(context);
        context.processPendingChanges();
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([&] { return area->inspectorUpdateCount() > before; }));
    }

    // Members are destroyed in reverse order, so the fixture outlives the controller opened from
    // it.
    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    std::unique_ptr<Platform::Window> window;
    VKTAttributesInspectorArea *area = nullptr;
};

} // namespace

TEST_F(InspectorOverProject, ACodeDeletedWhileInspectedLeavesTheColumn)
{
    const QList<VKTTag *> tags = codes();
    ASSERT_EQ(tags.size(), 2);
    inspect({ VKTSelectedObject(static_cast<Platform::Object *>(tags.at(0))),
              VKTSelectedObject(static_cast<Platform::Object *>(tags.at(1))) });
    ASSERT_EQ(ownership()->inspectedObjects().size(), 2);

    // The selection shrinks from two objects to one and then to none: the first deletion shows
    // that the surviving tag stays inspected, the second that an emptied column falls back to its
    // placeholder.
    changeContext([&](VKTManagedObjectContext &context) { context.deleteObject(tags.at(1)); });
    EXPECT_EQ(ownership()->inspectedObjects(),
              VKTSelectionList { VKTSelectedObject(static_cast<Platform::Object *>(tags.at(0))) });

    changeContext([&](VKTManagedObjectContext &context) { context.deleteObject(tags.at(0)); });
    EXPECT_FALSE(ownership()->hasInspectedObjects());
    EXPECT_EQ(area->placeholderView()->string(), u"No Selection"_s);
    EXPECT_FALSE(area->placeholderView()->isHidden());
}

TEST_F(InspectorOverProject, AClosedProjectIsLeftAlone)
{
    const QList<VKTTag *> tags = codes();
    ASSERT_FALSE(tags.isEmpty());
    const VKTSelectionList selected { VKTSelectedObject(
        static_cast<Platform::Object *>(tags.at(0))) };
    inspect(selected);
    const int rebuilds = area->inspectorUpdateCount();
    controller->closeImmediately();
    // A counter that must stay still gives nothing to wait for. The loop runs for 30 ms instead,
    // so a rebuild queued by the close would have run before the comparison.
    bool passed = false;
    QTimer::singleShot(30, [&] { passed = true; });
    TavrelTest::processEventsUntil([&] { return passed; });
    EXPECT_EQ(area->inspectorUpdateCount(), rebuilds);
    // The same selection handed again once the project's objects are gone shows nothing.
    area->setSelection({});
    // inspect() still needs its counter to move, so the area must go on handling selections after
    // the close, even though the result is empty.
    inspect(selected);
    EXPECT_FALSE(ownership()->hasInspectedObjects());
    EXPECT_EQ(area->placeholderView()->string(), u"No Selection"_s);
}

TEST_F(InspectorOverProject, ChangeNoticesPostedOnOtherThreadsDoNotTouchTheArea)
{
    const QList<VKTTag *> tags = codes();
    ASSERT_FALSE(tags.isEmpty());
    inspect({ VKTSelectedObject(static_cast<Platform::Object *>(tags.at(0))) });
    const int rebuilds = area->inspectorUpdateCount();
    // The upcast comes before the conversion to a void pointer, which keeps just the address it is
    // given; a base subobject may sit at another address than the whole object.
    const void *mainContext
        = static_cast<Platform::ManagedObjectContext *>(controller->managedObjectContext().get());
    std::thread worker([&] {
        Platform::NotificationCenter::defaultCenter().post(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, mainContext);
    });
    // Joining first means the notice is fully posted before the 30 ms begin, so work it handed to
    // the main thread would also show up in the count.
    worker.join();
    bool passed = false;
    QTimer::singleShot(30, [&] { passed = true; });
    TavrelTest::processEventsUntil([&] { return passed; });
    EXPECT_EQ(area->inspectorUpdateCount(), rebuilds);
}
