// The entity navigator over a real project opened headless: its list's term follows the search
// text, its size limits hold the search row, commands without a selection or an entity to make
// beep, a state saved before the view existed keeps its order and host state until the view
// is built, and a state of another kind changes nothing.

#include "TestSupport/TavrelTest.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "Areas/VKTAreaHost.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/VKTEntityNavigatorArea.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const VKTResultType codeType { 8, 0, 0, 0 };
const VKTResultType memoType { 7, 0, 0, 0 };
const VKTResultType documentType { 3, 0, 0, 0 };

class NavigatorBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

struct SelectorItem : Platform::UserInterfaceItem
{
    explicit SelectorItem(const QString &selector)
        : selector(selector)
    { }
    QString action() const override { return selector; }
    QString selector;
};

class EntityNavigatorAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        Platform::Application::shared().setBeepSink(&beeps);
        controller = fixture.openSavedProject(3);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override { Platform::Application::shared().setBeepSink(nullptr); }

    void install(VKTEntityNavigatorArea *area)
    {
        window = std::make_unique<Platform::Window>();
        host = new VKTAreaHost(QRect(0, 0, 300, 500));
        window->setContentView(host);
        window->resize(300, 500);
        host->setArea(area);
        window->show();
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [area] { return area->entitiesArea() && !area->entitiesArea()->isLoadingEntities(); }));
    }

    void insertCodes(const QStringList &names)
    {
        const auto context = controller->managedObjectContext();
        for (const QString &name : names) {
            VKTTag *code = VKTTag::insertInManagedObjectContext(context.get());
            code->setName(name);
            code->setProject(controller->project());
        }
        context->processPendingChanges();
    }
    static QStringList sortedNames(VKTEntityNavigatorArea *area)
    {
        QStringList names;
        for (VKTEntity *entity : area->entities())
            names.append(entity->name());
        names.sort();
        return names;
    }
    // Waits until \a area lists \a names (in any order); the name term is computed apart from
    // the list.
    static bool lists(VKTEntityNavigatorArea *area, QStringList names)
    {
        names.sort();
        return TavrelTest::processEventsUntil([&] {
            return !area->entitiesArea()->isLoadingEntities() && sortedNames(area) == names;
        });
    }
    static bool listsCount(VKTEntityNavigatorArea *area, qsizetype count)
    {
        return TavrelTest::processEventsUntil([&] {
            return !area->entitiesArea()->isLoadingEntities() && area->entities().size() == count;
        });
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    NavigatorBeeps beeps;
    std::unique_ptr<Platform::Window> window;
    QPointer<VKTAreaHost> host;
};

TEST_F(EntityNavigatorAreaTest, TheSearchTextIsTheListsOnlyTermAndTheSearchRowCountsInTheSize)
{
    auto *area = new VKTEntityNavigatorArea(codeType, controller.get());
    install(area);
    EXPECT_EQ(area->entities().size(), 3);
    EXPECT_EQ(area->entitiesArea()->filterQueryTerm(), nullptr) << "no text, no filters";
    EXPECT_GE(area->minSize().width(), 160);
    EXPECT_EQ(area->minSize().height(), area->splitArea()->minSize().height() + 44);
    EXPECT_TRUE(area->splitArea()->isAreaCollapsed(area->globalFilterEditorArea()));

    area->setSearchString(u"code 1"_s);
    const VKTEphemeralQueryTermPointer term = area->entitiesArea()->filterQueryTerm();
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(term->operation(), 3u) << "the name test itself, not an intersection";
    EXPECT_EQ(term->comparator(), 99u);
    ASSERT_TRUE(TavrelTest::processEventsUntil([area] {
        return area->entities().size() == 1 && !area->entitiesArea()->isLoadingEntities();
    }));
    area->setSearchString(QString());
    EXPECT_EQ(area->entitiesArea()->filterQueryTerm(), nullptr);

    // Nothing selected: Delete beeps and is disabled; codes are added elsewhere, memos never.
    SelectorItem remove(u"delete:"_s);
    SelectorItem exportList(u"exportCodeList:"_s);
    EXPECT_FALSE(area->validateUserInterfaceItem(remove));
    EXPECT_FALSE(area->validateUserInterfaceItem(exportList))
        << "a project without windows has no save flow for the code list";
    const int before = beeps.count;
    area->deleteSelection(nullptr);
    EXPECT_EQ(beeps.count, before + 1);
    VKTEntityNavigatorArea memos(memoType, controller.get());
    memos.add(nullptr);
    EXPECT_EQ(beeps.count, before + 2);
}

TEST_F(EntityNavigatorAreaTest, AStateRestoredBeforeTheViewKeepsItsOrderUntilTheListIsBuilt)
{
    auto *area = new VKTEntityNavigatorArea(documentType, controller.get());
    // Never built: the order it will have is saved.
    QVariantMap state = *area->stateDataForRestoration();
    EXPECT_EQ(state.value(u"SortByColumn"_s).toString(), VKTTableColumnNumber);
    EXPECT_TRUE(state.value(u"SortAscending"_s).toBool());
    EXPECT_FALSE(state.contains(u"SearchString"_s));

    state.insert(u"SortByColumn"_s, VKTTableColumnName);
    state.insert(u"SortAscending"_s, false);
    state.insert(u"SearchString"_s, u"interview"_s);
    state.insert(u"AreaHost"_s, QVariantMap { { u"Marker"_s, 1 } });

    // A state of another kind changes nothing.
    VKTEntityNavigatorArea codes(codeType, controller.get());
    codes.restoreStateWithData(state);
    EXPECT_EQ(codes.sortByColumn(), VKTTableColumnName);
    EXPECT_TRUE(codes.sortAscending());
    EXPECT_TRUE(codes.searchString().isNull());

    area->restoreStateWithData(state);
    const QVariantMap kept = *area->stateDataForRestoration();
    EXPECT_EQ(kept.value(u"SortByColumn"_s).toString(), VKTTableColumnName);
    EXPECT_FALSE(kept.value(u"SortAscending"_s).toBool());
    EXPECT_EQ(kept.value(u"SearchString"_s).toString(), u"interview"_s);
    EXPECT_TRUE(kept.contains(u"AreaHost"_s)) << "the host's state waits for the view";

    install(area);
    EXPECT_EQ(area->entitiesArea()->sortByColumn(), VKTTableColumnName);
    EXPECT_FALSE(area->entitiesArea()->sortAscending());
    EXPECT_EQ(area->searchField()->text(), u"interview"_s);
    EXPECT_EQ(area->sortButton()->property("faceImage").toString(),
              u"VKTSortNameDescendingTemplate"_s);

    // Values of the wrong kind are passed over key by key.
    QVariantMap odd = kept;
    odd.insert(u"SortByColumn"_s, u"NoSuchColumn"_s);
    odd.insert(u"SearchString"_s, 12);
    odd.remove(u"AreaHost"_s);
    area->restoreStateWithData(odd);
    EXPECT_EQ(area->sortByColumn(), VKTTableColumnName);
    EXPECT_EQ(area->searchString(), u"interview"_s);
}

TEST_F(EntityNavigatorAreaTest, TheSearchIgnoresCaseButNotDiacriticsAndCountsEveryCharacter)
{
    insertCodes({ u"Émotion"_s, u"emotion"_s, u"REMOTE"_s, u"Re mote"_s });
    auto *area = new VKTEntityNavigatorArea(codeType, controller.get());
    install(area);
    const struct
    {
        QString typed;
        QStringList listed;
    } cases[] = {
        { u"emo"_s, { u"REMOTE"_s, u"emotion"_s } },
        { u"éMO"_s, { u"Émotion"_s } },
        { u"remote"_s, { u"REMOTE"_s } },
        { u"e m"_s, { u"Re mote"_s } }, // the space counts: "em" is in REMOTE
        { u"CODE"_s, { u"Code 0"_s, u"Code 1"_s, u"Code 2"_s } },
        { QString(),
          { u"Code 0"_s, u"Code 1"_s, u"Code 2"_s, u"REMOTE"_s, u"Re mote"_s, u"emotion"_s,
            u"Émotion"_s } },
    };
    for (const auto &c : cases) {
        area->setSearchString(c.typed);
        EXPECT_TRUE(lists(area, c.listed))
            << c.typed.toStdString() << ": " << sortedNames(area).join(u", "_s).toStdString();
    }
}

// Typing over a research-sized code list narrows it on each keystroke and brings it back.
TEST_F(EntityNavigatorAreaTest, TypingOverFiveThousandCodesNarrowsAndRestoresTheList)
{
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names.append(u"Theme %1"_s.arg(i, 4, 10, QChar(u'0')));
    insertCodes(names);
    auto *area = new VKTEntityNavigatorArea(codeType, controller.get());
    install(area);
    EXPECT_EQ(area->entities().size(), 5003);
    area->searchField()->setFocus();
    QTest::keyClicks(area->searchField(), u"theme 49"_s);
    EXPECT_TRUE(listsCount(area, 100)) << "Theme 4900 … Theme 4999";
    QTest::keyClick(area->searchField(), Qt::Key_Backspace);
    EXPECT_TRUE(listsCount(area, 1000)) << area->entities().size();
    area->searchField()->clearSearch();
    EXPECT_TRUE(listsCount(area, 5003)) << area->entities().size();
}

} // namespace
