// The jump bar of a project window over a real store: the labels and menus of an empty project,
// of one open document (its quotations listed by number) and after a change that touches one
// kind only; an open menu following a change at once; a menu choice making a document and a code
// active; the labels following a rename, a deletion and an undone insertion of the active
// entity at once; the label asking for the kind's manager and the entity segment opening its menu;
// the toggles collapsing the side columns and following them; and a closed window's bar following
// nothing more, and a window controller that goes taking its bar with it.

#include "ProjectWindowFixture.h"

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "ModelKit/Model/VKTTag.h"
#include "NavigatorsUI/VKTJumpBarController.h"
#include "NavigatorsUI/VKTJumpBarSegmentedControl.h"
#include "NavigatorsUI/VKTSidebarButton.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "TestSupport/InputState.h"

#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ProjectWindowTest;

namespace {

using Kind = VKTJumpBarController::Kind;

// A document editor that holds the active codes, as a text editor does.
class CodingEditor : public DocumentEditor, public VKTActiveEntitiesHolding
{
public:
    using DocumentEditor::DocumentEditor;
    bool holdsActive(Kind kind) const override { return kind == Kind::Tags; }
    QList<VKTTag *> activeTags() const override { return tags; }
    void setActiveTags(const QList<VKTTag *> &chosen) override
    {
        tags = chosen;
        Platform::NotificationCenter::defaultCenter().post(u"VKTActiveTagsDidChange"_s,
                                                           static_cast<Platform::Object *>(this));
    }
    QList<VKTTag *> tags;
};

class JumpBar : public ProjectWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NE(controller, nullptr);
        controller->showWindow(nullptr);
        bar = controller->jumpBarController();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return bar->viewInstalled(); }));
    }
    void TearDown() override
    {
        if (controller)
            controller->close();
    }

    QString label(Kind kind) const { return bar->control(kind)->labelForSegment(1); }
    // The visible items of a kind's menu: "title", "*title" when marked, "--" a separator.
    QStringList shown(Kind kind) const
    {
        QStringList lines;
        for (Platform::MenuItem *item : bar->menu(kind)->items()) {
            if (!item->isVisible())
                continue;
            const QString title = item->isSeparator() ? u"--"_s : item->title();
            lines.append(item->state() == Platform::ControlState::On ? u'*' + title : title);
        }
        return lines;
    }
    Platform::MenuItem *itemTitled(Kind kind, const QString &title) const
    {
        for (Platform::MenuItem *item : bar->menu(kind)->items())
            if (item->title() == title)
                return item;
        return nullptr;
    }
    VKTQuotation *quotation(VKTDocument *in, qint64 number, const QString &name)
    {
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(in);
        auto *made = VKTQuotation::insertInManagedObjectContext(stores.project());
        made->setLayer(layer);
        made->setNumberValue(number);
        made->setName(name);
        return made;
    }
    VKTTag *code(const QString &name)
    {
        auto *made = VKTTag::insertInManagedObjectContext(stores.project());
        made->setName(name);
        return made;
    }
    void settle() { stores.project()->processPendingChanges(); }

    VKTJumpBarController *bar = nullptr;
};

} // namespace

TEST_F(JumpBar, AnEmptyProjectShowsNoSelectionEverywhere)
{
    EXPECT_EQ(bar->jumpBar()->items().size(), 6);
    for (Kind kind : { Kind::Documents, Kind::Quotations, Kind::Tags, Kind::Memos }) {
        EXPECT_EQ(label(kind), u"No Selection"_s) << kind;
        EXPECT_EQ(shown(kind), QStringList { u"*No Selection"_s }) << kind;
        EXPECT_FALSE(bar->menu(kind)->items().first()->isEnabled()) << kind;
    }
    EXPECT_EQ(bar->documentsControl()->labelForSegment(0), u"Documents"_s);
    EXPECT_EQ(bar->tagsControl()->labelForSegment(0), u"Codes"_s);
    EXPECT_EQ(bar->documentsControl()->objectName(), u"Documents"_s);
    EXPECT_EQ(bar->leftButton()->toolTip(), u"Show/Hide Navigator"_s);
    EXPECT_EQ(bar->rightButton()->toolTip(), u"Show/Hide Inspector"_s);
}

TEST_F(JumpBar, OneOpenDocumentIsMarkedAndItsQuotationsAreListedByNumber)
{
    VKTDocument *first = document(u"Interview"_s);
    first->setNumberValue(1);
    VKTDocument *second = document(u"Notes"_s);
    second->setNumberValue(2);
    VKTQuotation *later = quotation(first, 2, u"later"_s);
    VKTQuotation *earlier = quotation(first, 1, u"earlier"_s);
    quotation(second, 1, u"elsewhere"_s);
    settle();
    const QString firstTitle = VKTDocumentView::numberAndName(*first);
    const QString secondTitle = VKTDocumentView::numberAndName(*second);
    EXPECT_EQ(shown(Kind::Documents),
              (QStringList { u"*No Selection"_s, u"--"_s, firstTitle, secondTitle }));
    EXPECT_EQ(shown(Kind::Quotations), QStringList { u"*No Selection"_s })
        << "no active document, no quotations";

    controller->openDocument(first);
    EXPECT_EQ(label(Kind::Documents), firstTitle);
    EXPECT_EQ(shown(Kind::Documents), (QStringList { u'*' + firstTitle, secondTitle }));
    EXPECT_EQ(shown(Kind::Quotations),
              (QStringList { u"*No Selection"_s, u"--"_s, VKTQuotationView::numberAndName(*earlier),
                             VKTQuotationView::numberAndName(*later) }));
}

TEST_F(JumpBar, AChangeRebuildsOnlyTheMenusOfTheKindsItTouches)
{
    settle();
    quint64 before[4];
    for (Kind kind : { Kind::Documents, Kind::Quotations, Kind::Tags, Kind::Memos })
        before[kind] = bar->menuModel(kind).revision();
    code(u"Anger"_s);
    settle();
    EXPECT_EQ(shown(Kind::Tags), (QStringList { u"*No Selection"_s, u"--"_s, u"Anger"_s }));
    EXPECT_GT(bar->menuModel(Kind::Tags).revision(), before[Kind::Tags]);
    for (Kind kind : { Kind::Documents, Kind::Quotations, Kind::Memos })
        EXPECT_EQ(bar->menuModel(kind).revision(), before[kind]) << kind;

    VKTMemo *notes = memo(u"Notes"_s);
    settle();
    EXPECT_EQ(shown(Kind::Memos), (QStringList { u"*No Selection"_s, u"--"_s, u"Notes"_s }));
    stores.project()->deleteObject(notes);
    settle();
    EXPECT_EQ(shown(Kind::Memos), QStringList { u"*No Selection"_s }) << "a deleted entity goes";
}

// Changes while a menu is closed are read once, when the menu is looked at: a coding in a large
// project does not refetch every code at each change.
TEST_F(JumpBar, AClosedMenuReadsTheStoreOnceWhenItIsLookedAt)
{
    settle();
    const quint64 before = bar->menuModel(Kind::Tags).revision();
    code(u"Anger"_s);
    settle();
    VKTTag *joy = code(u"Joy"_s);
    settle();
    joy->setName(u"Bliss"_s);
    settle();
    EXPECT_EQ(shown(Kind::Tags),
              (QStringList { u"*No Selection"_s, u"--"_s, u"Anger"_s, u"Bliss"_s }));
    EXPECT_EQ(bar->menuModel(Kind::Tags).revision(), before + 1);
    stores.project()->deleteObject(joy);
    settle();
    EXPECT_EQ(shown(Kind::Tags), (QStringList { u"*No Selection"_s, u"--"_s, u"Anger"_s }))
        << "a deletion since the last look is seen at the next";
}

// The menu on screen is rebuilt by the change itself, not only when it opens next.
TEST_F(JumpBar, AnOpenMenuFollowsAChangeAtOnce)
{
    VKTTag *anger = code(u"Anger"_s);
    settle();
    VKTJumpBarSegmentedControl *control = bar->tagsControl();
    control->repaint();
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(int(control->width()) - 20, 12));
    Platform::Menu *open = control->menuForSegment(1);
    ASSERT_TRUE(open->isVisible());
    const auto titlesOnScreen = [open] {
        QStringList titles;
        for (Platform::MenuItem *item : open->items())
            if (item->isVisible() && !item->isSeparator())
                titles.append(item->title());
        return titles;
    };
    EXPECT_EQ(titlesOnScreen(), (QStringList { u"No Selection"_s, u"Anger"_s }));
    code(u"Joy"_s);
    settle();
    EXPECT_EQ(titlesOnScreen(), (QStringList { u"No Selection"_s, u"Anger"_s, u"Joy"_s }));
    stores.project()->deleteObject(anger);
    settle();
    EXPECT_EQ(titlesOnScreen(), (QStringList { u"No Selection"_s, u"Joy"_s }));
    open->hide();
    TavrelTest::releaseHeldInput(controller->window()->windowHandle());
}

TEST_F(JumpBar, AMenuChoiceMakesTheEntityActiveAndMarksIt)
{
    VKTDocument *first = document(u"Interview"_s);
    VKTDocument *second = document(u"Notes"_s);
    VKTTag *anger = code(u"Anger"_s);
    code(u"Joy"_s);
    settle();
    auto *coding = new CodingEditor(first);
    controller->openEditorArea(coding);
    ASSERT_EQ(controller->activeWorkArea(), coding);

    itemTitled(Kind::Tags, u"Anger"_s)->trigger();
    EXPECT_EQ(coding->tags, QList<VKTTag *> { anger });
    EXPECT_EQ(label(Kind::Tags), u"Anger"_s);
    EXPECT_EQ(shown(Kind::Tags), (QStringList { u"*Anger"_s, u"Joy"_s }));

    itemTitled(Kind::Documents, VKTDocumentView::numberAndName(*second))->trigger();
    EXPECT_EQ(controller->activeDocuments(), QList<VKTDocument *> { second });
    EXPECT_EQ(label(Kind::Documents), VKTDocumentView::numberAndName(*second));
    EXPECT_EQ(label(Kind::Tags), u"No Selection"_s) << "the new editor holds no codes";
}

// The label names the active entity as it is now: a rename in the inspector, a deletion and an
// undone insertion (an import taken back) show at the change itself, before any other notice.
TEST_F(JumpBar, TheLabelFollowsTheActiveEntityAtTheChange)
{
    VKTMemo *notes = memo(u"Notes"_s);
    VKTDocument *kept = document(u"Kept"_s);
    kept->setNumberValue(1);
    settle();
    controller->openMemo(notes);
    ASSERT_EQ(label(Kind::Memos), u"Notes"_s);
    notes->setName(u"Field notes"_s);
    settle();
    EXPECT_EQ(label(Kind::Memos), u"Field notes"_s) << "renamed";
    stores.project()->deleteObject(notes);
    settle();
    EXPECT_EQ(label(Kind::Memos), u"No Selection"_s) << "deleted";

    // An import, one undo step, taken back while its document is open.
    Platform::UndoManager undo;
    stores.project()->setUndoManager(&undo);
    undo.beginUndoGrouping();
    VKTDocument *imported = document(u"Imported"_s);
    imported->setNumberValue(2);
    quotation(imported, 1, u"first"_s);
    settle();
    undo.endUndoGrouping();
    controller->openDocument(imported);
    const QString importedTitle = VKTDocumentView::numberAndName(*imported);
    ASSERT_EQ(label(Kind::Documents), importedTitle);
    ASSERT_EQ(shown(Kind::Quotations).size(), 3);
    undo.undo();
    settle();
    stores.project()->setUndoManager(nullptr);
    ASSERT_TRUE(imported->isDeleted());
    EXPECT_NE(label(Kind::Documents), importedTitle) << "the undone import's document";
    EXPECT_FALSE(shown(Kind::Documents).contains(importedTitle));
    EXPECT_TRUE(shown(Kind::Documents).contains(VKTDocumentView::numberAndName(*kept)));
    EXPECT_EQ(shown(Kind::Quotations), QStringList { u"*No Selection"_s }) << "nor its quotations";
}

TEST_F(JumpBar, ClickingTheLabelAsksForTheKindsManagerAndTheEntitySegmentDoesNot)
{
    ASSERT_TRUE(controller->window()->isKeyWindow());
    // The window stands in for the project, which opens managers of a project with a store.
    QStringList asked;
    for (const QString &command : { u"openDocumentBrowser:"_s, u"openQuotationBrowser:"_s,
                                    u"openTagBrowser:"_s, u"openMemoBrowser:"_s })
        controller->addActionHandler(command, [&asked, command](QObject *sender) {
            if (qobject_cast<VKTJumpBarSegmentedControl *>(sender))
                asked.append(command);
        });
    for (Kind kind : { Kind::Documents, Kind::Quotations, Kind::Tags, Kind::Memos }) {
        VKTJumpBarSegmentedControl *control = bar->control(kind);
        control->repaint();
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(10, 12));
    }
    EXPECT_EQ(asked,
              (QStringList { u"openDocumentBrowser:"_s, u"openQuotationBrowser:"_s,
                             u"openTagBrowser:"_s, u"openMemoBrowser:"_s }));
    Platform::Menu *codes = bar->menu(Kind::Tags);
    QTest::mousePress(bar->tagsControl(), Qt::LeftButton, {},
                      QPoint(int(bar->tagsControl()->width()) - 20, 12));
    EXPECT_TRUE(codes->isVisible()) << "the entity segment opens its menu";
    codes->hide();
    TavrelTest::releaseHeldInput(controller->window()->windowHandle());
    EXPECT_EQ(asked.size(), 4);
}

TEST_F(JumpBar, TogglesCollapseTheSideColumnsAndFollowThem)
{
    VKTSidebarButton *left = bar->leftButton();
    EXPECT_TRUE(bar->showsLeftSidebar());
    EXPECT_EQ(left->state(), Platform::CellStateOn);
    left->performClick();
    EXPECT_FALSE(bar->showsLeftSidebar());
    EXPECT_TRUE(controller->mainArea()->isAreaCollapsed(controller->leftArea()));
    left->performClick();
    EXPECT_FALSE(controller->mainArea()->isAreaCollapsed(controller->leftArea()));

    controller->collapseRightArea(); // by other means
    EXPECT_FALSE(bar->showsRightSidebar());
    EXPECT_EQ(bar->rightButton()->state(), Platform::CellStateOff);
    controller->uncollapseRightArea();
    EXPECT_TRUE(bar->showsRightSidebar());
    EXPECT_EQ(bar->rightButton()->state(), Platform::CellStateOn);
}

TEST_F(JumpBar, HoveringTheLeftToggleShowsTheCollapsedNavigators)
{
    bar->leftButton()->performClick();
    ASSERT_TRUE(controller->mainArea()->isAreaCollapsed(controller->leftArea()));
    // The pointer over the toggle, as the window system reports it; the toggles follow the
    // pointer while the application is active.
    controller->window()->activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    QWindow *handle = controller->window()->windowHandle();
    VKTSidebarButton *left = bar->leftButton();
    const QPoint inside = left->mapTo(controller->window(), left->rect().center());
    QTest::mouseMove(handle, QPoint(600, 400));
    QTest::mouseMove(handle, inside);
    EXPECT_TRUE(left->mouseInside());
    EXPECT_EQ(controller->areaHost()->hoverArea(), controller->leftArea());
    EXPECT_GE(controller->leftArea()->view()->width(), 200) << "at the column's own width";
    QTest::mouseMove(handle, QPoint(600, 400));
    EXPECT_FALSE(left->mouseInside());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return controller->areaHost()->hoverArea() == nullptr; },
        std::chrono::milliseconds(3000)));
}

// The project's context may go before a closed window's controller: its bar no longer follows
// the store or anybody's active entities.
TEST_F(JumpBar, AClosedWindowsBarFollowsNothingMore)
{
    controller->close();
    // The window tells its controller on the pass after the close.
    EXPECT_TRUE(TavrelTest::processEventsUntil([this] { return !bar->viewInstalled(); }));
    const quint64 before = bar->menuModel(Kind::Tags).revision();
    code(u"Anger"_s);
    settle();
    Platform::NotificationCenter::defaultCenter().post(u"VKTActiveTagsDidChange"_s, nullptr);
    EXPECT_EQ(bar->menuModel(Kind::Tags).revision(), before);
}

// A window controller that goes, its window put away or closed, takes its bar, the bar's
// controls and menus along, and the bar hears nothing after.
TEST_F(JumpBar, AWindowControllerThatGoesTakesItsBarAlong)
{
    for (const bool closedFirst : { false, true }) {
        VKTProjectWindowController *other = makeWindow();
        other->showWindow(nullptr);
        VKTJumpBarController *otherBar = other->jumpBarController();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return otherBar->viewInstalled(); }));
        const QPointer<Platform::Menu> menu = otherBar->menu(Kind::Tags);
        const QPointer<QWidget> view = otherBar->jumpBar();
        const QPointer<QWidget> control = otherBar->tagsControl();
        const QPointer<QWidget> toggle = otherBar->rightButton();
        if (closedFirst) {
            other->close();
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !otherBar->viewInstalled(); }));
        } else {
            other->window()->orderOut(); // put away, its bar still in it
        }
        project->removeWindowController(other);
        delete other;
        EXPECT_TRUE(menu.isNull()) << closedFirst;
        EXPECT_TRUE(view.isNull()) << closedFirst;
        EXPECT_TRUE(control.isNull()) << closedFirst;
        EXPECT_TRUE(toggle.isNull()) << closedFirst;
        code(u"Anger"_s);
        settle();
        Platform::NotificationCenter::defaultCenter().post(u"VKTActiveTagsDidChange"_s, nullptr);
    }
}
