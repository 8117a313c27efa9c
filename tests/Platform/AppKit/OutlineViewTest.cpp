// OutlineView over a small tree (two groups of three codes, one of them with one child): rows of
// the shown items in order, levels and parents; expanding and collapsing as row inserts and
// removals, never resets; children inserted and removed under a parent; reloading an item's
// children; a click on the disclosure triangle; the outline column's indented cell frame.

#include "Platform/AppKit/OutlineView.h"
#include "Platform/AppKit/TableColumn.h"
#include "TestSupport/TavrelTest.h"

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

    TreeSource source;
    Platform::OutlineView outline;
};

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
