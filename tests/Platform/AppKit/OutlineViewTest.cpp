// OutlineView over a small tree (two groups of three codes, one of them with one child): rows of
// the shown items in order, levels and parents; expanding and collapsing as row inserts and
// removals, never resets; children inserted and removed under a parent; reloading an item's
// children; a click on the disclosure triangle; the outline column's indented cell frame; items
// known by identity across reloads; expand and collapse signals; drags written by the data source.

#include "Platform/AppKit/OutlineView.h"
#include "Platform/AppKit/TableColumn.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/AppKit/Pasteboard.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace Qt::StringLiterals;
using Platform::IndexSet;
using Platform::Rect;

struct TreeNode
{
    QString name;
    std::vector<std::unique_ptr<TreeNode>> children;
    TreeNode *add(const QString &childName)
    {
        children.push_back(std::make_unique<TreeNode>(TreeNode { childName, {} }));
        return children.back().get();
    }
};

class TreeSource : public Platform::OutlineViewDataSource
{
public:
    TreeSource()
    {
        for (const char *group : { "g1", "g2" }) {
            TreeNode *g = root.add(QString::fromLatin1(group));
            for (int i = 0; i < 3; ++i)
                g->add(g->name + QString::number(i));
        }
        root.children[0]->children[1]->add(QStringLiteral("leaf"));
    }
    TreeNode *node(void *item) { return item ? static_cast<TreeNode *>(item) : &root; }
    qint64 numberOfChildrenOfItem(Platform::OutlineView *, void *item) override
    {
        return qint64(node(item)->children.size());
    }
    void *childOfItem(Platform::OutlineView *, qint64 index, void *item) override
    {
        return node(item)->children[size_t(index)].get();
    }
    bool isItemExpandable(Platform::OutlineView *, void *item) override
    {
        return !node(item)->children.empty();
    }
    QVariant objectValueForTableColumn(Platform::OutlineView *, Platform::TableColumn *,
                                       void *item) override
    {
        return node(item)->name;
    }

    TreeNode root;
};

class OutlineViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto column = std::make_unique<Platform::TableColumn>(QStringLiteral("name"));
        column->setWidth(200);
        outline.addTableColumn(std::move(column));
        outline.resize(300, 300);
        tester = std::make_unique<QAbstractItemModelTester>(
            outline.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        outline.setOutlineDataSource(&source);
    }

    QStringList names() const
    {
        QStringList shown;
        for (qint64 row = 0; row < outline.numberOfRows(); ++row)
            shown.append(static_cast<TreeNode *>(outline.itemAtRow(row))->name);
        return shown;
    }
    void *group(int i) { return source.root.children[size_t(i)].get(); }

    TreeNode *child(int group, int index)
    {
        return source.root.children[size_t(group)]->children[size_t(index)].get();
    }

    struct DraggingOutline : Platform::OutlineView
    {
        using Platform::OutlineView::startDrag;
    };

    TreeSource source;
    DraggingOutline outline;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// A full reload is one reset after which the items given again (the same objects) are expanded
// and selected as before, also an expanded item inside a collapsed one; an item replaced by an
// equal-looking new one is neither.
TEST_F(OutlineViewTest, AFullReloadKeepsExpandedAndSelectedItemsByIdentity)
{
    outline.expandItem(nullptr, true);
    outline.collapseItem(group(0));
    outline.selectRowIndexes(
        IndexSet { outline.rowForItem(child(1, 0)), outline.rowForItem(child(1, 2)) }, false);
    // g22 is replaced by a new item of the same name; the old one lives until the reload is done.
    auto &children = source.root.children[1]->children;
    std::unique_ptr<TreeNode> replaced = std::move(children[2]);
    children[2] = std::make_unique<TreeNode>(TreeNode { u"g22"_s, {} });
    QSignalSpy resets(outline.model(), &QAbstractItemModel::modelReset);
    QSignalSpy expansions(&outline, &Platform::OutlineView::itemDidExpand);

    outline.reloadOutline();
    replaced.reset();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(names(), (QStringList { u"g1"_s, u"g2"_s, u"g20"_s, u"g21"_s, u"g22"_s }));
    EXPECT_EQ(outline.selectedItems(), QList<void *> { child(1, 0) });
    EXPECT_EQ(expansions.count(), 0) << "a reload restores, nobody expanded";
    outline.expandItem(group(0));
    EXPECT_TRUE(outline.isItemExpanded(child(0, 1))) << "expanded inside the collapsed g1";
    EXPECT_EQ(outline.numberOfRows(), 9);
}

// Reloading one item's children removes and inserts rows below it only, and the children given
// again keep their expansion.
TEST_F(OutlineViewTest, ReloadingChildrenKeepsTheirExpansion)
{
    outline.expandItem(nullptr, true);
    QSignalSpy resets(outline.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(outline.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(outline.model(), &QAbstractItemModel::rowsRemoved);
    auto &children = source.root.children[0]->children;
    children.erase(children.begin());

    outline.reloadItem(group(0), true);
    EXPECT_EQ(names(),
              (QStringList { u"g1"_s, u"g11"_s, u"leaf"_s, u"g12"_s, u"g2"_s, u"g20"_s, u"g21"_s,
                             u"g22"_s }));
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(removals.count(), 1);
    ASSERT_EQ(inserts.count(), 1);
    // Rows 1–4 (g10, g11, leaf, g12) went and rows 1–3 came: nothing outside g1 moved.
    EXPECT_EQ(removals[0][1].toInt(), 1);
    EXPECT_EQ(removals[0][2].toInt(), 4);
    EXPECT_EQ(inserts[0][1].toInt(), 1);
    EXPECT_EQ(inserts[0][2].toInt(), 3);
}

// A child list reloaded in another order (a renamed item moving to its sorted place): the items
// given again stay selected, also where they moved, and the selection outside stays.
TEST_F(OutlineViewTest, ReloadingChildrenKeepsTheSelectedItemsWhereTheyMoved)
{
    outline.expandItem(nullptr, true);
    outline.selectRowIndexes(
        IndexSet { outline.rowForItem(child(0, 0)), outline.rowForItem(child(1, 1)) }, false);
    auto &children = source.root.children[0]->children;
    std::rotate(children.begin(), children.begin() + 1, children.end());

    outline.reloadItem(group(0), true);
    EXPECT_EQ(names(),
              (QStringList { u"g1"_s, u"g11"_s, u"leaf"_s, u"g12"_s, u"g10"_s, u"g2"_s, u"g20"_s,
                             u"g21"_s, u"g22"_s }));
    EXPECT_EQ(outline.selectedItems(), (QList<void *> { child(0, 2), child(1, 1) }));
}

// One signal per item whose state changed, parents first, also for clicks and keys.
TEST_F(OutlineViewTest, ExpandAndCollapseSignalsNameEachItem)
{
    QSignalSpy expanded(&outline, &Platform::OutlineView::itemDidExpand);
    QSignalSpy collapsed(&outline, &Platform::OutlineView::itemDidCollapse);
    const auto items = [](const QSignalSpy &spy) {
        QList<void *> seen;
        for (const auto &arguments : spy)
            seen.append(arguments[0].value<void *>());
        return seen;
    };
    outline.expandItem(group(1));
    outline.expandItem(nullptr, true);
    EXPECT_EQ(items(expanded), (QList<void *> { group(1), group(0), child(0, 1) }));
    outline.expandItem(group(0));
    EXPECT_EQ(expanded.count(), 3) << "already expanded";

    outline.collapseItem(group(0), true);
    outline.collapseItem(group(0));
    EXPECT_EQ(items(collapsed), (QList<void *> { group(0), child(0, 1) }));

    outline.selectRowIndexes(IndexSet { 0 }, false);
    QTest::keyClick(&outline, Qt::Key_Right);
    QTest::keyClick(&outline, Qt::Key_Left);
    EXPECT_EQ(expanded.count(), 4);
    EXPECT_EQ(collapsed.count(), 3);
}

// A drag of the selected rows hands the data source their items; one that declines leaves the
// drag to the model's data.
TEST_F(OutlineViewTest, TheDataSourceWritesTheDraggedItems)
{
    struct WritingSource : TreeSource
    {
        bool writeItems(Platform::OutlineView *, const QList<void *> &items,
                        Platform::Pasteboard *pasteboard) override
        {
            asked.append(items);
            QStringList written;
            for (void *item : items)
                written.append(static_cast<TreeNode *>(item)->name);
            return pasteboard->setString(written.join(u','));
        }
        QList<QList<void *>> asked;
    } writing;
    outline.setOutlineDataSource(&writing);
    outline.expandItem(nullptr, true);
    outline.show();
    outline.selectRowIndexes(IndexSet { 1, 3 }, false);
    outline.startDrag(Qt::CopyAction | Qt::MoveAction);
    ASSERT_EQ(writing.asked.size(), 1);
    EXPECT_EQ(
        Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameDrag)->stringForType(),
        u"g10,leaf"_s);
    EXPECT_EQ(outline.numberOfRows(), 9) << "the rows stay";
}

TEST_F(OutlineViewTest, ExpandingAndCollapsingChangeRowsInPlace)
{
    EXPECT_EQ(names(), (QStringList { u"g1"_s, u"g2"_s }));
    QSignalSpy resets(outline.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(outline.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(outline.model(), &QAbstractItemModel::rowsRemoved);

    outline.expandItem(group(1));
    EXPECT_EQ(names(), (QStringList { u"g1"_s, u"g2"_s, u"g20"_s, u"g21"_s, u"g22"_s }));
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(outline.levelForRow(3), 1);
    EXPECT_EQ(outline.parentForItem(outline.itemAtRow(3)), group(1));
    EXPECT_EQ(outline.rowForItem(group(1)), 1);

    outline.expandItem(nullptr, true);
    EXPECT_EQ(names(),
              (QStringList { u"g1"_s, u"g10"_s, u"g11"_s, u"leaf"_s, u"g12"_s, u"g2"_s, u"g20"_s,
                             u"g21"_s, u"g22"_s }));
    EXPECT_EQ(outline.levelForItem(outline.itemAtRow(3)), 2);

    outline.collapseItem(group(0));
    EXPECT_EQ(names(), (QStringList { u"g1"_s, u"g2"_s, u"g20"_s, u"g21"_s, u"g22"_s }));
    EXPECT_EQ(removals.count(), 1);
    // Collapsing keeps the children's own state: expanding again shows the leaf.
    outline.expandItem(group(0));
    EXPECT_EQ(outline.numberOfRows(), 9);
    EXPECT_EQ(outline.rowForItem(source.root.children[0]->children[1]->children[0].get()), 3);
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(OutlineViewTest, ChildrenInsertedRemovedAndReloadedUnderAParent)
{
    outline.expandItem(group(0));
    QSignalSpy resets(outline.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(outline.model(), &QAbstractItemModel::rowsInserted);

    auto &children = source.root.children[0]->children;
    children.insert(children.begin(), std::make_unique<TreeNode>(TreeNode { u"new"_s, {} }));
    outline.insertItemsAtIndexes(IndexSet { 0 }, group(0));
    EXPECT_EQ(names(), (QStringList { u"g1"_s, u"new"_s, u"g10"_s, u"g11"_s, u"g12"_s, u"g2"_s }));
    EXPECT_EQ(inserts.count(), 1);

    void *removed = children[2].get();
    outline.removeItemsAtIndexes(IndexSet { 2 }, group(0));
    children.erase(children.begin() + 2);
    EXPECT_EQ(names(), (QStringList { u"g1"_s, u"new"_s, u"g10"_s, u"g12"_s, u"g2"_s }));
    EXPECT_EQ(outline.rowForItem(removed), -1);

    children.clear();
    outline.reloadItem(group(0), true);
    EXPECT_EQ(names(), (QStringList { u"g1"_s, u"g2"_s }));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(OutlineViewTest, TheDisclosureTriangleAndTheIndentedCell)
{
    outline.show();
    QCoreApplication::processEvents();
    const Rect triangle = outline.frameOfOutlineCellAtRow(0);
    ASSERT_FALSE(triangle.isEmpty());
    const QPointF centre = outline.convertRectToViewport(triangle).center();
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(outline.isItemExpanded(group(0)));
    EXPECT_EQ(outline.numberOfRows(), 5);
    EXPECT_TRUE(outline.frameOfOutlineCellAtRow(1).isEmpty()) << "a leaf has no triangle";

    const Rect top = outline.frameOfCellAtColumn(0, 0);
    const Rect child = outline.frameOfCellAtColumn(0, 1);
    EXPECT_EQ(child.minX() - top.minX(), outline.indentationPerLevel());
    EXPECT_EQ(child.maxX(), 200);

    // A delegate that shows no triangles: none to draw or click, the cells stay where they are.
    struct NoTriangles : Platform::OutlineViewDelegate
    {
        bool shouldShowOutlineCellForItem(Platform::OutlineView *, void *) override
        {
            return false;
        }
    } delegate;
    outline.setOutlineDelegate(&delegate);
    EXPECT_TRUE(outline.frameOfOutlineCellAtRow(0).isEmpty());
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(outline.isItemExpanded(group(0)))
        << "a click where the triangle was collapses nothing";
    EXPECT_EQ(outline.frameOfCellAtColumn(0, 0), top);
    outline.setOutlineDelegate(nullptr);
}

} // namespace

namespace {

class GroupDelegate : public Platform::OutlineViewDelegate
{
public:
    bool hasGroupItems(Platform::OutlineView *) const override { return true; }
    bool isGroupItem(Platform::OutlineView *, void *) override { return true; }
};

} // namespace

// A data source or delegate destroyed before its outline is forgotten, with its items.
TEST_F(OutlineViewTest, ADataSourceOrDelegateGoneFirstIsForgotten)
{
    auto gone = std::make_unique<TreeSource>();
    auto goneDelegate = std::make_unique<GroupDelegate>();
    outline.setOutlineDataSource(gone.get());
    outline.setOutlineDelegate(goneDelegate.get());
    outline.expandItem(nullptr, true);
    ASSERT_GT(outline.numberOfRows(), 0);
    EXPECT_TRUE(outline.isGroupRow(0));
    gone.reset();
    goneDelegate.reset();
    EXPECT_EQ(outline.outlineDataSource(), nullptr);
    EXPECT_EQ(outline.outlineDelegate(), nullptr);
    EXPECT_EQ(outline.numberOfRows(), 0);
    EXPECT_FALSE(outline.isGroupRow(0));
    outline.viewport()->grab();
    outline.reloadOutline();
}

namespace {

// Rows of items with a height in \c heights are that high; others the outline's row height.
class HeightDelegate : public Platform::OutlineViewDelegate
{
public:
    bool hasVariableRowHeights(Platform::OutlineView *) const override { return true; }
    double heightOfRowByItem(Platform::OutlineView *, void *item) override
    {
        ++asked;
        return heights.value(item, 0);
    }
    QHash<void *, double> heights;
    int asked = 0;
};

} // namespace

// Per-row heights come from the delegate and move the rows below; a height changed later moves
// only what lies below that row, after noteHeightOfRowsWithIndexesChanged(); without the
// delegate's word (or without a delegate) every row is the row height.
TEST_F(OutlineViewTest, RowHeightsFromTheDelegate)
{
    outline.setRowHeight(18);
    outline.expandItem(nullptr, true);
    ASSERT_EQ(outline.numberOfRows(), 9); // g1, g10, g11, leaf, g12, g2, g20, g21, g22
    EXPECT_EQ(outline.rectOfRow(8).minY(), 8 * 18) << "no delegate: one height";

    HeightDelegate delegate;
    delegate.heights.insert(child(0, 1), 40.4); // row 2, rounded up
    outline.setOutlineDelegate(&delegate);
    EXPECT_EQ(outline.rectOfRow(2).height(), 41);
    EXPECT_EQ(outline.rectOfRow(3).minY(), 2 * 18 + 41);
    EXPECT_EQ(outline.frameOfCellAtColumn(0, 3).minY(), 2 * 18 + 41) << "cells follow the rows";
    EXPECT_EQ(outline.rowAtPoint(Platform::Point(5, 2 * 18 + 40)), 2);

    // A change of one row: the delegate is asked for that row only.
    delegate.heights.insert(group(1), 30); // row 5
    delegate.asked = 0;
    EXPECT_EQ(outline.rectOfRow(5).height(), 18) << "not asked again before the note";
    outline.noteHeightOfRowsWithIndexesChanged(IndexSet { 5 });
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_EQ(outline.rectOfRow(5).height(), 30);
    EXPECT_EQ(outline.rectOfRow(6).minY(), 4 * 18 + 41 + 30);
    EXPECT_EQ(outline.rectOfRow(2).height(), 41);

    // Back to no answer, then rows changed: the whole outline is one height again.
    delegate.heights.clear();
    outline.collapseItem(group(1));
    outline.expandItem(group(1));
    EXPECT_EQ(outline.rectOfRow(8).minY(), 8 * 18);
    delegate.heights.insert(child(1, 2), 25);
    outline.setOutlineDelegate(nullptr);
    outline.noteHeightOfRowsWithIndexesChanged(IndexSet { 8 });
    EXPECT_EQ(outline.rectOfRow(8).height(), 18) << "without a delegate nothing is asked";
}
