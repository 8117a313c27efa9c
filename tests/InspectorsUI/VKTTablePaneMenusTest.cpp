// The context menus and the comment popover of the table panes over an opened project: what a
// right click acts on (the clicked row alone, or the whole selection when it is selected), what
// the project controller is handed (directed links, associations after a separator), that the
// selection stays, and where the comment popover points (the row's cell while it is in sight).

#include "FormPanesFixture.h"

#include "InspectorsUI/VKTAbstractLinkInspector.h"
#include "InspectorsUI/VKTMemberInspector.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Popover.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/IndexSet.h"
#include "ProjectControllerUI/VKTPopoverController.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

using namespace FormPanesTest;

namespace {

// Separators come out as "-", so one list shows both which items a menu has and where its
// separators stand. A separator followed by an "Unlink" item gives "-", "Unlink".
QStringList titlesOf(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *action : menu->actions())
        titles.append(action->isSeparator() ? u"-"_s : action->text());
    return titles;
}

// The names are read by key, so entities of different kinds fit in one list. The order of the
// argument is kept: callers compare the result with literal lists and sort it themselves where the
// order is open.
QStringList namesOf(const QList<VKTEntity *> &entities)
{
    QStringList names;
    for (VKTEntity *entity : entities)
        names.append(entity->valueForKey(u"name"_s).toString());
    return names;
}

// The flag goes straight to FormPanes: true unless a derived fixture asks for a project without
// windows.
class PaneMenus : public FormPanes
{
protected:
    explicit PaneMenus(bool windowed = true)
        : FormPanes(windowed)
    { }

    // A quotation coded with one code of each name, saved.
    VKTQuotation *codedQuotation(const QStringList &codeNames)
    {
        VKTQuotation *quotation = nullptr;
        // The block assigns the outer pointer by reference, and the function returns it right
        // after, so it counts on the block having run by the time stored() returns.
        stored([&](VKTManagedObjectContext *) {
            quotation = quotationIn(named<VKTDocument>(u"Interview"_s), u"q"_s);
            for (const QString &name : codeNames) {
                // Each name gets its own link with the code as source and the quotation as target.
                // Seen from an inspected quotation the direction is reversed, which matters when
                // directed links are checked.
                auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context());
                link->setSource(named<VKTTag>(name));
                link->setTarget(quotation);
            }
        });
        return quotation;
    }
    static void selectRows(VKTEntityTableInspector *pane, const QList<qint64> &rows)
    {
        Platform::IndexSet indexes;
        for (const qint64 row : rows)
            indexes.addIndex(row);
        // False means the selection is not extended: the given rows replace whatever was selected
        // before.
        pane->tableView()->selectRowIndexes(indexes, false);
    }
    static QList<qint64> selectedRows(const VKTEntityTableInspector *pane)
    {
        QList<qint64> rows;
        const qint64 count = pane->numberOfRows();
        // Rows are visited from the top, so the result is ascending and can be compared with a
        // literal such as { 0, 1 } whatever the order of selecting was.
        for (qint64 row = 0; row < count; ++row) {
            if (pane->tableView()->isRowSelected(row))
                rows.append(row);
        }
        return rows;
    }
    qsizetype codings() const
    {
        // This counts the codings of the whole context, not those of one quotation, so a test
        // needs to know how many it made itself.
        return Store::findAll(*context(), VKTTagQuotationLink::entityName(), {}, {}, nullptr)
            .size();
    }
};

class HeadlessPaneMenus : public PaneMenus
{
protected:
    HeadlessPaneMenus()
        : PaneMenus(false)
    { }
};

} // namespace

TEST_F(PaneMenus, ALinkPanesMenuActsOnTheClickedRowOrTheWholeSelection)
{
    // The rows sort by name, so A, B and C are rows 0, 1 and 2. The cases below rest on that.
    VKTQuotation *quotation = codedQuotation({ u"A"_s, u"B"_s, u"C"_s });
    inspect({ quotation });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    ASSERT_EQ(links->numberOfRows(), 3);
    // The selection is made once and not renewed in the loop, so every case also shows that the
    // menus asked for before it left the selection alone.
    selectRows(links, { 0, 1 });

    struct Case
    {
        const char *name;
        qint64 clickedRow;
        QStringList entities;
    };
    // Row 2 lies outside the selection { 0, 1 } and stands for itself, giving C. Row 0 lies inside
    // it and stands for A and B. Row -1 is no row, so nothing is acted on, although two rows are
    // selected.
    for (const Case &c : { Case { "an unselected row alone", 2, { u"C"_s } },
                           Case { "a selected row: the selection", 0, { u"A"_s, u"B"_s } },
                           Case { "beside the rows: nothing", -1, {} } }) {
        SCOPED_TRACE(c.name);
        // The menu has to be asked for first: the calls below answer for the row clicked last. The
        // selection is the same in all cases, so only this call can make their answers differ.
        Platform::Menu *menu = links->menuForClickedRow(c.clickedRow);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(namesOf(links->selectedEntitiesForContextMenu()), c.entities);
        // The controller is handed the codings (directed links), not the codes: it offers to
        // unlink them rather than to delete the codes.
        const VKTLink::DirectedLinks handed = links->selectedLinksForContextMenu();
        QStringList targets;
        for (const auto &link : handed) {
            // The stored link runs from the code to the quotation, yet the directed link has the
            // quotation as its source: it is seen from the inspected entity, and its target is the
            // entity in the row.
            EXPECT_EQ(link->source(), quotation);
            targets += namesOf({ dynamic_cast<VKTEntity *>(link->target()) });
        }
        // The links are compared without regard to their order. The expected names are already in
        // alphabetical order.
        targets.sort();
        EXPECT_EQ(targets, c.entities);
        const QStringList titles = titlesOf(menu);
        // A click beside the rows leaves the menu without a single item. The branch also keeps
        // first() from being called on an empty list.
        if (c.entities.isEmpty()) {
            EXPECT_TRUE(titles.isEmpty()) << titles.join(u'|').toStdString();
        } else {
            EXPECT_TRUE(titles.contains(u"Unlink"_s)) << titles.join(u'|').toStdString();
            EXPECT_FALSE(titles.contains(u"Delete"_s));
            EXPECT_NE(titles.first(), u"-"_s) << "the link panes add no separator";
        }
        EXPECT_EQ(selectedRows(links), QList<qint64>({ 0, 1 })) << "the selection stays";
    }

    // "Unlink" from the menu of the unselected row takes that row's coding only.
    Platform::Menu *menu = links->menuForClickedRow(2);
    QAction *unlink = nullptr;
    // The pointer stays null when no action has this title, which the assertion catches before the
    // trigger.
    for (QAction *action : menu->actions())
        unlink = action->text() == u"Unlink"_s ? action : unlink;
    ASSERT_NE(unlink, nullptr);
    unlink->trigger();
    // Three codings less one. The coding is gone at once, while the rows are only compared after
    // settle().
    EXPECT_EQ(codings(), 2);
    settle();
    EXPECT_EQ(namesOf(links->rowEntities()), QStringList({ u"A"_s, u"B"_s }));
    EXPECT_EQ(selectedRows(links), QList<qint64>({ 0, 1 }));
}

TEST_F(PaneMenus, ARightClickOnTheTablePopsUpTheMenuOfThatRow)
{
    VKTQuotation *quotation = codedQuotation({ u"A"_s, u"B"_s });
    inspect({ quotation });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    ASSERT_EQ(links->numberOfRows(), 2);
    selectRows(links, { 0 });
    Platform::TableView *table = links->tableView();
    // The centre of row 1 is well clear of its edges. It has to be in viewport coordinates,
    // because a Qt scroll area gets its context menu events through the viewport.
    const QPoint inRow = table->convertRectToViewport(table->rectOfRow(1)).center().toPoint();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inRow, table->viewport()->mapToGlobal(inRow));
    QCoreApplication::sendEvent(table->viewport(), &event);
    // sendEvent() returns only after the event was handled, so this line is reached only if the
    // menu pops up without waiting for a choice. The cast gives null when no popup is open or it
    // is not a menu.
    auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, links->tableMenu());
    EXPECT_TRUE(titlesOf(shown).contains(u"Unlink"_s));
    EXPECT_EQ(namesOf(links->selectedEntitiesForContextMenu()), QStringList({ u"B"_s }));
    // The open popup would go on taking the input, so it is closed here. The row selected before
    // the click must still be the selected one.
    shown->close();
    EXPECT_EQ(selectedRows(links), QList<qint64>({ 0 }));
}

TEST_F(PaneMenus, AMembershipPanesMenuHandsOverTheAssociationsAfterASeparator)
{
    VKTTag *code = nullptr;
    VKTEntityGroup *group = nullptr;
    stored([&](VKTManagedObjectContext *) {
        code = named<VKTTag>(u"Code"_s);
        group = VKTEntityGroup::insertInManagedObjectContext(context());
        group->setName(u"Group"_s);
        group->setItemEntityTypeValue(8);
        group->setProject(project());
        group->setIncludedTags({ code });
    });
    inspect({ code });
    VKTGroupMembershipInspector *groups = pane<VKTGroupMembershipInspector>();
    // The group row does not have to be there as soon as the code is inspected, so the events are
    // processed until it is.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return groups->numberOfRows() == 1; }));

    const QStringList titles = titlesOf(groups->menuForClickedRow(0));
    // More than one entry means that something follows the separator. It also makes the call of
    // first() valid.
    ASSERT_GT(titles.size(), 1);
    EXPECT_EQ(titles.first(), u"-"_s);
    const auto associations = groups->selectedAssociationsForContextMenu();
    ASSERT_EQ(associations.size(), 1);
    // The association runs from the inspected code to the group in the row, so the controller
    // learns which membership is meant, not just which group.
    EXPECT_EQ(associations.first()->source(), code);
    EXPECT_EQ(associations.first()->target(), group);

    EXPECT_TRUE(titlesOf(groups->menuForClickedRow(-1)).isEmpty())
        << "no items, no separator either";
}

TEST_F(HeadlessPaneMenus, AProjectWithoutWindowsGivesEmptyMenus)
{
    VKTQuotation *quotation = codedQuotation({ u"A"_s });
    inspect({ quotation });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    ASSERT_EQ(links->numberOfRows(), 1);
    // The row exists and its link is handed out below, so the menu is empty because the project
    // has no windows, not because nothing was clicked.
    EXPECT_TRUE(titlesOf(links->menuForClickedRow(0)).isEmpty());
    EXPECT_EQ(links->selectedLinksForContextMenu().size(), 1) << "there was something to offer";
}

TEST_F(HeadlessPaneMenus, TheCommentPopoverPointsAtTheCellOfItsRowWhileItIsInSight)
{
    QStringList names;
    // The numbers are padded to two digits, "Code 00" to "Code 11", so name order and number order
    // agree and row 11 is the last one.
    for (int i = 0; i < 12; ++i)
        names.append(u"Code %1"_s.arg(i, 2, 10, QLatin1Char('0')));
    VKTQuotation *quotation = codedQuotation(names);
    inspect({ quotation });
    VKTTagLinkInspector *links = pane<VKTTagLinkInspector>();
    ASSERT_EQ(links->numberOfRows(), 12);
    Platform::TableView *table = links->tableView();
    // The cases depend on this position: row 1 is in sight and row 11 is not.
    table->scrollRowToVisible(0);
    const QList<VKTEntity *> rows = links->rowEntities();
    const Platform::Rect paneBounds(0, 0, links->view()->width(), links->view()->height());
    // A row's rectangle cut with that of column 0 leaves one cell. The result depends on the
    // scroll position, so it is worked out anew at each call and not kept across a scroll.
    const auto cellOf = [&](qint64 row) {
        return Platform::Rect(table->convertRectToViewport(
            table->rectOfRow(row).intersected(table->rectOfColumn(0))));
    };

    struct Case
    {
        const char *name;
        QList<VKTEntity *> entities;
        bool onCell;
        qint64 row;
    };
    // Only a single entity with a visible row is pointed at by its cell. Two entities, an entity
    // that is not listed and a row out of sight all fall back to the whole pane.
    for (const Case &c : { Case { "a row in sight", { rows.at(1) }, true, 1 },
                           Case { "two entities", { rows.at(0), rows.at(1) }, false, -1 },
                           Case { "an entity without a row", { quotation }, false, -1 },
                           Case { "a row scrolled out of sight", { rows.at(11) }, false, -1 } }) {
        SCOPED_TRACE(c.name);
        QWidget *anchor = links->anchorViewForPopoverForEntities(c.entities);
        // The rectangle is asked for together with the anchor, since it is in that view's
        // coordinates: the viewport's for a cell, the pane's own for the fallback.
        const Platform::Rect rect = links->anchorRectForPopoverForEntities(c.entities, anchor);
        if (c.onCell) {
            EXPECT_EQ(anchor, table->viewport());
            EXPECT_EQ(rect, cellOf(c.row));
            // Two empty rectangles could be equal as well, so the cell must also have a size.
            EXPECT_FALSE(rect.isEmpty());
        } else {
            EXPECT_EQ(anchor, links->view());
            EXPECT_EQ(rect, paneBounds);
        }
    }
    // Scrolled into sight, the last row's cell is the anchor, where the viewport shows it.
    table->scrollRowToVisible(11);
    EXPECT_EQ(links->anchorViewForPopoverForEntities({ rows.at(11) }), table->viewport());
    const Platform::Rect last
        = links->anchorRectForPopoverForEntities({ rows.at(11) }, table->viewport());
    EXPECT_EQ(last, cellOf(11));
    // The cell has to lie within the viewport from top to bottom, otherwise the popover would
    // point at something that is not shown.
    EXPECT_GE(last.minY(), 0);
    EXPECT_LE(last.maxY(), table->viewport()->height());

    // The comment command from the row's context menu opens the popover there.
    Platform::ViewController content;
    content.setView(new Platform::View);
    QList<VKTEntity *> asked;
    VKTLinkedEntityInspector::setCommentPopoverMaker(
        [&](VKTEntity *entity, VKTProjectController *) -> std::unique_ptr<VKTPopoverController> {
            asked.append(entity);
            return VKTPopoverController::make(&content);
        });
    Platform::Menu *menu = links->menuForClickedRow(11);
    // No row is selected here. The item belongs to the menu opened for row 11, and that is how the
    // command comes to act on that row's entity.
    auto *item = new Platform::MenuItem(menu);
    menu->addItem(item);
    links->editComment(item);
    EXPECT_EQ(asked, QList<VKTEntity *>({ rows.at(11) }));
    ASSERT_TRUE(links->popoverController());
    ASSERT_TRUE(links->popoverController()->popover());
    EXPECT_EQ(links->popoverController()->popover()->positioningView(), table->viewport());
    links->popoverController()->disposePopover();
    // The maker is set for the whole class and holds references to locals of this test, so it must
    // not outlive them.
    VKTLinkedEntityInspector::setCommentPopoverMaker({});
}
