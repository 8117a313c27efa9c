// The built-in super user (found again, never made twice, its own owner), the login user's name,
// a layer's representing nodes, the UUID of a deleted entity's record, and a quotation's locator
// read from and written to its stored record.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLayerNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Dates.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/System/SystemUser.h"
#include "Positions/VKTCodeUnitTextLocator.h"

using namespace Qt::StringLiterals;

namespace {

// A count that fails becomes -1, which cannot be taken for a real number of users. Users that are
// inserted but not yet saved are counted too, as the first test below relies on.
qint64 userCount(Platform::ManagedObjectContext *context)
{
    return context->count(Platform::FetchRequest(VKTUser::entityName())).value_or(-1);
}

TEST(SuperUser, IsMadeOnceWithItsFixedValuesAndOwnsItself)
{
    ModelKitTest::ModelStores stores;
    VKTUser *user = VKTUser::superUserForManagedObjectContext(stores.project());
    ASSERT_NE(user, nullptr);
    // The second call has to find the user inserted by the first although nothing has been saved
    // yet, so the lookup must see pending objects and not just the stored ones.
    EXPECT_EQ(VKTUser::superUserForManagedObjectContext(stores.project()), user);
    EXPECT_EQ(userCount(stores.project()), 1);
    // The value is spelled out here and then compared with superUserUUID(), so a change of the
    // constant fails the test. Stored projects are recognised by it, and another value would give
    // them a second super user.
    EXPECT_EQ(user->UUID(), QUuid::fromString(u"C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B"_s));
    EXPECT_EQ(user->UUID(), VKTUser::superUserUUID());
    EXPECT_EQ(user->name(), u"Tavrel"_s);
    EXPECT_EQ(user->creationDate(), Platform::Dates::distantPast());
    EXPECT_EQ(user->modificationDate(), Platform::Dates::distantPast());
    // The user points to itself in all three roles, so code that follows the owner of an object
    // ends here and does not meet null.
    EXPECT_EQ(user->owner(), user);
    EXPECT_EQ(user->creatingUser(), user);
    EXPECT_EQ(user->modifyingUser(), user);
    EXPECT_EQ(user->entityType(), 4u);
}

TEST(SuperUser, AStoredOneIsFoundAfterReopening)
{
    ModelKitTest::ModelStores stores;
    VKTUser::superUserForManagedObjectContext(stores.project());
    // A second user makes the lookup choose: taking whichever user comes first would not reliably
    // pass.
    VKTUser::insertInManagedObjectContext(stores.project())->setName(u"Someone"_s);
    ASSERT_TRUE(stores.project()->save());
    // The pointers obtained before belong to the closed context, so the user is asked for again
    // below.
    stores.reopen();
    VKTUser *user = VKTUser::superUserForManagedObjectContext(stores.project());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->name(), u"Tavrel"_s);
    EXPECT_EQ(user->owner(), user);
    // The super user and the other one. A count of 3 would mean that the stored super user was not
    // recognised and a new one was made.
    EXPECT_EQ(userCount(stores.project()), 2);
}

TEST(SuperUser, TheSystemUserNameIsTheFullNameElseTheLoginName)
{
    // The expected name is read from the running system, so the test does not depend on who runs
    // it. The second check matters because two empty names would also be equal.
    EXPECT_EQ(VKTUser::systemUserName(), Platform::SystemUser::fullName());
    EXPECT_FALSE(VKTUser::systemUserName().isEmpty());
}

TEST(Layers, RepresentingNodesAreTheLayersNodes)
{
    ModelKitTest::ModelStores stores;
    VKTLayer *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    EXPECT_TRUE(layer->allRepresentingNodes().isEmpty());
    VKTLayerNode *node = VKTLayerNode::insertInManagedObjectContext(stores.project());
    // Only the node's side is set; the layer must list the node through the inverse relationship.
    node->setRepresentedEntity(layer);
    EXPECT_EQ(layer->allRepresentingNodes(), layer->nodes());
    EXPECT_EQ(layer->allRepresentingNodes(), QList<VKTLayerNode *> { node });
    EXPECT_EQ(layer->entityType(), 5u);
}

TEST(DeletedEntities, TheUUIDIsTheSixteenBytesOfTheData)
{
    ModelKitTest::ModelStores stores;
    VKTDeletedEntity *record = VKTDeletedEntity::insertInManagedObjectContext(stores.project());
    EXPECT_TRUE(record->UUID().isNull());
    const QUuid uuid = QUuid::fromString(u"0A60F35E-D11A-4C52-9590-D2449D355CC6"_s);
    record->setUUID(uuid);
    // The bytes are in the order in which the UUID is written, so the data begins with 0A 60 F3
    // 5E.
    EXPECT_EQ(record->uuidData(), uuid.toRfc4122());
    EXPECT_EQ(record->UUID(), uuid);
    // Five bytes instead of sixteen: the getter answers a null UUID and does not pad or read past
    // the end.
    record->setUuidData("short"_ba);
    EXPECT_TRUE(record->UUID().isNull());
    // A null UUID clears the data. Its own byte form would be sixteen zero bytes, which is not the
    // same as no value.
    record->setUUID(QUuid());
    EXPECT_TRUE(record->uuidData().isNull());
    // Only uuidData is stored, so observers of UUID hear of a change through this dependency.
    EXPECT_TRUE(record->keyPathsForValuesAffectingValueForKey(u"UUID"_s).contains(u"uuidData"_s));
}

TEST(QuotationLocators, AreReadFromAndWrittenToTheStoredRecord)
{
    ModelKitTest::ModelStores stores;
    VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
    EXPECT_EQ(quotation->locatorObject(), nullptr);
    const auto locator = VKTCodeUnitTextLocator::locatorWithCodeUnitRange({ 3, 7 });
    // The quotation is lent the locator; the test keeps ownership and compares with it again after
    // the reopening.
    quotation->setLocatorObject(locator.get());
    EXPECT_EQ(quotation->locator(), VKTLocatorDataTransformer::recordForLocator(locator.get()));
    ASSERT_TRUE(stores.project()->save());
    // Once reopened, the locator can only come from the stored bytes, not from an object kept in
    // memory.
    stores.reopen();
    // The search gives a general managed object. The cast yields null both when nothing was found
    // and when the type is another, so one check covers both.
    auto *stored = dynamic_cast<VKTQuotation *>(
        Platform::ObjectStoreConvenience::findFirst(*stores.project(), VKTQuotation::entityName()));
    ASSERT_NE(stored, nullptr);
    const VKTLocatorPtr read = stored->locatorObject();
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isEqual(locator.get()));
    EXPECT_TRUE(
        stored->keyPathsForValuesAffectingValueForKey(u"locatorObject"_s).contains(u"locator"_s));
}

TEST(QuotationLocators, BytesThatAreNoRecordReadAsNoLocatorAndStayStored)
{
    ModelKitTest::ModelStores stores;
    VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
    const auto locator = VKTCodeUnitTextLocator::locatorWithCodeUnitRange({ 3, 7 });
    const QByteArray record = VKTLocatorDataTransformer::recordForLocator(locator.get());
    // A short text, a real record that lacks its last byte, and text followed by control bytes.
    // The cut record shows that a good beginning is not enough.
    for (const QByteArray &bytes : { "loc"_ba, record.left(record.size() - 1), "xyz\x01\x02"_ba }) {
        quotation->setLocator(bytes);
        EXPECT_EQ(quotation->locatorObject(), nullptr) << bytes.toHex().constData();
        // Reading must not clear or rewrite what it cannot understand, or opening a project would
        // lose data.
        EXPECT_EQ(quotation->locator(), bytes);
        EXPECT_EQ(VKTQuotation::locatorFromRecord(bytes), nullptr);
    }
    quotation->setLocatorObject(nullptr);
    // Setting no locator stores a null value, not an empty record.
    EXPECT_TRUE(quotation->locator().isNull());
    EXPECT_EQ(VKTQuotation::locatorFromRecord(QVariant()), nullptr);
    // A variant that holds a string instead of bytes is refused as well, not converted.
    EXPECT_EQ(VKTQuotation::locatorFromRecord(u"text"_s), nullptr);
}

} // namespace
