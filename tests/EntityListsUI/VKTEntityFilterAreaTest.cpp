// The filter side area over a real project opened headless: a code-group list with its add
// entries, a new group selected in the list once it shows it, the search's name term and the
// refusals without a selection.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "../ProjectController/ProjectControllerFixture.h"
#include "HostileStates.h"

#include "Areas/VKTAreaHost.h"
#include "EntityListsUI/VKTEntityFilterArea.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarPopupButton.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/Window.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace Qt::StringLiterals;

namespace FilterAreaTest {

class FilterBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

// A filter area listing the code groups of a project, in a window of its own of 250 by 400.
struct ShownCodeGroupFilter
{
    Platform::Window window;
    VKTEntityFilterArea *area = new VKTEntityFilterArea();

    explicit ShownCodeGroupFilter(VKTProjectController *controller)
    {
        area->setResultType(VKTResultType { 11, 8, 0, 0 });
        area->setProjectController(controller);
        auto *host = new VKTAreaHost(QRect(0, 0, 250, 400));
        window.setContentView(host);
        window.resize(250, 400);
        host->setArea(area);
        window.show();
    }

    // Turns the event loop until the area's list has loaded.
    bool waitUntilLoaded() const
    {
        return TavrelTest::processEventsUntil(
            [this] { return area->entitiesArea() && !area->entitiesArea()->isLoadingEntities(); });
    }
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

    FilterAreaTest::ShownCodeGroupFilter shown(controller.get());
    VKTEntityFilterArea *area = shown.area;
    const auto loaded
        = [area] { return area->entitiesArea() && !area->entitiesArea()->isLoadingEntities(); };
    ASSERT_TRUE(TavrelTest::processEventsUntil(loaded));
    EXPECT_EQ(area->addEntryTitles(), (QStringList { u"Add Group"_s, u"Add Smart Group"_s }));
    EXPECT_EQ(area->searchField()->placeholderText(), u"Search Code Groups"_s);
    EXPECT_EQ(area->entitiesArea()->placeholderString(), u"No Groups"_s);
    EXPECT_EQ(area->entitiesArea()->viewMode(), 1u);
    EXPECT_EQ(area->entitiesArea()->filterQueryTerm(), nullptr);
    EXPECT_EQ(area->minSize().height(), area->splitArea()->minSize().height() + 22);
    EXPECT_GE(area->minSize().width(), 160);

    // At its narrowest the area shows the search field's whole placeholder, right of the
    // field's search icon.
    {
        QLineEdit *field = area->searchField();
        shown.window.resize(int(area->minSize().width()), 400);
        // The field follows the window's width through the bar's layout.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return shown.window.width() == int(area->minSize().width())
                && field->width() < shown.window.width() - 45;
        }));
        int iconEnd = 0;
        for (const QWidget *icon : field->findChildren<QWidget *>())
            if (icon->isVisibleTo(field) && icon->geometry().center().x() < field->width() / 2)
                iconEnd = std::max(iconEnd, icon->geometry().right());
        const int text = field->fontMetrics().horizontalAdvance(field->placeholderText());
        EXPECT_LE(iconEnd + text, field->width() - 4)
            << "the placeholder is cut off: field " << field->width() << ", icon ends " << iconEnd
            << ", text " << text;
        shown.window.resize(250, 400);
    }

    // The bar: the add item with its picture, menu and tool tip, the search field in the width
    // left, the sort item with the picture of the sort order.
    WZActionBar *bar = area->actionBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->items().size(), 3);
    EXPECT_EQ(bar->items().at(0), area->addItem());
    EXPECT_EQ(bar->items().at(2), area->sortItem());
    EXPECT_FALSE(area->addItem()->image().isNull());
    EXPECT_EQ(area->addItem()->toolTip(), u"New Group"_s);
    const QList<Platform::View *> controls = bar->itemViews();
    ASSERT_EQ(controls.size(), 3);
    auto *addControl = dynamic_cast<WZActionBarPopupButton *>(controls.at(0));
    ASSERT_NE(addControl, nullptr);
    QStringList addTitles;
    for (const QAction *entry : addControl->menu()->actions())
        addTitles.append(entry->text());
    EXPECT_EQ(addTitles, area->addEntryTitles());
    // Both pull-downs show their entries in the small menu font.
    const QFont smallFont = Platform::systemFontForControlSize(Platform::ControlSize::Small);
    EXPECT_EQ(addControl->menu()->font(), smallFont);
    // The two items are as wide as their limits and as high as the bar (at least 21).
    EXPECT_EQ(controls.at(0)->frame().size, Platform::Size(25, bar->bounds().height()));
    EXPECT_EQ(controls.at(2)->frame().size, Platform::Size(20, bar->bounds().height()));
    EXPECT_TRUE(controls.at(1)->isAncestorOf(area->searchField()));
    // Inset by 1 at the top and bottom and 2 at the right, between the two items.
    EXPECT_EQ(controls.at(1)->frame().height(), bar->bounds().height() - 2);
    EXPECT_EQ(controls.at(1)->frame().maxX(), controls.at(2)->frame().minX() - 2);
    EXPECT_EQ(controls.at(1)->frame().minX(), controls.at(0)->frame().maxX());
    EXPECT_EQ(area->sortItem()->image(),
              VKTEntityIcons::namedIcon(u"VKTSortNameAscendingTemplate"_s));
    area->sort(9999);
    EXPECT_EQ(area->sortItem()->image(),
              VKTEntityIcons::namedIcon(u"VKTSortNameDescendingTemplate"_s));
    auto *sortControl = dynamic_cast<WZActionBarPopupButton *>(controls.at(2));
    ASSERT_NE(sortControl, nullptr);
    ASSERT_EQ(sortControl->menu()->actions().size(), 2);
    EXPECT_EQ(sortControl->menu()->font(), smallFont);
    EXPECT_FALSE(sortControl->menu()->actions().at(0)->isChecked());
    EXPECT_TRUE(sortControl->menu()->actions().at(1)->isChecked());
    area->sort(8888);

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

TEST(EntityFilterArea, TheSearchFieldGoesWithTheArea)
{
    // The bar hands the views of its items back instead of deleting them: the area must not
    // leave its search field behind as a window of its own.
    VKTPresentationModelHooks::install();
    VKTQueryModelHooks::install();
    ProjectControllerTest::ProjectControllerFixture fixture;
    fixture.makeSavedProject(2);
    std::shared_ptr<VKTProjectController> controller = fixture.open();
    ASSERT_NE(controller, nullptr);
    QPointer<QWidget> field;
    {
        FilterAreaTest::ShownCodeGroupFilter shown(controller.get());
        ASSERT_TRUE(shown.waitUntilLoaded());
        field = shown.area->searchField();
        ASSERT_NE(field, nullptr);
    }
    // The host lets its area go on a later pass of the event loop.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return field.isNull(); }));
}

TEST(EntityFilterArea, TheBarStaysAtTheTopWhenTheWindowIsResized)
{
    VKTPresentationModelHooks::install();
    VKTQueryModelHooks::install();
    ProjectControllerTest::ProjectControllerFixture fixture;
    fixture.makeSavedProject(2);
    std::shared_ptr<VKTProjectController> controller = fixture.open();
    ASSERT_NE(controller, nullptr);
    FilterAreaTest::ShownCodeGroupFilter shown(controller.get());
    VKTEntityFilterArea *area = shown.area;
    Platform::Window &window = shown.window;
    ASSERT_TRUE(shown.waitUntilLoaded());
    WZActionBar *bar = area->actionBar();
    ASSERT_NE(bar, nullptr);
    // Taller, much taller, shorter, taller again: the bar keeps the top strip and the list
    // starts below it and its separator line.
    for (const int height : { 600, 700, 300, 500 }) {
        SCOPED_TRACE(height);
        window.resize(250, height);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(bar->geometry(), QRect(0, 0, 250, 23));
        EXPECT_EQ(area->splitArea()->view()->mapTo(area->view(), QPoint(0, 0)), QPoint(0, 24));
    }
}
