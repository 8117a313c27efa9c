// The jump bar menu's items and marks for each number of active entities, with and without
// entities listed, after a list update and after a selection update alone; the label of each
// case; and the revision a built menu goes by.

#include "Navigators/VKTJumpBarMenuModel.h"

#include "../ModelKit/ModelStores.h"

#include "ModelKit/Model/VKTTag.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// The visible items as "title", a marked one as "*title", the separator as "--".
QStringList shown(const VKTJumpBarMenuModel &model)
{
    QStringList lines;
    for (const VKTJumpBarMenuModel::Item &item : model.items()) {
        if (item.hidden)
            continue;
        const QString title = item.separator ? u"--"_s : item.title;
        lines.append(item.on ? u'*' + title : title);
    }
    return lines;
}

class JumpBarMenuModelTest : public ::testing::Test
{
protected:
    QList<VKTJumpBarMenuModel::Entity> codes(int count)
    {
        QList<VKTJumpBarMenuModel::Entity> entities;
        for (int i = 0; i < count; ++i) {
            auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
            tag->setName(u"Code %1"_s.arg(i + 1));
            entities.append(VKTJumpBarMenuModel::Entity { tag->objectID(), tag->name() });
        }
        return entities;
    }
    static QList<Platform::ObjectID> ids(const QList<VKTJumpBarMenuModel::Entity> &entities,
                                         const QList<int> &indexes)
    {
        QList<Platform::ObjectID> list;
        for (int index : indexes)
            list.append(entities.at(index).objectID);
        return list;
    }

    ModelKitTest::ModelStores stores;
};

} // namespace

TEST_F(JumpBarMenuModelTest, ItemsAndMarksFollowTheNumberOfActiveEntities)
{
    const QList<VKTJumpBarMenuModel::Entity> listed = codes(3);
    const QList<Platform::ObjectID> elsewhere = ids(codes(1), { 0 });
    struct Case
    {
        const char *name;
        qsizetype listedCount;
        QList<Platform::ObjectID> active;
        QStringList items;
        QString label;
    };
    const Case cases[] = {
        { "EmptyNothingActive", 0, {}, { u"*No Selection"_s }, u"No Selection"_s },
        { "ListedNothingActive",
          3,
          {},
          { u"*No Selection"_s, u"--"_s, u"Code 1"_s, u"Code 2"_s, u"Code 3"_s },
          u"No Selection"_s },
        { "OneActive",
          3,
          ids(listed, { 1 }),
          { u"Code 1"_s, u"*Code 2"_s, u"Code 3"_s },
          u"Code 2"_s },
        { "TwoActive",
          3,
          ids(listed, { 0, 2 }),
          { u"*Multiple Selection"_s, u"--"_s, u"Code 1"_s, u"Code 2"_s, u"Code 3"_s },
          u"Multiple Selection"_s },
        { "TwoActiveNoneListed",
          0,
          ids(listed, { 0, 2 }),
          { u"*Multiple Selection"_s },
          u"Multiple Selection"_s },
        { "OneActiveNotListed",
          3,
          elsewhere,
          { u"Code 1"_s, u"Code 2"_s, u"Code 3"_s },
          u"Code 2"_s },
    };
    for (const Case &example : cases) {
        SCOPED_TRACE(example.name);
        VKTJumpBarMenuModel byList;
        byList.setEntities(listed.mid(0, example.listedCount), example.active);
        EXPECT_EQ(shown(byList), example.items) << "list update";

        VKTJumpBarMenuModel bySelection;
        bySelection.setEntities(listed.mid(0, example.listedCount), {});
        bySelection.setActive(example.active);
        EXPECT_EQ(shown(bySelection), example.items) << "selection update";
        EXPECT_EQ(byList.items(), bySelection.items());

        EXPECT_EQ(VKTJumpBarMenuModel::labelFor(example.active.size(), u"Code 2"_s), example.label);
    }
}

TEST_F(JumpBarMenuModelTest, FixedItemsKeepTheirTagsAndStayDisabledEntityItemsStayEnabled)
{
    VKTJumpBarMenuModel model;
    const QList<VKTJumpBarMenuModel::Entity> listed = codes(2);
    model.setEntities(listed, {});
    ASSERT_EQ(model.items().size(), 5);
    EXPECT_EQ(model.items().at(0).tag, 3268736284632);
    EXPECT_EQ(model.items().at(1).tag, 3268736284633);
    EXPECT_EQ(model.items().at(2).tag, 3268736284634);
    EXPECT_TRUE(model.items().at(2).separator);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(model.items().at(i).enabled) << i;
    for (int i = 3; i < 5; ++i) {
        EXPECT_TRUE(model.items().at(i).enabled) << i;
        EXPECT_EQ(model.items().at(i).tag, 0);
        EXPECT_EQ(model.items().at(i).objectID, listed.at(i - 3).objectID);
    }
    EXPECT_EQ(model.entityCount(), 2);
}

TEST_F(JumpBarMenuModelTest, TheRevisionGrowsWithEveryListAndOnlyWithChangedMarks)
{
    VKTJumpBarMenuModel model;
    const QList<VKTJumpBarMenuModel::Entity> listed = codes(2);
    const quint64 start = model.revision();
    model.setEntities(listed, {});
    const quint64 listedRevision = model.revision();
    EXPECT_GT(listedRevision, start);
    model.setActive({});
    EXPECT_EQ(model.revision(), listedRevision) << "the same marks";
    model.setActive(ids(listed, { 0 }));
    EXPECT_GT(model.revision(), listedRevision);
    const quint64 marked = model.revision();
    model.setEntities(listed, ids(listed, { 0 }));
    EXPECT_GT(model.revision(), marked) << "a list update is a new list";
}
