// The entity root: a new entity has its UUID and backup at once and its observations running;
// the backup survives the UUID data going away (the case deletions rely on); names order
// numerically and without regard to case or accents; quoted name lists; fetching all objects of
// a result type, where groups and relations must be narrowed to their kind and a link type
// without a class finds nothing; and the node backups, which keep the last represented entity
// when the relationship is emptied.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace {

// Each test runs on its own instance and so on its own stores. Nothing made here is saved unless
// the test does it, so most tests work on objects that exist in the context only.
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

// The UUID has to be read before the data is emptied, since afterwards the getter throws instead
// of returning a null UUID. Code that may meet an entity in that state has to ask for the backup.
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
    // Runs of digits compare as numbers, so 10 comes after 2. A plain text order would give -1
    // twice over: "1" sorts before "2", and a capital "C" before a small one.
    EXPECT_EQ(tag(u"Code 10"_s)->compare(*tag(u"code 2"_s)), 1);
    EXPECT_EQ(tag(u"Résumé"_s)->compare(*tag(u"resume"_s)), 0);
    // A missing name compares as 0 even against "B", so 0 does not prove that two names are equal.
    EXPECT_EQ(tag(QString())->compare(*tag(u"B"_s)), 0);
}

// Entities of different kinds can share one list, which keeps the order given. No entities give an
// empty string, while an entity without a name still takes its place as an empty pair of quotes.
TEST_F(EntityBase, QuotedNameList)
{
    VKTUser *user = VKTUser::insertInManagedObjectContext(stores.project());
    user->setName(u"B"_s);
    EXPECT_EQ(VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities({ tag(u"A"_s), user }),
              u"“A”, “B”"_s);
    EXPECT_EQ(VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities({}), QString());
    EXPECT_EQ(VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities({ tag(QString()) }), u"“”"_s);
}

// A user has no nodes relationship, so the lookup answers nullptr even without a network to look
// in.
TEST_F(EntityBase, NodeLookupOnlyForKindsWithNodes)
{
    VKTUser *user = VKTUser::insertInManagedObjectContext(stores.project());
    EXPECT_EQ(user->nodeInNetwork(nullptr), nullptr);
    EXPECT_FALSE(user->hasNodesRelationship());
    EXPECT_TRUE(tag(u"A"_s)->hasNodesRelationship());
}

// Two groups and two relations are inserted but only one of each matches, so a fetch by entity
// name alone would return one object too many. Nothing is saved: the fetch has to include pending
// objects.
TEST_F(EntityBase, AllWithResultTypeNarrowsGroupsAndRelations)
{
    Platform::ManagedObjectContext *context = stores.project();
    VKTEntityGroup *memoGroup = VKTEntityGroup::insertInManagedObjectContext(context);
    memoGroup->setItemEntityTypeValue(VKTEntityTypeMemo);
    VKTEntityGroup::insertInManagedObjectContext(context)->setItemEntityTypeValue(VKTEntityTypeTag);
    VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context);
    relation->setRelationTypeValue(VKTRelationTypeMemoTag);
    VKTRelation::insertInManagedObjectContext(context)->setRelationTypeValue(VKTRelationTypeTagTag);
    // This link has neither source nor target, which does no harm as the test never saves.
    VKTTagQuotationLink *coding = VKTTagQuotationLink::insertInManagedObjectContext(context);
    tag(u"A"_s);
    tag(u"B"_s);

    EXPECT_EQ(
        VKTEntity::allWithResultType(VKTResultTypeWithItemEntityType(VKTEntityTypeMemo), context),
        QList<Platform::ManagedObject *> { memoGroup });
    EXPECT_EQ(VKTEntity::allWithResultType(VKTResultTypeWithRelationType(VKTRelationTypeMemoTag),
                                           context),
              QList<Platform::ManagedObject *> { relation });
    EXPECT_EQ(
        VKTEntity::allWithResultType(VKTResultTypeWithLinkType(VKTLinkTypeTagQuotation), context),
        QList<Platform::ManagedObject *> { coding });
    EXPECT_TRUE(VKTEntity::allWithResultType(VKTResultTypeWithLinkType(VKTLinkTypeUnknown), context)
                    .isEmpty());
    // Only the size is compared, since the order of the two codes is not part of what is checked.
    EXPECT_EQ(
        VKTEntity::allWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeTag), context).size(),
        2);
}

// The backup follows every new entity but ignores nil: A is kept after the removal, B replaces it,
// and B is kept after the explicit nullptr. It lives as long as the observations do; after the
// refresh it starts again from the relationship, which by then is nil.
TEST_F(EntityBase, NodeBackupKeepsTheLastRepresentedEntity)
{
    Platform::ManagedObjectContext *context = stores.project();
    VKTTag *first = tag(u"A"_s);
    VKTTag *second = tag(u"B"_s);
    VKTTagNode *node = VKTTagNode::insertInManagedObjectContext(context);
    EXPECT_EQ(node->representedEntityBackup(), nullptr);
    node->setRepresentedEntity(first);
    EXPECT_EQ(node->representedEntityBackup(), first);
    // The node's own setter is not called here, so the backup holds only if the node also notices
    // changes made from the tag's side.
    first->nodesSet().remove(node); // through the other end
    EXPECT_EQ(node->representedEntity(), nullptr);
    EXPECT_EQ(node->representedEntityBackup(), first);
    node->setRepresentedEntity(second);
    EXPECT_EQ(node->representedEntityBackup(), second);
    node->setRepresentedEntity(nullptr);
    EXPECT_EQ(node->representedEntityBackup(), second);

    // A restart of the observations takes the relationship as it is, nil included.
    ASSERT_TRUE(context->save());
    // The refresh turns the node back into a fault and stops its observations. The save before it
    // gives the node a stored row to be read from again, with an empty represented entity.
    context->refreshObject(node, false);
    EXPECT_FALSE(node->observationsActive());
    // Which value is read does not matter: the first access loads the row and starts the
    // observations again.
    node->frameXValue(); // fires the fault
    EXPECT_TRUE(node->observationsActive());
    EXPECT_EQ(node->representedEntityBackup(), nullptr);
}

TEST_F(EntityBase, NodeEntityForEachKind)
{
    Platform::ManagedObjectContext *context = stores.project();
    EXPECT_EQ(VKTNode::nodeEntityNameForEntity(VKTQuotation::insertInManagedObjectContext(context)),
              u"QuotationNode"_s);
    EXPECT_EQ(
        VKTNode::nodeEntityNameForEntity(VKTEntityGroup::insertInManagedObjectContext(context)),
        u"EntityGroupNode"_s);
    EXPECT_EQ(VKTNode::nodeEntityNameForEntity(VKTNetwork::insertInManagedObjectContext(context)),
              u"NetworkNode"_s);
    // Users and relations cannot be shown in a network. The answer is an empty name and not an
    // error, so it has to be tested before a node is inserted with it.
    EXPECT_EQ(VKTNode::nodeEntityNameForEntity(VKTUser::insertInManagedObjectContext(context)),
              QString());
    EXPECT_EQ(VKTNode::nodeEntityNameForEntity(VKTRelation::insertInManagedObjectContext(context)),
              QString());
}

} // namespace
