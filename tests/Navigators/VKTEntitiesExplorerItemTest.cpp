// The explorer's item tree over a small project of named codes below one kind item (or as the
// roots): children computed once when asked, reloads that keep the items of the objects still
// there and move a renamed one to its sorted place, deleted objects dropped, repeats of an
// ancestor cut.

#include "Navigators/VKTEntitiesExplorerItem.h"

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectValue.h"
#include "TestSupport/TavrelTest.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString codesItem = u"VKTTagsItem"_s;

struct Code : Platform::Object
{
    QString name;
    std::vector<Code *> below;
};

class ExplorerItemTree : public ::testing::Test
{
protected:
    Code *add(const QString &name)
    {
        codes.push_back(std::make_unique<Code>());
        codes.back()->name = name;
        return codes.back().get();
    }
    // The kind item lists the codes by name (or the codes are the roots themselves, as in a
    // forest of codes); a code lists the codes below it.
    std::optional<QVariantList> childrenOf(const QVariant &object)
    {
        ++asked;
        if (!object.isValid() && !codesAreRoots)
            return QVariantList { codesItem };
        QVariantList children;
        if (!object.isValid() || object == QVariant(codesItem)) {
            std::vector<Code *> sorted;
            for (const auto &code : codes)
                sorted.push_back(code.get());
            std::sort(sorted.begin(), sorted.end(),
                      [](Code *a, Code *b) { return a->name < b->name; });
            for (Code *code : sorted)
                children.append(Platform::objectVariant(code));
        } else if (auto *code = Platform::objectCast<Code>(object)) {
            if (code->below.empty())
                return std::nullopt;
            for (Code *child : code->below)
                children.append(Platform::objectVariant(child));
        }
        return children;
    }
    QStringList names(const VKTEntitiesExplorerItemList &items) const
    {
        QStringList shown;
        for (const auto &item : items)
            shown.append(Platform::objectCast<Code>(item->representedObject())->name);
        return shown;
    }

    std::vector<std::unique_ptr<Code>> codes;
    bool codesAreRoots = false;
    int asked = 0;
    VKTEntitiesExplorerItemTree tree { [this](const QVariant &object) {
        return childrenOf(object);
    } };
};

TEST_F(ExplorerItemTree, ChildrenAreComputedOnceWhenAsked)
{
    add(u"b"_s);
    add(u"a"_s);
    tree.reload();
    ASSERT_EQ(tree.rootItems().size(), 1);
    const auto root = tree.rootItems().front();
    EXPECT_FALSE(root->childItems().has_value());
    EXPECT_FALSE(root->childItemsByObject().has_value());

    const int before = asked;
    EXPECT_EQ(names(tree.childrenOfItem(root)), (QStringList { u"a"_s, u"b"_s }));
    EXPECT_EQ(tree.childrenOfItem(root), *root->childItems());
    EXPECT_EQ(asked, before + 1);
    EXPECT_EQ(root->childItemsByObject()->size(), 2);
    EXPECT_EQ(tree.childrenOfItem(root).front()->parentItem(), root);
    // A leaf's list is empty, not nothing, once asked.
    EXPECT_TRUE(tree.childrenOfItem(tree.childrenOfItem(root).front()).isEmpty());
}

// The same items across reloads; a rename moves its item to its sorted place (the sequence
// differs, the count does not); a deleted code's item goes, kept alive for the caller.
TEST_F(ExplorerItemTree, ReloadsKeepItemsMoveRenamesAndDropDeletions)
{
    Code *a = add(u"a"_s);
    add(u"b"_s);
    add(u"c"_s);
    tree.reload();
    const auto root = tree.rootItems().front();
    VKTEntitiesExplorerItemList first = tree.childrenOfItem(root);

    auto unchanged = tree.reload();
    EXPECT_FALSE(unchanged.rootsChanged);
    EXPECT_TRUE(unchanged.changedItems.isEmpty());
    EXPECT_EQ(tree.rootItems().front(), root);
    EXPECT_EQ(*root->childItems(), first);

    a->name = u"d"_s;
    auto renamed = tree.reload();
    EXPECT_EQ(names(*root->childItems()), (QStringList { u"b"_s, u"c"_s, u"d"_s }));
    EXPECT_EQ(renamed.changedItems, VKTEntitiesExplorerItemList { root });
    EXPECT_TRUE(renamed.replacedItems.isEmpty());
    EXPECT_EQ(root->childItems()->back(), first.front()) << "the renamed code keeps its item";

    std::weak_ptr<VKTEntitiesExplorerItem> gone = first.front();
    first.clear();
    codes.erase(codes.begin());
    auto deleted = tree.reload();
    EXPECT_EQ(names(*root->childItems()), (QStringList { u"b"_s, u"c"_s }));
    ASSERT_EQ(deleted.replacedItems.size(), 1);
    EXPECT_FALSE(gone.expired()) << "alive while the reload's result is held";
    deleted = {};
    EXPECT_TRUE(gone.expired());
}

// Codes as the roots: each keeps its item across reloads wherever its name sorts it; a new code
// gets an item of its own and a deleted one's item goes.
TEST_F(ExplorerItemTree, RootCodesKeepTheirItemsAcrossReloads)
{
    codesAreRoots = true;
    Code *a = add(u"a"_s);
    add(u"b"_s);
    add(u"c"_s);
    tree.reload();
    const VKTEntitiesExplorerItemList first = tree.rootItems();
    ASSERT_EQ(names(first), (QStringList { u"a"_s, u"b"_s, u"c"_s }));

    const auto unchanged = tree.reload();
    EXPECT_FALSE(unchanged.rootsChanged);
    EXPECT_EQ(tree.rootItems(), first);

    a->name = u"d"_s;
    add(u"e"_s);
    codes.erase(codes.begin() + 1);
    const auto changed = tree.reload();
    EXPECT_TRUE(changed.rootsChanged);
    ASSERT_EQ(names(tree.rootItems()), (QStringList { u"c"_s, u"d"_s, u"e"_s }));
    EXPECT_EQ(tree.rootItems()[0], first[2]);
    EXPECT_EQ(tree.rootItems()[1], first[0]) << "the renamed code keeps its item";
    EXPECT_EQ(changed.replacedItems, VKTEntitiesExplorerItemList { first[1] });
}

// Codes linked in a circle: the item repeating an ancestor's code has no children.
TEST_F(ExplorerItemTree, AnItemRepeatingAnAncestorIsCut)
{
    Code *a = add(u"a"_s);
    Code *b = add(u"b"_s);
    a->below = { b };
    b->below = { a };
    tree.reload();
    const auto itemA = tree.childrenOfItem(tree.rootItems().front()).front();
    const auto itemB = tree.childrenOfItem(itemA).front();
    const auto repeat = tree.childrenOfItem(itemB).front();
    EXPECT_EQ(Platform::objectCast<Code>(repeat->representedObject()), a);
    EXPECT_TRUE(tree.childrenOfItem(repeat).isEmpty());
    EXPECT_FALSE(repeat->childItemsByObject().has_value());
    tree.reload();
    EXPECT_TRUE(repeat->childItems()->isEmpty());
}

// A code listed twice under one parent (a term naming it twice): one item per place, each kept
// across reloads, so that the outline never shows one item in two rows.
TEST_F(ExplorerItemTree, AnObjectListedTwiceGetsAnItemPerPlace)
{
    Code *a = add(u"a"_s);
    Code *b = add(u"b"_s);
    a->below = { b, b };
    tree.reload();
    const auto itemA = tree.childrenOfItem(tree.rootItems().front()).front();
    const VKTEntitiesExplorerItemList twice = tree.childrenOfItem(itemA);
    ASSERT_EQ(twice.size(), 2);
    EXPECT_NE(twice[0], twice[1]);
    EXPECT_EQ(names(twice), (QStringList { u"b"_s, u"b"_s }));

    const auto again = tree.reload();
    EXPECT_TRUE(again.changedItems.isEmpty());
    EXPECT_EQ(*itemA->childItems(), twice);
}

TEST(ExplorerItem, NeedsAnObjectAndDescribesIt)
{
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTEntitiesExplorerItem item { QVariant() }; }),
              u"Invalid parameter not satisfying: representedObject"_s);
    const VKTEntitiesExplorerItem marker { codesItem };
    EXPECT_TRUE(marker.description().endsWith(u"{entity=VKTTagsItem}"_s))
        << marker.description().toStdString();
    EXPECT_TRUE(marker.description().startsWith(u"<VKTEntitiesExplorerItem: "_s));
}

} // namespace
