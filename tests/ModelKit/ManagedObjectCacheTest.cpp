// The object cache: an entry is handed out only while its object lives in the asking context.
// Cases: storing and reading back, removing with no object, an object deleted in the context
// (entry dropped), an object whose context no longer has it after a reset, and the missing
// context, which is logged and changes nothing.

#include "TestSupport/TavrelTest.h"

#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectCache.h"
#include "ModelStores.h"
#include "Platform/Foundation/DiagnosticsSink.h"

using namespace Qt::StringLiterals;

namespace {

class ObjectCache : public ::testing::Test
{
protected:
    ModelKitTest::ModelStores stores;
    VKTManagedObjectCache cache;
    VKTManagedObjectContext *context() const { return stores.project(); }
};

TEST_F(ObjectCache, HandsOutOnlyLiveObjects)
{
    VKTTag *kept = VKTTag::insertInManagedObjectContext(context());
    VKTTag *deleted = VKTTag::insertInManagedObjectContext(context());
    ASSERT_TRUE(context()->save());
    cache.setManagedObject(kept, u"kept"_s, context());
    cache.setManagedObject(deleted, u"deleted"_s, context());
    EXPECT_EQ(cache.managedObjectForKey(u"kept"_s, context()), kept);
    EXPECT_EQ(cache.managedObjectForKey(u"other"_s, context()), nullptr);
    EXPECT_EQ(cache.managedObjectForKey(u"kept"_s, stores.library()), nullptr);

    context()->deleteObject(deleted);
    EXPECT_EQ(cache.managedObjectForKey(u"deleted"_s, context()), nullptr);
    context()->rollback(); // back again, but its entry is gone
    EXPECT_EQ(cache.managedObjectForKey(u"deleted"_s, context()), nullptr);

    cache.setManagedObject(nullptr, u"kept"_s, context());
    EXPECT_EQ(cache.managedObjectForKey(u"kept"_s, context()), nullptr);
}

TEST_F(ObjectCache, ObjectGoneFromTheContextIsNotHandedOut)
{
    VKTTag *unsaved = VKTTag::insertInManagedObjectContext(context());
    cache.setManagedObject(unsaved, u"tag"_s, context());
    context()->reset(); // never saved: the object is gone for good
    EXPECT_EQ(cache.managedObjectForKey(u"tag"_s, context()), nullptr);
}

TEST_F(ObjectCache, WithoutContextLogsAndDoesNothing)
{
    Platform::CapturingDiagnosticsSink sink;
    cache.setManagedObject(VKTTag::insertInManagedObjectContext(context()), u"tag"_s, nullptr);
    EXPECT_EQ(cache.managedObjectForKey(u"tag"_s, nullptr), nullptr);
    ASSERT_EQ(sink.lines().size(), 2);
    EXPECT_EQ(sink.lines().first().level, Platform::LogLevel::Info);
    EXPECT_TRUE(
        sink.lines().first().message.endsWith(u"  managedObjectContext must not be nil."_s));
    EXPECT_TRUE(VKTMKCompatibleWith10_10());
}

} // namespace
