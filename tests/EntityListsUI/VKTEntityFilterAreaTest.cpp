// The filter side area over a real project opened headless: a code-group list with its add
// entries, a new group selected in the list once it shows it, the search's name term and the
// refusals without a selection.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "../ProjectController/ProjectControllerFixture.h"
#include "HostileStates.h"

#include "Areas/VKTAreaHost.h"
#include "EntityListsUI/VKTEntityFilterArea.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace FilterAreaTest {

class FilterBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

} // namespace FilterAreaTest

TEST(EntityFilterArea, CodeGroupsAreCreatedSelectedAndSearched)
{
    VKTPresentationModelHooks::install();
    VKTQueryModelHooks::install();
    FilterAreaTest::FilterBeeps beeps;
    Platform::Application::shared().setBeepSink(&beeps);
    ProjectControllerTest::ProjectControllerFixture fixture;
    fixture.makeSavedProject(2);
    std::shared_ptr<VKTProjectController> controller = fixture.open();
    ASSERT_NE(controller, nullptr);
    VKTModel::setDataURL(
        VKTModel::libraryManagedObjectContext(controller->managedObjectContext().get()).get(),
        fixture.dataURL());

    auto *area = new VKTEntityFilterArea();
    area->setResultType(VKTResultType { 11, 8, 0, 0 });
    area->setProjectController(controller.get());
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 250, 400));
    window.setContentView(host);
    window.resize(250, 400);
    host->setArea(area);
    window.show();
    const auto loaded
        = [area] { return area->entitiesArea() && !area->entitiesArea()->isLoadingEntities(); };
    ASSERT_TRUE(TavrelTest::processEventsUntil(loaded));
    EXPECT_EQ(area->addEntryTitles(), (QStringList { u"Add Group"_s, u"Add Smart Group"_s }));
    EXPECT_EQ(area->searchField()->placeholderText(), u"Search Code Groups"_s);
    EXPECT_EQ(area->entitiesArea()->placeholderString(), u"No Groups"_s);
    EXPECT_EQ(area->entitiesArea()->viewMode(), 1u);
    EXPECT_EQ(area->entitiesArea()->filterQueryTerm(), nullptr);
    EXPECT_EQ(area->minSize().height(), area->splitArea()->minSize().height() + 22);

    // Nothing selected: delete and edit-query beep.
    area->deleteSelectedEntities();
    area->editQuery();
    EXPECT_EQ(beeps.count, 2);

    VKTEntity *group = area->createAndSelectNewEntity();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return loaded() && area->selectedEntities() == QList<VKTEntity *> { group }; }));
    EXPECT_EQ(dynamic_cast<VKTEntityGroup *>(group)->itemEntityTypeValue(), 8u);

    // The search is a name term of the list's result type (no term without text).
    area->searchField()->setFocus();
    QTest::keyClicks(area->searchField(), u"zz"_s);
    ASSERT_NE(area->entitiesArea()->filterQueryTerm(), nullptr);
    EXPECT_EQ(area->entitiesArea()->filterQueryTerm()->operation(), 3u);
    EXPECT_EQ(area->stateDataForRestoration()->value(u"SearchString"_s).toString(), u"zz"_s);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return loaded() && area->entities().isEmpty(); }));

    // A saved state of the wrong shape anywhere in its tree is passed over without harm, and
    // the good state still restores afterwards.
    const QVariantMap good = *area->stateDataForRestoration();
    ASSERT_TRUE(good.contains(u"AreaHost"_s));
    for (const QVariantMap &odd : HostileStates::variantsOf(good)) {
        area->restoreStateWithData(odd);
        ASSERT_TRUE(TavrelTest::processEventsUntil(loaded));
    }
    area->searchField()->clear();
    area->restoreStateWithData(good);
    EXPECT_EQ(area->searchField()->text(), u"zz"_s);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return loaded() && area->entities().isEmpty(); }));
    Platform::Application::shared().setBeepSink(nullptr);
}
