// The name map keys folded names but answers only entities whose name matches ignoring case, and
// keeps group kinds and relation types apart. The number map answers nothing for kinds without a
// number, and both maps see the stored state only until the next save.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "ModelKit/Validation/VKTEntityNumberMap.h"

using namespace Qt::StringLiterals;

namespace {

class EntityNameMap : public ::testing::Test
{
protected:
    VKTTag *code(const QString &name)
    {
        VKTTag *made = VKTTag::insertInManagedObjectContext(stores.project());
        made->setName(name);
        return made;
    }
    VKTEntityGroup *group(VKTEntityType itemType, const QString &name)
    {
        VKTEntityGroup *made = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        made->setItemEntityTypeValue(itemType);
        made->setName(name);
        return made;
    }
    VKTRelation *relation(VKTRelationType type, const QString &name)
    {
        VKTRelation *made = VKTRelation::insertInManagedObjectContext(stores.project());
        made->setRelationTypeValue(type);
        made->setName(name);
        return made;
    }
    std::optional<QList<Platform::ManagedObject *>> named(const VKTResultType &type,
                                                          const QString &name)
    {
        return VKTEntityNameMap::entitiyNameMapWithType(type, stores.project())
            ->entitiesByName(name, stores.project());
    }
    std::optional<QList<Platform::ManagedObject *>> codesNamed(const QString &name)
    {
        return named(VKTResultTypeWithEntityType(VKTEntityTypeTag), name);
    }
    ModelKitTest::ModelStores stores;
};

using Found = std::optional<QList<Platform::ManagedObject *>>;

TEST_F(EntityNameMap, CaseIsIgnoredButDiacriticsCount)
{
    VKTTag *interview = code(u"Interview"_s);
    VKTTag *resume = code(u"Résumé"_s);
    VKTTag *upper = code(u"CODE"_s);
    ASSERT_TRUE(stores.project()->save());
    EXPECT_EQ(codesNamed(u"interview"_s), Found({ interview }));
    EXPECT_EQ(codesNamed(u"Code"_s), Found({ upper }));
    EXPECT_EQ(codesNamed(u"Résumé"_s), Found({ resume }));
    // Same key, no match: an empty answer, not nothing.
    EXPECT_EQ(codesNamed(u"resume"_s), Found(QList<Platform::ManagedObject *>()));
    EXPECT_EQ(codesNamed(u"Unknown"_s), std::nullopt);
}

TEST_F(EntityNameMap, GroupKindsAndRelationTypesDoNotCollide)
{
    VKTEntityGroup *codeGroup = group(VKTEntityTypeTag, u"Themes"_s);
    VKTEntityGroup *documentGroup = group(VKTEntityTypeDocument, u"Themes"_s);
    VKTRelation *first = relation(1, u"is part of"_s);
    VKTRelation *second = relation(2, u"is part of"_s);
    ASSERT_TRUE(stores.project()->save());
    EXPECT_EQ(named(VKTResultTypeWithItemEntityType(VKTEntityTypeTag), u"themes"_s),
              Found({ codeGroup }));
    EXPECT_EQ(named(VKTResultTypeWithItemEntityType(VKTEntityTypeDocument), u"themes"_s),
              Found({ documentGroup }));
    EXPECT_EQ(named(VKTResultTypeWithItemEntityType(VKTEntityTypeMemo), u"themes"_s), std::nullopt);
    EXPECT_EQ(named(VKTResultTypeWithRelationType(1), u"Is Part Of"_s), Found({ first }));
    EXPECT_EQ(named(VKTResultTypeWithRelationType(2), u"Is Part Of"_s), Found({ second }));
}

TEST_F(EntityNameMap, ReadsTheStoredStateUntilTheNextSave)
{
    VKTTag *renamed = code(u"Before"_s);
    VKTTag *deleted = code(u"Gone"_s);
    ASSERT_TRUE(stores.project()->save());
    renamed->setName(u"After"_s);
    stores.project()->deleteObject(deleted);
    VKTTag *added = code(u"Added"_s);
    const auto map = VKTEntityNameMap::entitiyNameMapWithType(
        VKTResultTypeWithEntityType(VKTEntityTypeTag), stores.project());
    EXPECT_EQ(map->entitiesByName(u"Before"_s, stores.project()),
              Found(QList<Platform::ManagedObject *>()));
    EXPECT_EQ(map->entitiesByName(u"Gone"_s, stores.project()),
              Found(QList<Platform::ManagedObject *>()));
    EXPECT_EQ(map->entitiesByName(u"After"_s, stores.project()), std::nullopt);
    EXPECT_EQ(map->entitiesByName(u"Added"_s, stores.project()), std::nullopt);
    ASSERT_TRUE(stores.project()->save());
    EXPECT_EQ(codesNamed(u"after"_s), Found({ renamed }));
    EXPECT_EQ(codesNamed(u"added"_s), Found({ added }));
}

TEST(EntityNumberMapKinds, KindsWithoutANumberAnswerNothing)
{
    ModelKitTest::ModelStores stores;
    VKTTag *tag = VKTTag::insertInManagedObjectContext(stores.project());
    tag->setName(u"5"_s);
    ASSERT_TRUE(stores.project()->save());
    for (VKTEntityType type : { VKTEntityTypeTag, VKTEntityTypeMemo, VKTEntityTypeNetwork }) {
        const auto map = VKTEntityNumberMap::entitiyNumberMapWithType(
            VKTResultTypeWithEntityType(type), stores.project());
        EXPECT_EQ(map->entitiesByNumber(0, stores.project()), std::nullopt) << type;
        EXPECT_EQ(map->entitiesByNumber(5, stores.project()), std::nullopt) << type;
    }
}

TEST(EntityNumberMapKinds, TwoStoredDocumentsWithOneNumberBothComeBack)
{
    ModelKitTest::ModelStores stores;
    VKTDocument *first = VKTDocument::insertInManagedObjectContext(stores.project());
    VKTDocument *second = VKTDocument::insertInManagedObjectContext(stores.project());
    first->setNumberValue(5);
    second->setNumberValue(5);
    ASSERT_TRUE(stores.project()->save());
    const auto found = VKTEntityNumberMap::entitiyNumberMapWithType(
                           VKTResultTypeWithEntityType(VKTEntityTypeDocument), stores.project())
                           ->entitiesByNumber(5, stores.project());
    ASSERT_TRUE(found);
    EXPECT_EQ(QSet<Platform::ManagedObject *>(found->begin(), found->end()),
              (QSet<Platform::ManagedObject *> { first, second }));
}

} // namespace
