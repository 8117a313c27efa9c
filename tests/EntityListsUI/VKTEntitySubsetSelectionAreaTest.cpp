// The subset chooser over a real project opened headless: "All" checks what the list shows after
// the search, "None" empties the subset, observers of "selectedEntities" hear every change, and
// row selections stay apart from the subset.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "../ProjectController/ProjectControllerFixture.h"
#include "HostileStates.h"

#include "Areas/VKTAreaHost.h"
#include "EntityListsUI/VKTEntitySubsetSelectionArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Window.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Drives a subset chooser inside a shown window, with a real project behind it. The list loads
// asynchronously, so expectations about its rows come after a wait that pumps events until loading
// has ended and the expected entities are there. Both tests use the same order of set-up: model
// hooks, saved project, library data URL, then area, host and window. The first follows one search
// through the buttons, the observer's count and the saved state; the second compares the checked
// entities before and after the list is narrowed and widened.
TEST(EntitySubsetSelectionArea, AllChecksWhatTheListShowsAndObserversHearTheSubset)
{
    VKTPresentationModelHooks::install();
    VKTQueryModelHooks::install();
    ProjectControllerTest::ProjectControllerFixture fixture;
    fixture.makeSavedProject(12);
    std::shared_ptr<VKTProjectController> controller = fixture.open();
    ASSERT_NE(controller, nullptr);
    VKTModel::setDataURL(
        VKTModel::libraryManagedObjectContext(controller->managedObjectContext().get()).get(),
        fixture.dataURL());

    auto *area = new VKTEntitySubsetSelectionArea(VKTResultType { 8, 0, 0, 0 }, controller.get());
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 300, 500));
    window.setContentView(host);
    window.resize(300, 500);
    host->setArea(area);
    window.show();
    // The inner list is tested for null before it is asked. Not loading can also be true of an
    // older result, so waits for a particular result add a row count.
    const auto loaded
        = [area] { return area->entitiesArea() && !area->entitiesArea()->isLoadingEntities(); };
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return loaded() && area->entities().size() == 12; }));
    EXPECT_EQ(area->entitiesArea()->viewMode(), 2u);
    EXPECT_EQ(area->searchField()->placeholderText(), u"Search Codes"_s);
    EXPECT_EQ(area->minSize().height(), area->splitArea()->minSize().height() + 55);
    EXPECT_EQ(area->entitiesArea()->filterQueryTerm(), nullptr);

    int heard = 0;
    // Only the address matters: it is the key by which the observation is removed further down.
    static const int context = 0;
    // The block holds a reference to the local counter, so the observation must not outlive this
    // test body.
    WZObservations::addObservationWithObject(
        area, area, u"selectedEntities"_s, 0,
        [&heard](WZBlockObservation &, const Platform::KeyValueChangeRecord &) { ++heard; },
        &context);

    // A search narrows the list; "All" then checks only the three it shows.
    area->searchField()->setFocus();
    // Of twelve codes, Code 0 to Code 11, the text matches Code 1, Code 10 and Code 11, hence
    // three rows; the lower-case typing matches as well.
    QTest::keyClicks(area->searchField(), u"code 1"_s);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return loaded() && area->entities().size() == 3; }));
    // Three entities become checked by one click, yet observers hear a single change.
    QTest::mouseClick(area->allButton(), Qt::LeftButton);
    EXPECT_EQ(area->selectedEntities(), area->entities());
    EXPECT_EQ(area->selectedEntities().size(), 3);
    EXPECT_EQ(heard, 1);

    // Row selections are not the subset, and reset keeps the subset.
    area->entitiesArea()->setSelectedEntities({ area->entities().first() });
    area->reset();
    EXPECT_TRUE(area->entitiesArea()->selectedEntities().isEmpty());
    EXPECT_EQ(area->selectedEntities().size(), 3);

    // Taken while the search is still active, so the state carries the text that the last restore
    // must bring back.
    const QVariantMap state = *area->stateDataForRestoration();
    EXPECT_EQ(state.value(u"SearchString"_s).toString(), u"code 1"_s);

    QTest::mouseClick(area->noneButton(), Qt::LeftButton);
    EXPECT_TRUE(area->selectedEntities().isEmpty());
    // One for "All" and one for "None": selecting a row and resetting in between added nothing.
    EXPECT_EQ(heard, 2);
    // Removed before the restores below, which may change the subset and are not meant to be
    // counted.
    WZObservations::removeAllObservationsForContext(area, &context);

    // A saved state of the wrong shape anywhere in its tree is passed over without harm, and
    // the good state still restores afterwards.
    for (const QVariantMap &odd : HostileStates::variantsOf(state)) {
        area->restoreStateWithData(odd);
        // Each variant settles before the next is applied. No row count is asked here, since a
        // variant may or may not still carry a usable search text.
        ASSERT_TRUE(TavrelTest::processEventsUntil(loaded));
    }
    area->restoreStateWithData(state);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return loaded() && area->entities().size() == 3; }));
    EXPECT_EQ(area->searchField()->text(), u"code 1"_s);
}

// A global filter or a search narrows the list while its result is computed again: the checked
// entities that stay listed keep their checks, and those it hides lose them.
TEST(EntitySubsetSelectionArea, ChecksOfEntitiesStillListedSurviveAGlobalFilterChange)
{
    VKTPresentationModelHooks::install();
    VKTQueryModelHooks::install();
    ProjectControllerTest::ProjectControllerFixture fixture;
    fixture.makeSavedProject(5);
    std::shared_ptr<VKTProjectController> controller = fixture.open();
    ASSERT_NE(controller, nullptr);
    VKTModel::setDataURL(
        VKTModel::libraryManagedObjectContext(controller->managedObjectContext().get()).get(),
        fixture.dataURL());

    const VKTResultType codes { 8, 0, 0, 0 };
    auto *area = new VKTEntitySubsetSelectionArea(codes, controller.get());
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 300, 500));
    window.setContentView(host);
    window.resize(300, 500);
    host->setArea(area);
    window.show();
    const auto loaded
        = [area] { return area->entitiesArea() && !area->entitiesArea()->isLoadingEntities(); };
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return loaded() && area->entities().size() == 5; }));
    // Copied while all five are listed, because the later steps need the same entities by index
    // after the list has shrunk.
    const QList<VKTEntity *> all = area->entities();
    area->setSelectedEntities({ all[0], all[1], all[2] });
    ASSERT_EQ(area->selectedEntities().size(), 3);

    VKTEntityGroup *group = nullptr;
    const std::shared_ptr<VKTManagedObjectContext> context = controller->managedObjectContext();
    // The pending changes are processed inside the block, so the group and its members are in
    // place before a filter is built on it.
    context->performAndWait([&] {
        group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(u"Kept"_s);
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        // Checked are 0, 1 and 2, while the group holds 0, 2 and 3. Only 0 and 2 are in both: 1
        // must lose its check, and 3 must be listed without gaining one.
        group->setIncludedTags({ static_cast<VKTTag *>(all[0]), static_cast<VKTTag *>(all[2]),
                                 static_cast<VKTTag *>(all[3]) });
        context->processPendingChanges();
    });
    controller->setGlobalFilters({ VKTEntityFilter::make(
        { group }, VKTResultTypeWithItemEntityType(VKTEntityTypeTag), VKTEntityFilterModeAny) });
    // List comparison depends on order, so this also expects the subset in the order of the list.
    const QList<VKTEntity *> kept { all[0], all[2] };
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return loaded() && area->entities().size() == 3 && area->selectedEntities() == kept;
    })) << area->entities().size()
        << " listed, " << area->selectedEntities().size() << " checked";

    // All five rows return, but entity 1 stays unchecked: a check lost to a filter is not restored
    // when the filter goes.
    controller->setGlobalFilters({});
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return loaded() && area->entities().size() == 5 && area->selectedEntities() == kept;
    })) << area->entities().size()
        << " listed, " << area->selectedEntities().size() << " checked";

    // A search is a new filter too.
    area->setSelectedEntities(kept);
    area->searchField()->setFocus();
    // The full name of entity 2 matches no other of the five codes, so entity 0 is hidden and its
    // check goes with it.
    QTest::keyClicks(area->searchField(), all[2]->name());
    const QList<VKTEntity *> found { all[2] };
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return loaded() && area->entities() == found && area->selectedEntities() == found;
    })) << area->entities().size()
        << " listed, " << area->selectedEntities().size() << " checked";
}
