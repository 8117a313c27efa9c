// The number map reads the stored state and checks every answer against the live objects. The
// cases are the ones where a map built otherwise would hand out a wrong entity: a number changed
// but not saved (the old number must no longer answer the object, the new one is unknown to the
// map), an unsaved deletion, an unsaved insertion, and the map dropped by a save.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Validation/VKTEntityNumberMap.h"

using namespace Qt::StringLiterals;

namespace {

class EntityNumberMap : public ::testing::Test
{
protected:
    VKTDocument *document(quint64 number)
    {
        VKTDocument *made = VKTDocument::insertInManagedObjectContext(stores.project());
        made->setNumberValue(number);
        return made;
    }
    std::shared_ptr<VKTEntityNumberMap> map()
    {
        return VKTEntityNumberMap::entitiyNumberMapWithType(
            VKTResultTypeWithEntityType(VKTEntityTypeDocument), stores.project());
    }
    ModelKitTest::ModelStores stores;
};

TEST_F(EntityNumberMap, AnswersAreCheckedAgainstUnsavedChanges)
{
    VKTDocument *first = document(1);
    VKTDocument *second = document(2);
    ASSERT_TRUE(stores.project()->save());
    first->setNumberValue(5);
    stores.project()->deleteObject(second);
    document(3);
    const auto numbers = map();
    const auto one = numbers->entitiesByNumber(1, stores.project());
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->isEmpty());
    const auto two = numbers->entitiesByNumber(2, stores.project());
    ASSERT_TRUE(two);
    EXPECT_TRUE(two->isEmpty());
    EXPECT_FALSE(numbers->entitiesByNumber(5, stores.project()));
    EXPECT_FALSE(numbers->entitiesByNumber(3, stores.project()));
    EXPECT_EQ(map(), numbers);
    ASSERT_TRUE(stores.project()->save());
    EXPECT_NE(map(), numbers);
    EXPECT_EQ(map()->entitiesByNumber(5, stores.project()),
              (QList<Platform::ManagedObject *> { first }));
}

} // namespace
