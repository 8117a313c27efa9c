// The derived relationship caches of a query context: their content over one small project
// (smart codes and groups, codings of ordinary and smart codes, code links in both directions
// and to itself, links whose smart end is the source or the target, an empty group), the flags
// a change clears, kind by kind (a table: codings, code links, groups, codes, a code becoming
// smart, unrelated changes), and the co-occurrence map that a quotation or layer change drops.
// The caches are computed in the object context itself, as a synchronous pass does; change
// handling is stood in for by calling its cache invalidation with the changed objects.

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class CacheProject
{
public:
    CacheProject()
    {
        doc = VKTDocument::insertInManagedObjectContext(context());
        doc->setNumberValue(1);
        layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(doc);
        q1 = quotation();
        q2 = quotation();
        q3 = quotation();
        k1 = VKTTag::insertInManagedObjectContext(context());
        k2 = VKTTag::insertInManagedObjectContext(context());
        k3 = VKTTag::insertInManagedObjectContext(context());
        smart = VKTTag::insertInManagedObjectContext(context());
        smart->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(context()));
        coding(k1, q1);
        coding(k1, q2);
        coding(k2, q2);
        codeLink(k1, k2);
        codeLink(k3, k3);
        codeLink(smart, k1);
        codeLink(k2, smart);
        memo = VKTMemo::insertInManagedObjectContext(context());
        codeGroup = VKTEntityGroup::insertInManagedObjectContext(context());
        codeGroup->setItemEntityTypeValue(VKTEntityTypeTag);
        codeGroup->includedTagsSet().add(k1);
        codeGroup->includedTagsSet().add(k2);
        memoGroup = VKTEntityGroup::insertInManagedObjectContext(context());
        memoGroup->setItemEntityTypeValue(VKTEntityTypeMemo);
        memoGroup->includedMemosSet().add(memo);
        emptyGroup = VKTEntityGroup::insertInManagedObjectContext(context());
        emptyGroup->setItemEntityTypeValue(VKTEntityTypeDocument);
        smartGroup = VKTEntityGroup::insertInManagedObjectContext(context());
        smartGroup->setItemEntityTypeValue(VKTEntityTypeTag);
        smartGroup->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(context()));
    }

    VKTManagedObjectContext *context() const { return stores.project(); }
    std::shared_ptr<VKTComputationQueryContext> queryContext() const
    {
        return VKTComputationQueries::queryContext(context());
    }
    void calculateAll() const
    {
        auto caches = queryContext();
        caches->calculateSmartTagsInContext(context());
        caches->calculateTagQuotationLinksInContext(context());
        caches->calculateTagTagLinksInContext(context());
        caches->calculateSmartGroupsInContext(context());
        caches->calculateGroupMembershipsInContext(context());
    }

    VKTQuotation *quotation()
    {
        auto *q = VKTQuotation::insertInManagedObjectContext(context());
        q->setLayer(layer);
        return q;
    }
    VKTTagQuotationLink *coding(VKTTag *code, VKTQuotation *q)
    {
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context());
        link->setSource(code);
        link->setTarget(q);
        return link;
    }
    VKTTagTagLink *codeLink(VKTTag *source, VKTTag *target)
    {
        auto *link = VKTTagTagLink::insertInManagedObjectContext(context());
        link->setSource(source);
        link->setTarget(target);
        return link;
    }

    static VKTResultIDs ids(std::initializer_list<const Platform::ManagedObject *> objects)
    {
        QList<Platform::ObjectID> list;
        for (const Platform::ManagedObject *object : objects)
            list.append(object->objectID());
        return VKTResultIDs::fromList(list);
    }

    ModelKitTest::ModelStores stores;
    VKTDocument *doc = nullptr;
    VKTLayer *layer = nullptr;
    VKTQuotation *q1 = nullptr, *q2 = nullptr, *q3 = nullptr;
    VKTTag *k1 = nullptr, *k2 = nullptr, *k3 = nullptr, *smart = nullptr;
    VKTMemo *memo = nullptr;
    VKTEntityGroup *codeGroup = nullptr, *memoGroup = nullptr, *emptyGroup = nullptr,
                   *smartGroup = nullptr;
};

TEST(DerivedCaches, HoldTheSmartEntitiesAndTheLinksOfOrdinaryCodes)
{
    CacheProject p;
    // Smart codes and groups keep no codings or members of their own (validation refuses them);
    // unsaved, they may, and the maps leave them out.
    p.coding(p.smart, p.q3);
    p.smartGroup->includedTagsSet().add(p.k3);
    p.calculateAll();
    auto caches = p.queryContext();
    using P = CacheProject;

    EXPECT_EQ(caches->smartTagIDs(), P::ids({ p.smart }));
    EXPECT_EQ(caches->smartGroupIDs(), P::ids({ p.smartGroup }));

    // Codings of the smart code are left out; the maps read both ways.
    const auto quotationsOfCodes = caches->quotationIDsLinkedToTagIDs();
    EXPECT_EQ(quotationsOfCodes->size(), 2);
    EXPECT_EQ(quotationsOfCodes->value(p.k1->objectID()), P::ids({ p.q1, p.q2 }));
    EXPECT_EQ(quotationsOfCodes->value(p.k2->objectID()), P::ids({ p.q2 }));
    const auto codesOfQuotations = caches->tagIDsLinkedToQuotationIDs();
    EXPECT_EQ(codesOfQuotations->size(), 2);
    EXPECT_EQ(codesOfQuotations->value(p.q2->objectID()), P::ids({ p.k1, p.k2 }));
    EXPECT_FALSE(codesOfQuotations->contains(p.q3->objectID()));

    // Both ends of each link, a code linked to itself in its own set; a link from the smart code
    // is left out, one towards it kept.
    const auto linkedCodes = caches->tagIDsLinkedToTagIDs();
    EXPECT_EQ(linkedCodes->value(p.k1->objectID()), P::ids({ p.k2 }));
    EXPECT_EQ(linkedCodes->value(p.k2->objectID()), P::ids({ p.k1, p.smart }));
    EXPECT_EQ(linkedCodes->value(p.smart->objectID()), P::ids({ p.k2 }));
    EXPECT_EQ(linkedCodes->value(p.k3->objectID()), P::ids({ p.k3 }));

    // Ordinary groups only; an empty group has an empty entry and no reverse entry.
    const auto members = caches->memberIDsInGroupIDs();
    EXPECT_EQ(members->size(), 3);
    EXPECT_EQ(members->value(p.codeGroup->objectID()), P::ids({ p.k1, p.k2 }));
    EXPECT_EQ(members->value(p.memoGroup->objectID()), P::ids({ p.memo }));
    ASSERT_TRUE(members->contains(p.emptyGroup->objectID()));
    EXPECT_TRUE(members->value(p.emptyGroup->objectID()).isEmpty());
    const auto groups = caches->groupIDsWithMemberIDs();
    EXPECT_EQ(groups->value(p.k1->objectID()), P::ids({ p.codeGroup }));
    EXPECT_EQ(groups->value(p.memo->objectID()), P::ids({ p.memoGroup }));
    EXPECT_FALSE(groups->contains(p.k3->objectID()));
    EXPECT_FALSE(groups->contains(p.emptyGroup->objectID()));
}

TEST(DerivedCaches, AreRecomputedOnlyWhileTheirFlagIsClear)
{
    CacheProject p;
    p.calculateAll();
    auto caches = p.queryContext();
    p.coding(p.k3, p.q3);
    // Nothing told the caches of the new coding: they keep what they had.
    p.calculateAll();
    EXPECT_FALSE(caches->quotationIDsLinkedToTagIDs()->contains(p.k3->objectID()));

    caches->invalidateCachesForChanges({ p.k3 }, {}, {});
    p.calculateAll();
    EXPECT_FALSE(caches->quotationIDsLinkedToTagIDs()->contains(p.k3->objectID()));
    VKTTagQuotationLink *link = p.coding(p.k3, p.q1);
    caches->invalidateCachesForChanges({ link }, {}, {});
    p.calculateAll();
    EXPECT_EQ(caches->quotationIDsLinkedToTagIDs()->value(p.k3->objectID()),
              CacheProject::ids({ p.q1, p.q3 }));
}

// Which flags a change clears, by the kinds of objects in it.
constexpr unsigned SmartTags = 1;
constexpr unsigned QuotationsOfTags = 2;
constexpr unsigned TagsOfQuotations = 4;
constexpr unsigned LinkedTags = 8;
constexpr unsigned SmartGroups = 16;
constexpr unsigned GroupMembers = 32;
constexpr unsigned MemberGroups = 64;
constexpr unsigned AllFlags = 127;

struct ChangeSets
{
    Platform::ObjectSet inserted;
    Platform::ObjectSet updated;
    Platform::ObjectSet deleted;
};

struct FlagCase
{
    const char *name;
    // Makes the change; answers the inserted, updated and deleted objects.
    std::function<ChangeSets(CacheProject &)> change;
    unsigned cleared;
};

class CacheFlags : public ::testing::TestWithParam<FlagCase>
{
};

unsigned validFlags(const VKTComputationQueryContext &caches)
{
    return (caches.smartTagIDsValid() ? SmartTags : 0)
        | (caches.quotationIDsLinkedToTagIDsValid() ? QuotationsOfTags : 0)
        | (caches.tagIDsLinkedToQuotationIDsValid() ? TagsOfQuotations : 0)
        | (caches.tagIDsLinkedToTagIDsValid() ? LinkedTags : 0)
        | (caches.smartGroupIDsValid() ? SmartGroups : 0)
        | (caches.memberIDsInGroupIDsValid() ? GroupMembers : 0)
        | (caches.groupIDsWithMemberIDsValid() ? MemberGroups : 0);
}

TEST_P(CacheFlags, AChangeClearsTheFlagsOfItsKinds)
{
    CacheProject p;
    auto caches = p.queryContext();
    EXPECT_EQ(validFlags(*caches), 0u);
    p.calculateAll();
    ASSERT_EQ(validFlags(*caches), AllFlags);
    ASSERT_TRUE(p.context()->save());

    const auto sets = GetParam().change(p);
    caches->invalidateCachesForChanges(sets.inserted, sets.updated, sets.deleted);
    EXPECT_EQ(validFlags(*caches), AllFlags & ~GetParam().cleared);
    p.calculateAll();
    EXPECT_EQ(validFlags(*caches), AllFlags);
}

using Sets = ChangeSets;
INSTANTIATE_TEST_SUITE_P(
    Cases, CacheFlags,
    ::testing::Values(FlagCase { "CodingAQuotation",
                                 [](CacheProject &p) {
                                     return Sets { { p.coding(p.k3, p.q3) }, {}, {} };
                                 },
                                 QuotationsOfTags | TagsOfQuotations },
                      FlagCase { "DeletingACoding",
                                 [](CacheProject &p) {
                                     VKTTagQuotationLink *link = p.k1->linksToQuotations().first();
                                     p.context()->deleteObject(link);
                                     return Sets { {}, {}, { link } };
                                 },
                                 QuotationsOfTags | TagsOfQuotations },
                      FlagCase { "LinkingTwoCodes",
                                 [](CacheProject &p) {
                                     return Sets { { p.codeLink(p.k3, p.k1) }, {}, {} };
                                 },
                                 LinkedTags },
                      FlagCase { "RenamingACode",
                                 [](CacheProject &p) {
                                     p.k1->setName(u"renamed"_s);
                                     return Sets { {}, { p.k1 }, {} };
                                 },
                                 SmartTags },
                      FlagCase { "ACodeBecomingSmart",
                                 [](CacheProject &p) {
                                     p.k3->setQueryTerm(
                                         VKTQueryTerm::insertInManagedObjectContext(p.context()));
                                     return Sets { {}, { p.k3 }, {} };
                                 },
                                 SmartTags | QuotationsOfTags | TagsOfQuotations | LinkedTags },
                      FlagCase { "ACodeStoppingBeingSmart",
                                 [](CacheProject &p) {
                                     p.smart->setQueryTerm(nullptr);
                                     return Sets { {}, { p.smart }, {} };
                                 },
                                 SmartTags | QuotationsOfTags | TagsOfQuotations | LinkedTags },
                      FlagCase { "ACodeMadeSmartAndBackBeforeASave",
                                 [](CacheProject &p) {
                                     // Back to its saved state: its changed values are empty.
                                     p.k3->setQueryTerm(
                                         VKTQueryTerm::insertInManagedObjectContext(p.context()));
                                     p.queryContext()->invalidateCachesForChanges({}, { p.k3 }, {});
                                     p.calculateAll();
                                     p.k3->setQueryTerm(nullptr);
                                     return Sets { {}, { p.k3 }, {} };
                                 },
                                 SmartTags | QuotationsOfTags | TagsOfQuotations | LinkedTags },
                      FlagCase { "AddingToAGroup",
                                 [](CacheProject &p) {
                                     p.codeGroup->includedTagsSet().add(p.k3);
                                     return Sets { {}, { p.codeGroup, p.k3 }, {} };
                                 },
                                 SmartTags | SmartGroups | GroupMembers | MemberGroups },
                      FlagCase { "AnUnrelatedMemo",
                                 [](CacheProject &p) {
                                     p.memo->setName(u"renamed"_s);
                                     return Sets { {}, { p.memo }, {} };
                                 },
                                 0 },
                      FlagCase { "ANewQuotation",
                                 [](CacheProject &p) {
                                     return Sets { { p.quotation() }, {}, {} };
                                 },
                                 0 }),
    [](const ::testing::TestParamInfo<FlagCase> &info) { return info.param.name; });

TEST(DerivedCaches, AQuotationOrLayerChangeDropsTheCooccurrenceMap)
{
    CacheProject p;
    Platform::Error error;
    ASSERT_TRUE(p.context()->save(&error)) << error.debugDescription().toStdString();
    auto caches = p.queryContext();
    auto readMap = [&] {
        return VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(p.context());
    };
    const auto first = readMap();
    caches->invalidateCachesForChanges({}, { p.memo }, {});
    EXPECT_EQ(readMap(), first);
    caches->invalidateCachesForChanges({}, { p.q1 }, {});
    const auto second = readMap();
    EXPECT_NE(second, first);
    caches->invalidateCachesForChanges({ p.layer }, {}, {});
    EXPECT_NE(readMap(), second);
}

} // namespace
