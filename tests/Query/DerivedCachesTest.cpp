// The derived relationship caches of a query context: their content over one small project
// (smart codes and groups, codings of ordinary and smart codes, code links in both directions
// and to itself, links whose smart end is the source or the target, an empty group), the flags
// a change clears, kind by kind (a table: codings, code links, groups, codes, a code becoming
// smart, unrelated changes), the caches that follow the changes without a fetch (and equal a
// fetch afterwards: codings, code links, groups and their members, the quotations of documents;
// also when the fetch read the links' rows out of key order, and one change of objects of many
// classes),
// and the co-occurrence map that a quotation or layer change drops. The caches a pass reads,
// computed beside the reads that follow them or each after its read, equal those computed one after
// the other, also where a change is notified meanwhile; a cancelled pass leaves those it did not
// reach due. The caches are computed in the
// object context itself, as a synchronous pass does; change handling is stood in for by calling its
// cache invalidation with the changed objects, or reached through the context's change
// notification.

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryContext_p.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Where the caches are computed from their rows while it is held (BySize again afterwards).
class BesideWork
{
public:
    explicit BesideWork(VKTQueryBesideWork mode) { VKTQuerySetBesideWork(mode); }
    ~BesideWork() { VKTQuerySetBesideWork(VKTQueryBesideWork::BySize); }
    BesideWork(const BesideWork &) = delete;
    BesideWork &operator=(const BesideWork &) = delete;
};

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
    void calculateAll() const { calculateAll(*queryContext()); }
    void calculateAll(VKTComputationQueryContext &caches) const
    {
        caches.calculateSmartTagsInContext(context());
        caches.calculateTagQuotationLinksInContext(context());
        caches.calculateTagTagLinksInContext(context());
        caches.calculateSmartGroupsInContext(context());
        caches.calculateGroupMembershipsInContext(context());
        caches.calculateQuotationsOfDocumentsInContext(context());
    }

    // The two coding maps are current and equal those a fresh query context fetches.
    void expectCodingMapsEqualAFetch(VKTComputationQueryContext &caches) const
    {
        ASSERT_TRUE(caches.quotationIDsLinkedToTagIDsValid());
        const auto fresh = VKTComputationQueryContext::make(context()->shared_from_this());
        fresh->calculateSmartTagsInContext(context());
        fresh->calculateTagQuotationLinksInContext(context());
        EXPECT_EQ(*caches.quotationIDsLinkedToTagIDs(), *fresh->quotationIDsLinkedToTagIDs());
        EXPECT_EQ(*caches.tagIDsLinkedToQuotationIDs(), *fresh->tagIDsLinkedToQuotationIDs());
    }
    // The maps that follow code links, group memberships and the quotations of documents are
    // current and equal those a fresh query context fetches.
    void expectFollowedMapsEqualAFetch(VKTComputationQueryContext &caches) const
    {
        ASSERT_TRUE(caches.tagIDsLinkedToTagIDsValid());
        ASSERT_TRUE(caches.memberIDsInGroupIDsValid());
        ASSERT_TRUE(caches.groupIDsWithMemberIDsValid());
        ASSERT_TRUE(caches.quotationIDsInDocumentIDsValid());
        const auto fresh = VKTComputationQueryContext::make(context()->shared_from_this());
        calculateAll(*fresh);
        EXPECT_EQ(*caches.tagIDsLinkedToTagIDs(), *fresh->tagIDsLinkedToTagIDs());
        EXPECT_EQ(*caches.memberIDsInGroupIDs(), *fresh->memberIDsInGroupIDs());
        EXPECT_EQ(*caches.groupIDsWithMemberIDs(), *fresh->groupIDsWithMemberIDs());
        EXPECT_EQ(*caches.quotationIDsInDocumentIDs(), *fresh->quotationIDsInDocumentIDs());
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

// The smart codes and both code-quotation maps follow the notified changes at once, without a
// fetch; a change they cannot take (a code becoming smart) clears their flags and the next
// calculation fetches. While every flag is set nothing is fetched: a coding that no change
// handling saw shows up only with that fetch.
TEST(DerivedCaches, FollowNotifiedCodingsAndFetchOnlyWhatTheyCannotTake)
{
    CacheProject p;
    p.calculateAll();
    auto caches = p.queryContext();
    using P = CacheProject;

    VKTTagQuotationLink *link = p.coding(p.k3, p.q1);
    caches->invalidateCachesForChanges({ link }, { p.k3, p.q1 }, {});
    EXPECT_TRUE(caches->quotationIDsLinkedToTagIDsValid());
    EXPECT_TRUE(caches->tagIDsLinkedToQuotationIDsValid());
    EXPECT_TRUE(caches->smartTagIDsValid());
    EXPECT_EQ(caches->quotationIDsLinkedToTagIDs()->value(p.k3->objectID()), P::ids({ p.q1 }));
    EXPECT_EQ(caches->tagIDsLinkedToQuotationIDs()->value(p.q1->objectID()),
              P::ids({ p.k1, p.k3 }));

    p.coding(p.k3, p.q3); // never handed to the caches
    p.calculateAll();
    EXPECT_EQ(caches->quotationIDsLinkedToTagIDs()->value(p.k3->objectID()), P::ids({ p.q1 }));

    // K2 becomes smart: its codings leave the maps, which only a fetch can say.
    p.k2->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(p.context()));
    caches->invalidateCachesForChanges({}, { p.k2 }, {});
    EXPECT_FALSE(caches->quotationIDsLinkedToTagIDsValid());
    EXPECT_TRUE(caches->smartTagIDs().contains(p.k2->objectID()));
    p.calculateAll();
    EXPECT_TRUE(caches->quotationIDsLinkedToTagIDsValid());
    EXPECT_FALSE(caches->quotationIDsLinkedToTagIDs()->contains(p.k2->objectID()));
    EXPECT_EQ(caches->tagIDsLinkedToQuotationIDs()->value(p.q2->objectID()), P::ids({ p.k1 }));
    EXPECT_EQ(caches->quotationIDsLinkedToTagIDs()->value(p.k3->objectID()),
              P::ids({ p.q1, p.q3 }));

    // A change that meets a clear flag leaves it clear, so that a fetch that may have begun
    // before it is not taken as current.
    p.k1->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(p.context()));
    caches->invalidateCachesForChanges({}, { p.k1 }, {});
    VKTTagQuotationLink *another = p.coding(p.k3, p.q2);
    caches->invalidateCachesForChanges({ another }, { p.k3, p.q2 }, {});
    EXPECT_FALSE(caches->quotationIDsLinkedToTagIDsValid());
    p.calculateAll();
    EXPECT_EQ(caches->quotationIDsLinkedToTagIDs()->value(p.k3->objectID()),
              P::ids({ p.q1, p.q2, p.q3 }));
}

// The codings grouped into their maps beside the reads that follow (as a pass does): the maps
// are stored when the grouping is finished, or when its finisher goes uncalled (a cancelled
// pass); a coding notified while the grouping runs is in the maps after the next calculation,
// whichever of the two came first.
TEST(DerivedCaches, CodingsGroupedBesideLaterReadsEqualAFetch)
{
    const BesideWork beside(VKTQueryBesideWork::Always);
    CacheProject p;
    auto caches = p.queryContext();
    const auto expectEqualToAFetch = [&](const char *step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(caches->tagIDsLinkedToQuotationIDsValid());
        p.expectCodingMapsEqualAFetch(*caches);
    };
    caches->calculateSmartTagsInContext(p.context());
    {
        std::function<void()> finish;
        caches->calculateTagQuotationLinksInContext(p.context(), &finish);
        ASSERT_TRUE(finish);
    }
    expectEqualToAFetch("finisher let go uncalled");

    p.k2->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(p.context()));
    caches->invalidateCachesForChanges({}, { p.k2 }, {});
    caches->calculateSmartTagsInContext(p.context());
    std::function<void()> finish;
    caches->calculateTagQuotationLinksInContext(p.context(), &finish);
    ASSERT_TRUE(finish);
    VKTTagQuotationLink *link = p.coding(p.k3, p.q3);
    caches->invalidateCachesForChanges({ link }, { p.k3, p.q3 }, {});
    finish();
    caches->calculateTagQuotationLinksInContext(p.context());
    expectEqualToAFetch("a coding notified while the codings are grouped");
    EXPECT_EQ(caches->quotationIDsLinkedToTagIDs()->value(p.k3->objectID()),
              CacheProject::ids({ p.q3 }));
    EXPECT_FALSE(caches->quotationIDsLinkedToTagIDs()->contains(p.k2->objectID()));

    // Nothing to group: the caches are current and no finisher is made.
    std::function<void()> none;
    caches->calculateTagQuotationLinksInContext(p.context(), &none);
    EXPECT_FALSE(none);
}

// The caches a pass reads, computed beside the reads that follow them or each after its read,
// equal those of a fresh query context computing them one after the other on this thread: over
// the small project with unsaved changes and over one of more rows than a thread is started for
// (codings of ordinary and smart codes, repeated pairs, quotations in two documents and without
// a layer). The quotations' IDs are those of every quotation.
struct PassCachesCase
{
    const char *name;
    VKTQueryBesideWork mode;
    int extraQuotations;
};

class PassCaches : public ::testing::TestWithParam<PassCachesCase>
{
};

TEST_P(PassCaches, EqualThoseComputedOneAfterTheOther)
{
    const PassCachesCase &c = GetParam();
    CacheProject p;
    ASSERT_TRUE(p.context()->save());
    auto *otherDoc = VKTDocument::insertInManagedObjectContext(p.context());
    otherDoc->setNumberValue(2);
    auto *otherLayer = VKTLayer::insertInManagedObjectContext(p.context());
    otherLayer->setDocument(otherDoc);
    // A save refuses codings of a smart code: those are among the unsaved changes.
    const QList<VKTTag *> codes { p.k1, p.k2, p.k3, p.smart };
    const QList<VKTTag *> ordinary { p.k1, p.k2, p.k3 };
    for (int i = 0; i < c.extraQuotations; ++i) {
        VKTQuotation *q = p.quotation();
        if (i % 3 == 1)
            q->setLayer(otherLayer);
        p.coding(ordinary[i % ordinary.size()], q);
        if (i % 5 == 0)
            p.coding(ordinary[(i + 1) % ordinary.size()], q);
        if (i % 11 == 0)
            p.coding(ordinary[i % ordinary.size()], q); // the same pair twice
        if (i % 7 == 0)
            p.codeLink(codes[i % codes.size()], codes[(i / 7) % codes.size()]);
    }
    ASSERT_TRUE(p.context()->save());
    // Unsaved changes beside the stored rows.
    p.coding(p.k3, p.q1);
    p.coding(p.smart, p.q1);
    p.q2->setLayer(nullptr);
    p.codeLink(p.k2, p.k3);
    p.context()->deleteObject(p.q3);
    p.codeGroup->includedTagsSet().add(p.k3);

    const auto caches = VKTComputationQueryContext::make(p.context()->shared_from_this());
    std::vector<Platform::ObjectID> quotationIDs;
    {
        const BesideWork beside(c.mode);
        caches->calculateCachesInContext(p.context(), true, {}, &quotationIDs);
    }
    ASSERT_TRUE(caches->smartTagIDsValid());
    ASSERT_TRUE(caches->smartGroupIDsValid());
    p.expectCodingMapsEqualAFetch(*caches);
    p.expectFollowedMapsEqualAFetch(*caches);
    const auto fresh = VKTComputationQueryContext::make(p.context()->shared_from_this());
    p.calculateAll(*fresh);
    EXPECT_EQ(caches->smartTagIDs(), fresh->smartTagIDs());
    EXPECT_EQ(caches->smartGroupIDs(), fresh->smartGroupIDs());
    const auto all
        = p.context()->fetchObjectIDs(Platform::FetchRequest(VKTQuotation::entityName()));
    ASSERT_TRUE(all);
    EXPECT_EQ(VKTResultIDs::fromVector({ quotationIDs.begin(), quotationIDs.end() }),
              VKTResultIDs::fromList(*all));
    EXPECT_EQ(qsizetype(quotationIDs.size()), all->size());
}

INSTANTIATE_TEST_SUITE_P(
    DerivedCaches, PassCaches,
    ::testing::Values(PassCachesCase { "SmallBeside", VKTQueryBesideWork::Always, 0 },
                      PassCachesCase { "SmallOnThisThread", VKTQueryBesideWork::Never, 0 },
                      PassCachesCase { "SmallBySize", VKTQueryBesideWork::BySize, 0 },
                      PassCachesCase { "LargeBeside", VKTQueryBesideWork::Always, 9000 },
                      PassCachesCase { "LargeOnThisThread", VKTQueryBesideWork::Never, 9000 },
                      PassCachesCase { "LargeBySize", VKTQueryBesideWork::BySize, 9000 }),
    [](const ::testing::TestParamInfo<PassCachesCase> &info) { return info.param.name; });

// A pass cancelled between two caches stores those it computed, beside the reads or not, and
// leaves the others due; the quotations of documents are left alone where they are not due.
TEST(DerivedCaches, ACancelledPassLeavesTheCachesItDidNotReachDue)
{
    struct Reached
    {
        bool smartCodes, codings, documents, codeLinks, smartGroups, memberships;
    };
    const auto reachedOf = [](VKTComputationQueryContext &caches) {
        return Reached { caches.smartTagIDsValid(),
                         caches.quotationIDsLinkedToTagIDsValid()
                             && caches.tagIDsLinkedToQuotationIDsValid(),
                         caches.quotationIDsInDocumentIDsValid(),
                         caches.tagIDsLinkedToTagIDsValid(),
                         caches.smartGroupIDsValid(),
                         caches.memberIDsInGroupIDsValid() && caches.groupIDsWithMemberIDsValid() };
    };
    // The caches computed when the pass is cancelled at its n-th question, in the pass's order.
    const std::vector<Reached> expected {
        { false, false, false, false, false, false }, { true, false, false, false, false, false },
        { true, true, false, false, false, false },   { true, true, true, false, false, false },
        { true, true, true, true, false, false },     { true, true, true, true, true, false },
        { true, true, true, true, true, true },
    };
    CacheProject p;
    for (const VKTQueryBesideWork mode : { VKTQueryBesideWork::Always, VKTQueryBesideWork::Never })
        for (bool documents : { true, false })
            for (std::size_t asked = 0; asked < expected.size(); ++asked) {
                SCOPED_TRACE(testing::Message()
                             << "beside " << (mode == VKTQueryBesideWork::Always)
                             << ", documents due " << documents << ", cancelled at " << asked);
                const BesideWork beside(mode);
                const auto caches
                    = VKTComputationQueryContext::make(p.context()->shared_from_this());
                std::size_t questions = 0;
                caches->calculateCachesInContext(p.context(), documents,
                                                 [&] { return questions++ >= asked; });
                Reached want = expected[std::min(asked, expected.size() - 1)];
                if (!documents) {
                    // One question fewer: each cache after the codings is reached one earlier.
                    const std::size_t shifted = asked >= 3 ? asked + 1 : asked;
                    want = expected[std::min(shifted, expected.size() - 1)];
                    want.documents = false;
                }
                const Reached got = reachedOf(*caches);
                EXPECT_EQ(got.smartCodes, want.smartCodes);
                EXPECT_EQ(got.codings, want.codings);
                EXPECT_EQ(got.documents, want.documents);
                EXPECT_EQ(got.codeLinks, want.codeLinks);
                EXPECT_EQ(got.smartGroups, want.smartGroups);
                EXPECT_EQ(got.memberships, want.memberships);
                if (got.codings)
                    p.expectCodingMapsEqualAFetch(*caches);
                // Those it left due are computed by the next pass.
                caches->calculateCachesInContext(p.context(), true);
                p.expectCodingMapsEqualAFetch(*caches);
                p.expectFollowedMapsEqualAFetch(*caches);
            }
}

// Changes notified while the code links and the quotations of documents are computed beside the
// reads: a code link leaves the code links' cache due (its rows were read before it), which the
// next calculation fetches again; a quotation moved to another document and a layer moved are
// taken into the quotations of documents, which are valid once stored; whichever of the change
// and the storing comes first.
TEST(DerivedCaches, ChangesWhileComputedBesideTheReadsEqualAFetch)
{
    const BesideWork beside(VKTQueryBesideWork::Always);
    CacheProject p;
    auto *otherDoc = VKTDocument::insertInManagedObjectContext(p.context());
    otherDoc->setNumberValue(2);
    auto *otherLayer = VKTLayer::insertInManagedObjectContext(p.context());
    otherLayer->setDocument(otherDoc);
    auto *thirdLayer = VKTLayer::insertInManagedObjectContext(p.context());
    thirdLayer->setDocument(p.doc);
    VKTQuotation *onThird = p.quotation();
    onThird->setLayer(thirdLayer);
    ASSERT_TRUE(p.context()->save());
    auto caches = p.queryContext();
    caches->calculateSmartTagsInContext(p.context());

    std::function<void()> finishLinks;
    caches->calculateTagTagLinksInContext(p.context(), &finishLinks);
    ASSERT_TRUE(finishLinks);
    std::function<void()> finishDocuments;
    caches->calculateQuotationsOfDocumentsInContext(p.context(), nullptr, &finishDocuments);
    ASSERT_TRUE(finishDocuments);
    p.codeLink(p.k3, p.k1);
    p.q2->setLayer(otherLayer);
    thirdLayer->setDocument(otherDoc);
    p.context()->processPendingChanges();
    finishLinks();
    finishDocuments();
    EXPECT_TRUE(caches->quotationIDsInDocumentIDsValid());
    EXPECT_EQ(caches->quotationIDsInDocumentIDs()->value(otherDoc->objectID()),
              CacheProject::ids({ p.q2, onThird }));
    caches->calculateTagTagLinksInContext(p.context());
    caches->calculateSmartGroupsInContext(p.context());
    caches->calculateGroupMembershipsInContext(p.context());
    p.expectFollowedMapsEqualAFetch(*caches);
    EXPECT_TRUE(caches->tagIDsLinkedToTagIDs()->value(p.k3->objectID()).contains(p.k1->objectID()));

    // A finisher let go uncalled still stores what it computes.
    p.codeLink(p.k2, p.k3);
    p.context()->deleteObject(p.q1);
    caches->invalidateAllCaches();
    caches->calculateSmartTagsInContext(p.context());
    {
        std::function<void()> links;
        caches->calculateTagTagLinksInContext(p.context(), &links);
        std::function<void()> documents;
        caches->calculateQuotationsOfDocumentsInContext(p.context(), nullptr, &documents);
        ASSERT_TRUE(links && documents);
    }
    caches->calculateSmartGroupsInContext(p.context());
    caches->calculateGroupMembershipsInContext(p.context());
    p.expectFollowedMapsEqualAFetch(*caches);
}

// The caches of a project with no links, quotations or groups, and of one with a single coding,
// computed beside the reads or each after its read: every cache is valid and equals a fetch.
TEST(DerivedCaches, PassCachesOfAnEmptyProjectAndOfOneCoding)
{
    for (const VKTQueryBesideWork mode : { VKTQueryBesideWork::Always, VKTQueryBesideWork::Never })
        for (const bool oneCoding : { false, true }) {
            SCOPED_TRACE(testing::Message() << "beside " << (mode == VKTQueryBesideWork::Always)
                                            << ", one coding " << oneCoding);
            ModelKitTest::ModelStores stores;
            VKTManagedObjectContext *context = stores.project();
            VKTTag *code = nullptr;
            VKTQuotation *quotation = nullptr;
            if (oneCoding) {
                auto *doc = VKTDocument::insertInManagedObjectContext(context);
                doc->setNumberValue(1);
                auto *layer = VKTLayer::insertInManagedObjectContext(context);
                layer->setDocument(doc);
                quotation = VKTQuotation::insertInManagedObjectContext(context);
                quotation->setLayer(layer);
                code = VKTTag::insertInManagedObjectContext(context);
                auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context);
                link->setSource(code);
                link->setTarget(quotation);
            }
            const auto caches = VKTComputationQueryContext::make(context->shared_from_this());
            std::vector<Platform::ObjectID> quotationIDs;
            {
                const BesideWork beside(mode);
                caches->calculateCachesInContext(context, true, {}, &quotationIDs);
            }
            EXPECT_TRUE(caches->smartTagIDsValid());
            EXPECT_TRUE(caches->quotationIDsLinkedToTagIDsValid());
            EXPECT_TRUE(caches->tagIDsLinkedToQuotationIDsValid());
            EXPECT_TRUE(caches->tagIDsLinkedToTagIDsValid());
            EXPECT_TRUE(caches->smartGroupIDsValid());
            EXPECT_TRUE(caches->memberIDsInGroupIDsValid());
            EXPECT_TRUE(caches->quotationIDsInDocumentIDsValid());
            EXPECT_TRUE(caches->tagIDsLinkedToTagIDs()->isEmpty());
            EXPECT_TRUE(caches->memberIDsInGroupIDs()->isEmpty());
            if (!oneCoding) {
                EXPECT_TRUE(caches->quotationIDsLinkedToTagIDs()->isEmpty());
                EXPECT_TRUE(caches->tagIDsLinkedToQuotationIDs()->isEmpty());
                EXPECT_TRUE(caches->quotationIDsInDocumentIDs()->isEmpty());
                EXPECT_TRUE(quotationIDs.empty());
                continue;
            }
            EXPECT_EQ(caches->quotationIDsLinkedToTagIDs()->size(), 1);
            EXPECT_EQ(caches->quotationIDsLinkedToTagIDs()->value(code->objectID()),
                      CacheProject::ids({ quotation }));
            EXPECT_EQ(caches->tagIDsLinkedToQuotationIDs()->value(quotation->objectID()),
                      CacheProject::ids({ code }));
            EXPECT_EQ(caches->quotationIDsInDocumentIDs()->size(), 1);
            EXPECT_EQ(quotationIDs, std::vector<Platform::ObjectID> { quotation->objectID() });
        }
}

// A code made smart while the codings and the code links are computed beside the reads leaves
// both due, whichever of the change and the storing comes first; computed again, they leave the
// code's links out.
TEST(DerivedCaches, ACodeMadeSmartWhileItsLinksAreComputedBesideLeavesThemDue)
{
    const BesideWork beside(VKTQueryBesideWork::Always);
    CacheProject p;
    ASSERT_TRUE(p.context()->save());
    auto caches = p.queryContext();
    caches->calculateSmartTagsInContext(p.context());
    std::function<void()> finishCodings;
    caches->calculateTagQuotationLinksInContext(p.context(), &finishCodings);
    std::function<void()> finishLinks;
    caches->calculateTagTagLinksInContext(p.context(), &finishLinks);
    ASSERT_TRUE(finishCodings && finishLinks);
    p.k1->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(p.context()));
    p.context()->processPendingChanges();
    finishCodings();
    finishLinks();
    EXPECT_FALSE(caches->quotationIDsLinkedToTagIDsValid());
    EXPECT_FALSE(caches->tagIDsLinkedToQuotationIDsValid());
    EXPECT_FALSE(caches->tagIDsLinkedToTagIDsValid());
    caches->calculateCachesInContext(p.context(), true);
    p.expectCodingMapsEqualAFetch(*caches);
    p.expectFollowedMapsEqualAFetch(*caches);
    EXPECT_FALSE(caches->quotationIDsLinkedToTagIDs()->contains(p.k1->objectID()));
    EXPECT_EQ(caches->tagIDsLinkedToQuotationIDs()->value(p.q2->objectID()),
              CacheProject::ids({ p.k2 }));
}

// A pass whose cancellation question throws after the codings and the quotations of documents
// went beside the reads: the exception reaches the caller only once both are stored, and the
// caches after them stay due.
TEST(DerivedCaches, AnExceptionBetweenTheReadsWaitsForTheComputingBeside)
{
    struct Thrown
    {
    };
    const BesideWork beside(VKTQueryBesideWork::Always);
    CacheProject p;
    const auto caches = VKTComputationQueryContext::make(p.context()->shared_from_this());
    int questions = 0;
    EXPECT_THROW(caches->calculateCachesInContext(p.context(), true,
                                                  [&] {
                                                      if (++questions > 3)
                                                          throw Thrown {};
                                                      return false;
                                                  }),
                 Thrown);
    EXPECT_TRUE(caches->quotationIDsLinkedToTagIDsValid());
    EXPECT_TRUE(caches->tagIDsLinkedToQuotationIDsValid());
    EXPECT_TRUE(caches->quotationIDsInDocumentIDsValid());
    EXPECT_FALSE(caches->tagIDsLinkedToTagIDsValid());
    EXPECT_FALSE(caches->memberIDsInGroupIDsValid());
    p.expectCodingMapsEqualAFetch(*caches);
    caches->calculateCachesInContext(p.context(), true);
    p.expectFollowedMapsEqualAFetch(*caches);
}

// Codings made, moved and deleted, notified one change at a time, leave the maps
// equal to those a fetch makes: two codings of one pair count twice (whether the fetch or a
// change brought them), a coding moved to another code or quotation leaves its old pair, a coding
// of a smart code stays out, a deleted quotation takes its codings with it.
TEST(DerivedCaches, FollowedCodingsEqualAFetch)
{
    CacheProject p;
    VKTTagQuotationLink *fetchedTwice = p.coding(p.k2, p.q2); // K2 codes Q2 already
    ASSERT_TRUE(p.context()->save());
    p.calculateAll();
    auto caches = p.queryContext();
    // The context's change notification reaches the caches through the query context's own
    // change handling (no term is registered: the caches follow all the same). Nothing is saved:
    // a smart code's codings, which a save refuses, are among the changes.
    const auto handle = [&] { p.context()->processPendingChanges(); };
    const auto expectEqualToAFetch = [&](const char *step) {
        SCOPED_TRACE(step);
        p.expectCodingMapsEqualAFetch(*caches);
        const auto fresh = VKTComputationQueryContext::make(p.context()->shared_from_this());
        fresh->calculateSmartTagsInContext(p.context());
        EXPECT_EQ(caches->smartTagIDs(), fresh->smartTagIDs());
    };

    p.context()->deleteObject(fetchedTwice);
    handle();
    expectEqualToAFetch("one of two fetched codings of a pair deleted");
    EXPECT_TRUE(
        caches->quotationIDsLinkedToTagIDs()->value(p.k2->objectID()).contains(p.q2->objectID()));
    // The same deletion met again (as through a fetch that saw it pending) takes nothing more
    // out: the fetched coding is gone from the kept ends, not only from what changed since.
    caches->invalidateCachesForChanges({}, {}, { fetchedTwice });
    expectEqualToAFetch("a fetched coding's deletion met twice");

    VKTTagQuotationLink *twice = p.coding(p.k1, p.q1); // K1 codes Q1 already
    handle();
    expectEqualToAFetch("a second coding of a pair");
    p.context()->deleteObject(twice);
    handle();
    expectEqualToAFetch("one of two codings of a pair deleted");
    EXPECT_TRUE(
        caches->quotationIDsLinkedToTagIDs()->value(p.k1->objectID()).contains(p.q1->objectID()));

    VKTTagQuotationLink *moving = p.k2->linksToQuotations().first();
    moving->setSource(p.k3);
    handle();
    expectEqualToAFetch("a coding moved to another code");
    moving->setTarget(p.q3);
    handle();
    expectEqualToAFetch("a coding moved to another quotation");
    moving->setSource(p.smart);
    handle();
    expectEqualToAFetch("a coding moved to the smart code");
    moving->setSource(p.k2);
    moving->setTarget(p.q1);
    handle();
    expectEqualToAFetch("both ends moved");

    VKTTagQuotationLink *madeAndGone = p.coding(p.k3, p.q2);
    p.context()->deleteObject(madeAndGone);
    p.coding(p.k3, p.q3);
    handle();
    expectEqualToAFetch("a coding made and deleted in one change");

    p.context()->deleteObject(p.q1);
    handle();
    expectEqualToAFetch("a coded quotation deleted");
    p.context()->deleteObject(p.k3);
    handle();
    expectEqualToAFetch("a code deleted");

    auto *newSmart = VKTTag::insertInManagedObjectContext(p.context());
    newSmart->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(p.context()));
    p.coding(newSmart, p.q2);
    handle();
    expectEqualToAFetch("a new smart code with a coding");
}

// The link ends kept from a fetch are found again when the rows did not come in key order: the
// store gives its rows by key, but a link changed and not saved comes after them with its current
// values. The first coding and code link (the least keys) are moved before the fetch; deleting
// them afterwards must take their pairs out, and undoing the deletion (the same IDs back after
// they were taken out) must put them in again.
TEST(DerivedCaches, FollowedLinksEqualAFetchWhenTheFetchedRowsAreOutOfKeyOrder)
{
    CacheProject p;
    Platform::UndoManager undo;
    undo.setGroupsByEvent(false);
    ASSERT_TRUE(p.context()->save());
    const auto leastKey = [](const auto &links) {
        return *std::min_element(links.cbegin(), links.cend(), [](const auto *a, const auto *b) {
            return a->objectID().key() < b->objectID().key();
        });
    };
    VKTTagQuotationLink *coding = leastKey(p.k1->linksToQuotations() + p.k2->linksToQuotations());
    VKTTagTagLink *codeLink = leastKey(p.k1->linksToTags() + p.k2->linksToTags()
                                       + p.k3->linksToTags() + p.smart->linksToTags());
    coding->setTarget(p.q3);
    codeLink->setTarget(p.k3);
    p.calculateAll();
    auto caches = p.queryContext();
    p.context()->setUndoManager(&undo);
    const auto handle = [&] { p.context()->processPendingChanges(); };
    const auto expectEqualToAFetch = [&](const char *step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(caches->quotationIDsLinkedToTagIDsValid());
        ASSERT_TRUE(caches->tagIDsLinkedToTagIDsValid());
        const auto fresh = VKTComputationQueryContext::make(p.context()->shared_from_this());
        p.calculateAll(*fresh);
        EXPECT_EQ(*caches->quotationIDsLinkedToTagIDs(), *fresh->quotationIDsLinkedToTagIDs());
        EXPECT_EQ(*caches->tagIDsLinkedToQuotationIDs(), *fresh->tagIDsLinkedToQuotationIDs());
        EXPECT_EQ(*caches->tagIDsLinkedToTagIDs(), *fresh->tagIDsLinkedToTagIDs());
    };

    undo.beginUndoGrouping();
    p.context()->deleteObject(coding);
    p.context()->deleteObject(codeLink);
    handle();
    undo.endUndoGrouping();
    expectEqualToAFetch("the moved coding and code link deleted");
    EXPECT_FALSE(caches->tagIDsLinkedToQuotationIDs()->contains(p.q3->objectID()));

    undo.undo();
    handle();
    expectEqualToAFetch("the deletion undone");
    EXPECT_TRUE(caches->tagIDsLinkedToQuotationIDs()->contains(p.q3->objectID()));

    undo.redo();
    handle();
    expectEqualToAFetch("the deletion redone");
    p.context()->setUndoManager(nullptr);
}

// Code links, group memberships and the quotations of documents, changed one notification at a
// time, leave the caches equal to those a fetch makes: code links in both directions between two
// codes, deleted one by one, re-pointed, moved to the smart code and back; members added,
// removed, deleted, a group becoming smart and ordinary again, groups made and deleted;
// quotations made, moved to a layer of another document, a layer moved to another document, a
// layer and a document deleted with their quotations.
TEST(DerivedCaches, FollowedLinksMembershipsAndDocumentsEqualAFetch)
{
    CacheProject p;
    auto *otherDoc = VKTDocument::insertInManagedObjectContext(p.context());
    otherDoc->setNumberValue(2);
    auto *otherLayer = VKTLayer::insertInManagedObjectContext(p.context());
    otherLayer->setDocument(otherDoc);
    ASSERT_TRUE(p.context()->save());
    auto caches = p.queryContext();
    p.calculateAll();
    const auto handle = [&] { p.context()->processPendingChanges(); };
    const auto expectEqualToAFetch = [&](const char *step) {
        SCOPED_TRACE(step);
        p.expectFollowedMapsEqualAFetch(*caches);
        ASSERT_TRUE(caches->smartGroupIDsValid());
        const auto fresh = VKTComputationQueryContext::make(p.context()->shared_from_this());
        fresh->calculateSmartGroupsInContext(p.context());
        EXPECT_EQ(caches->smartGroupIDs(), fresh->smartGroupIDs());
    };
    using P = CacheProject;

    VKTTagTagLink *k1k3 = p.codeLink(p.k1, p.k3);
    handle();
    expectEqualToAFetch("a code link");
    EXPECT_EQ(caches->tagIDsLinkedToTagIDs()->value(p.k3->objectID()), P::ids({ p.k1, p.k3 }));
    VKTTagTagLink *k3k1 = p.codeLink(p.k3, p.k1);
    handle();
    expectEqualToAFetch("the same codes linked the other way");
    p.context()->deleteObject(k1k3);
    handle();
    expectEqualToAFetch("one of two links of the pair deleted");
    EXPECT_TRUE(caches->tagIDsLinkedToTagIDs()->value(p.k1->objectID()).contains(p.k3->objectID()));
    k3k1->setTarget(p.k2);
    handle();
    expectEqualToAFetch("a link re-pointed to another code");
    EXPECT_FALSE(
        caches->tagIDsLinkedToTagIDs()->value(p.k1->objectID()).contains(p.k3->objectID()));
    k3k1->setSource(p.smart);
    handle();
    expectEqualToAFetch("a link moved to the smart code as its source");
    k3k1->setSource(p.k3);
    k3k1->setTarget(p.smart);
    handle();
    expectEqualToAFetch("both ends moved, the smart code as its target");
    for (VKTTagTagLink *link : p.k3->linksToTags())
        if (link->target() == p.k3)
            p.context()->deleteObject(link);
    handle();
    expectEqualToAFetch("a code's link to itself deleted");

    p.codeGroup->includedTagsSet().add(p.k3);
    p.codeGroup->includedTagsSet().remove(p.k1);
    handle();
    expectEqualToAFetch("a member added and one removed");
    p.emptyGroup->includedDocumentsSet().add(p.doc);
    p.memoGroup->includedTagsSet().add(p.k3);
    handle();
    expectEqualToAFetch("members of two groups in one change");
    p.codeGroup->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(p.context()));
    handle();
    expectEqualToAFetch("a group becoming smart");
    EXPECT_TRUE(caches->smartGroupIDs().contains(p.codeGroup->objectID()));
    EXPECT_FALSE(caches->memberIDsInGroupIDs()->contains(p.codeGroup->objectID()));
    p.codeGroup->setQueryTerm(nullptr);
    handle();
    expectEqualToAFetch("the group ordinary again");
    auto *newGroup = VKTEntityGroup::insertInManagedObjectContext(p.context());
    newGroup->setItemEntityTypeValue(VKTEntityTypeTag);
    newGroup->includedTagsSet().add(p.k2);
    handle();
    expectEqualToAFetch("a new group");
    p.context()->deleteObject(p.k3);
    handle();
    expectEqualToAFetch("a member deleted");
    EXPECT_FALSE(caches->groupIDsWithMemberIDs()->contains(p.k3->objectID()));
    p.context()->deleteObject(p.memoGroup);
    handle();
    expectEqualToAFetch("a group deleted");

    VKTQuotation *q4 = p.quotation();
    handle();
    expectEqualToAFetch("a new quotation");
    q4->setLayer(otherLayer);
    handle();
    expectEqualToAFetch("a quotation moved to a layer of another document");
    EXPECT_EQ(caches->quotationIDsInDocumentIDs()->value(otherDoc->objectID()), P::ids({ q4 }));
    p.layer->setDocument(otherDoc);
    handle();
    expectEqualToAFetch("a layer moved to another document");
    EXPECT_FALSE(caches->quotationIDsInDocumentIDs()->contains(p.doc->objectID()));
    p.context()->deleteObject(p.layer);
    handle();
    expectEqualToAFetch("a layer deleted with its quotations");
    auto *thirdLayer = VKTLayer::insertInManagedObjectContext(p.context());
    thirdLayer->setDocument(p.doc);
    auto *q5 = VKTQuotation::insertInManagedObjectContext(p.context());
    q5->setLayer(thirdLayer);
    handle();
    expectEqualToAFetch("a new layer with a quotation");
    p.context()->deleteObject(otherDoc);
    handle();
    expectEqualToAFetch("a document deleted with its layer and quotation");
}

// One change of objects of more classes than the change handling keeps the kind of (memos and
// their links of three kinds beside documents, layers, quotations, codes, codings, code links
// and groups): each cache follows it as it follows the changes one by one, in a change that
// makes them and in one that deletes them.
TEST(DerivedCaches, OneChangeOfManyClassesIsFollowedAsItsParts)
{
    CacheProject p;
    ASSERT_TRUE(p.context()->save());
    auto caches = p.queryContext();
    p.calculateAll();
    const auto expectEqualToAFetch = [&](const char *step) {
        SCOPED_TRACE(step);
        p.expectFollowedMapsEqualAFetch(*caches);
        p.expectCodingMapsEqualAFetch(*caches);
    };

    QList<Platform::ManagedObject *> made;
    auto *memo = VKTMemo::insertInManagedObjectContext(p.context());
    auto *doc = VKTDocument::insertInManagedObjectContext(p.context());
    doc->setNumberValue(2);
    auto *layer = VKTLayer::insertInManagedObjectContext(p.context());
    layer->setDocument(doc);
    auto *q = VKTQuotation::insertInManagedObjectContext(p.context());
    q->setLayer(layer);
    auto *code = VKTTag::insertInManagedObjectContext(p.context());
    auto *toCode = VKTMemoTagLink::insertInManagedObjectContext(p.context());
    toCode->setSource(memo);
    toCode->setTarget(code);
    auto *toQuotation = VKTMemoQuotationLink::insertInManagedObjectContext(p.context());
    toQuotation->setSource(memo);
    toQuotation->setTarget(q);
    auto *toMemo = VKTMemoMemoLink::insertInManagedObjectContext(p.context());
    toMemo->setSource(memo);
    toMemo->setTarget(p.memo);
    auto *group = VKTEntityGroup::insertInManagedObjectContext(p.context());
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    group->includedTagsSet().add(code);
    p.codeGroup->includedTagsSet().add(code);
    made << memo << doc << layer << q << code << toCode << toQuotation << toMemo << group
         << p.coding(code, q) << p.coding(p.k1, q) << p.codeLink(code, p.k1)
         << p.codeLink(p.k2, code);
    p.context()->processPendingChanges();
    expectEqualToAFetch("made in one change");
    EXPECT_EQ(caches->quotationIDsInDocumentIDs()->value(doc->objectID()),
              CacheProject::ids({ q }));

    for (Platform::ManagedObject *object : std::as_const(made))
        p.context()->deleteObject(object);
    p.context()->processPendingChanges();
    expectEqualToAFetch("deleted in one change");
    EXPECT_FALSE(caches->quotationIDsInDocumentIDs()->contains(doc->objectID()));
}

// Which flags a change clears, by the kinds of objects in it.
constexpr unsigned SmartTags = 1;
constexpr unsigned QuotationsOfTags = 2;
constexpr unsigned TagsOfQuotations = 4;
constexpr unsigned LinkedTags = 8;
constexpr unsigned SmartGroups = 16;
constexpr unsigned GroupMembers = 32;
constexpr unsigned MemberGroups = 64;
constexpr unsigned DocumentQuotations = 128;
constexpr unsigned AllFlags = 255;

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
        | (caches.groupIDsWithMemberIDsValid() ? MemberGroups : 0)
        | (caches.quotationIDsInDocumentIDsValid() ? DocumentQuotations : 0);
}

TEST_P(CacheFlags, AChangeClearsTheFlagsOfItsKinds)
{
    CacheProject p;
    auto caches = p.queryContext();
    EXPECT_EQ(validFlags(*caches), 0u);
    ASSERT_TRUE(p.context()->save());
    p.calculateAll();
    ASSERT_EQ(validFlags(*caches), AllFlags);

    const auto sets = GetParam().change(p);
    caches->invalidateCachesForChanges(sets.inserted, sets.updated, sets.deleted);
    EXPECT_EQ(validFlags(*caches), AllFlags & ~GetParam().cleared);
    p.calculateAll();
    EXPECT_EQ(validFlags(*caches), AllFlags);
}

using Sets = ChangeSets;
INSTANTIATE_TEST_SUITE_P(
    Cases, CacheFlags,
    // Codings, code links, groups, quotations and plain code changes are taken into the caches
    // as they come; a code that becomes or stops being smart moves its links.
    ::testing::Values(
        FlagCase { "CodingAQuotation",
                   [](CacheProject &p) {
                       return Sets { { p.coding(p.k3, p.q3) }, { p.k3, p.q3 }, {} };
                   },
                   0 },
        FlagCase { "DeletingACoding",
                   [](CacheProject &p) {
                       VKTTagQuotationLink *link = p.k1->linksToQuotations().first();
                       p.context()->deleteObject(link);
                       return Sets { {}, { p.k1 }, { link } };
                   },
                   0 },
        FlagCase { "LinkingTwoCodes",
                   [](CacheProject &p) {
                       return Sets { { p.codeLink(p.k3, p.k1) }, {}, {} };
                   },
                   0 },
        FlagCase { "MovingACodeLink",
                   [](CacheProject &p) {
                       VKTTagTagLink *link = p.k1->linksToTags().first();
                       link->setTarget(p.k3);
                       return Sets { {}, { link, p.k2, p.k3 }, {} };
                   },
                   0 },
        FlagCase { "RenamingACode",
                   [](CacheProject &p) {
                       p.k1->setName(u"renamed"_s);
                       return Sets { {}, { p.k1 }, {} };
                   },
                   0 },
        FlagCase { "ACodeBecomingSmart",
                   [](CacheProject &p) {
                       p.k3->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(p.context()));
                       return Sets { {}, { p.k3 }, {} };
                   },
                   QuotationsOfTags | TagsOfQuotations | LinkedTags },
        FlagCase { "ACodeStoppingBeingSmart",
                   [](CacheProject &p) {
                       p.smart->setQueryTerm(nullptr);
                       return Sets { {}, { p.smart }, {} };
                   },
                   QuotationsOfTags | TagsOfQuotations | LinkedTags },
        FlagCase { "ACodeMadeSmartAndBackBeforeASave",
                   [](CacheProject &p) {
                       // Back to its saved state: its changed values are empty.
                       p.k3->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(p.context()));
                       p.queryContext()->invalidateCachesForChanges({}, { p.k3 }, {});
                       p.calculateAll();
                       p.k3->setQueryTerm(nullptr);
                       return Sets { {}, { p.k3 }, {} };
                   },
                   QuotationsOfTags | TagsOfQuotations | LinkedTags },
        FlagCase { "AddingToAGroup",
                   [](CacheProject &p) {
                       p.codeGroup->includedTagsSet().add(p.k3);
                       return Sets { {}, { p.codeGroup, p.k3 }, {} };
                   },
                   0 },
        FlagCase { "AGroupBecomingSmart",
                   [](CacheProject &p) {
                       p.memoGroup->setQueryTerm(
                           VKTQueryTerm::insertInManagedObjectContext(p.context()));
                       return Sets { {}, { p.memoGroup }, {} };
                   },
                   0 },
        FlagCase { "MovingALayerToAnotherDocument",
                   [](CacheProject &p) {
                       auto *other = VKTDocument::insertInManagedObjectContext(p.context());
                       p.layer->setDocument(other);
                       return Sets { { other }, { p.layer, p.doc }, {} };
                   },
                   0 },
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
    // Objects that are no entities, and entities of other kinds, beside none or one quotation.
    auto *term = VKTQueryTerm::insertInManagedObjectContext(p.context());
    caches->invalidateCachesForChanges({ term }, { p.memo, p.k1, p.codeGroup }, { term });
    EXPECT_EQ(readMap(), first);
    caches->invalidateCachesForChanges({ term }, { p.memo, p.k1, p.q1, p.codeGroup }, {});
    const auto second = readMap();
    EXPECT_NE(second, first);
    caches->invalidateCachesForChanges({ p.layer }, {}, {});
    EXPECT_NE(readMap(), second);
}

} // namespace

// A reset forgets the unsaved changes that the caches followed and reports no object: every
// cache is due, and the next calculation equals a fetch of the saved state.
TEST(DerivedCaches, AResetMakesEveryCacheDue)
{
    CacheProject p;
    ASSERT_TRUE(p.context()->save());
    auto caches = p.queryContext();
    p.calculateAll();
    p.quotation();
    p.coding(p.k3, p.q3);
    p.codeLink(p.k2, p.k3);
    p.codeGroup->includedTagsSet().add(p.k3);
    p.context()->processPendingChanges();
    ASSERT_TRUE(caches->quotationIDsInDocumentIDsValid());

    p.context()->reset();
    EXPECT_FALSE(caches->smartTagIDsValid());
    EXPECT_FALSE(caches->quotationIDsLinkedToTagIDsValid());
    EXPECT_FALSE(caches->tagIDsLinkedToTagIDsValid());
    EXPECT_FALSE(caches->smartGroupIDsValid());
    EXPECT_FALSE(caches->memberIDsInGroupIDsValid());
    EXPECT_FALSE(caches->quotationIDsInDocumentIDsValid());
    p.calculateAll();
    const auto fresh = VKTComputationQueryContext::make(p.context()->shared_from_this());
    p.calculateAll(*fresh);
    EXPECT_EQ(*caches->quotationIDsLinkedToTagIDs(), *fresh->quotationIDsLinkedToTagIDs());
    EXPECT_EQ(*caches->tagIDsLinkedToQuotationIDs(), *fresh->tagIDsLinkedToQuotationIDs());
    EXPECT_EQ(*caches->tagIDsLinkedToTagIDs(), *fresh->tagIDsLinkedToTagIDs());
    EXPECT_EQ(*caches->memberIDsInGroupIDs(), *fresh->memberIDsInGroupIDs());
    EXPECT_EQ(*caches->groupIDsWithMemberIDs(), *fresh->groupIDsWithMemberIDs());
    EXPECT_EQ(*caches->quotationIDsInDocumentIDs(), *fresh->quotationIDsInDocumentIDs());
}
