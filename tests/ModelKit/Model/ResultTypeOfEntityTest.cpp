// The result type of stored objects: the field of each composite kind comes from the object
// (link class, relation type, group item type), a deleted relation or group still answers its
// last saved kind, an undeterminable group is reported and answers item type 0, and a mixed
// collection has no common type.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/Foundation/DiagnosticsSink.h"

using namespace Qt::StringLiterals;

namespace {

class ResultTypeOfEntity : public ::testing::Test
{
protected:
    ModelKitTest::ModelStores stores;
    VKTManagedObjectContext *context() const { return stores.project(); }
};

TEST_F(ResultTypeOfEntity, CompositeKindsReadTheirField)
{
    auto *relation = VKTRelation::insertInManagedObjectContext(context());
    relation->setRelationTypeValue(VKTRelationTypeMemoTag);
    auto *group = VKTEntityGroup::insertInManagedObjectContext(context());
    group->setItemEntityTypeValue(VKTEntityTypeMemo);
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context());
    EXPECT_EQ(VKTResultTypeFromEntity(relation), (VKTResultType { 10, 0, 0, 5 }));
    EXPECT_EQ(VKTResultTypeFromEntity(group), (VKTResultType { 11, 7, 0, 0 }));
    EXPECT_EQ(VKTResultTypeFromEntity(coding), (VKTResultType { 9, 0, 3, 0 }));
    EXPECT_EQ(VKTResultTypeFromEntity(VKTTag::insertInManagedObjectContext(context())),
              (VKTResultType { 8, 0, 0, 0 }));
}

TEST_F(ResultTypeOfEntity, DeletedGroupKeepsItsSavedKind)
{
    auto *group = VKTEntityGroup::insertInManagedObjectContext(context());
    group->setItemEntityTypeValue(VKTEntityTypeDocument);
    ASSERT_TRUE(context()->save());
    group->setItemEntityType(QVariant());
    EXPECT_EQ(VKTResultTypeFromEntity(group), (VKTResultType { 11, 3, 0, 0 }));
}

TEST_F(ResultTypeOfEntity, UndeterminableGroupIsReported)
{
    auto *group = VKTEntityGroup::insertInManagedObjectContext(context());
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(VKTResultTypeFromEntity(group), (VKTResultType { 11, 0, 0, 0 }));
    ASSERT_EQ(sink.lines().size(), 2); // the item type, then the invalid group type
    // The object's address is written as a pointer is: with its "0x".
    const QString address = u"0x"_s + QString::number(quintptr(group), 16);
    EXPECT_TRUE(sink.lines().at(0).message.contains(
        u"Unable to determine item entity type of entity: "_s + address + u'('))
        << sink.lines().at(0).message.toStdString();
}

TEST_F(ResultTypeOfEntity, CollectionsShareATypeOrNone)
{
    auto *first = VKTTagQuotationLink::insertInManagedObjectContext(context());
    auto *second = VKTTagQuotationLink::insertInManagedObjectContext(context());
    auto *other = VKTTagTagLink::insertInManagedObjectContext(context());
    EXPECT_EQ(VKTResultTypeFromEntities({ first, second }), (VKTResultType { 9, 0, 3, 0 }));
    EXPECT_EQ(VKTResultTypeFromEntities({ first, other }), VKTResultTypeUnknown);
    EXPECT_EQ(VKTResultTypeFromEntities({}), VKTResultTypeUnknown);
}

} // namespace
