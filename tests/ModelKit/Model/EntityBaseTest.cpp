// The entity root: a new entity has its UUID and backup at once and its observations running;
// the backup survives the UUID data going away (the case deletions rely on); names order
// numerically and without regard to case or accents; quoted name lists.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace {

class EntityBase : public ::testing::Test
{
protected:
    VKTTag *tag(const QString &name)
    {
        VKTTag *made = VKTTag::insertInManagedObjectContext(stores.project());
        made->setName(name);
        return made;
    }
    ModelKitTest::ModelStores stores;
};

TEST_F(EntityBase, NewEntityHasUUIDBackupAndObservations)
{
    VKTTag *code = tag(u"A"_s);
    ASSERT_EQ(code->uuidData().size(), 16);
    EXPECT_FALSE(code->UUID().isNull());
    EXPECT_EQ(code->uuidDataBackup(), code->uuidData());
    EXPECT_TRUE(code->observationsActive());
    EXPECT_EQ(code->entityType(), VKTEntityTypeTag);
}

TEST_F(EntityBase, BackupOutlivesTheUUIDData)
{
    VKTTag *code = tag(u"A"_s);
    const QUuid uuid = code->UUID();
    code->setUuidData({});
    EXPECT_EQ(code->UUIDBackup(), uuid);
    EXPECT_THROW(code->UUID(), Platform::InternalInconsistency);
}

TEST_F(EntityBase, NamesCompareNumericallyWithoutCaseOrAccents)
{
    EXPECT_EQ(tag(u"Code 10"_s)->compare(*tag(u"code 2"_s)), 1);
    EXPECT_EQ(tag(u"Résumé"_s)->compare(*tag(u"resume"_s)), 0);
    EXPECT_EQ(tag(QString())->compare(*tag(u"B"_s)), 0);
}

TEST_F(EntityBase, QuotedNameList)
{
    VKTUser *user = VKTUser::insertInManagedObjectContext(stores.project());
    user->setName(u"B"_s);
    EXPECT_EQ(VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities({tag(u"A"_s), user}),
              u"“A”, “B”"_s);
    EXPECT_EQ(VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities({}), QString());
    EXPECT_EQ(VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities({tag(QString())}),
              u"“”"_s);
}

TEST_F(EntityBase, NodeLookupOnlyForKindsWithNodes)
{
    VKTUser *user = VKTUser::insertInManagedObjectContext(stores.project());
    EXPECT_EQ(user->nodeInNetwork(nullptr), nullptr);
    EXPECT_FALSE(user->hasNodesRelationship());
    EXPECT_TRUE(tag(u"A"_s)->hasNodesRelationship());
}

} // namespace
