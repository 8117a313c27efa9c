// Change handling through the registry's indexes: a change reaches the terms that follow the
// entities it touches (and the terms over them), never the same terms of other entities; the
// results after the pass are those of a full recomputation. Cases: a coding made, deleted and
// made again; a coding moved to another code; a code moving from one group to another; a
// quotation moving to another document; a coding, which leaves the quotations of its document
// alone; a term over several entities (which follows none); a
// quotation and a code deleted (their IDs leave the results that hold them at once, and only
// the terms the deletion touches are read), also from the quotations of a smart code, which
// come from its definition and not from links of its own. Codes whose keys lie far apart, made
// after the first terms: a change still reaches the terms of each, however far its key.

#include "QueryContextFixture.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/ObjectStore/SQLiteStore.h"

using namespace Qt::StringLiterals;

namespace {

using QueryTest::QueryContextFixture;

class TargetedInvalidation : public QueryContextFixture
{
protected:
    void SetUp() override
    {
        QueryContextFixture::SetUp();
        k1 = code(u"K1"_s);
        k2 = code(u"K2"_s);
        q1 = quotation();
        q2 = quotation();
        save();
        quotationsOfK1 = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                              { identity(k1, codes()) });
        quotationsOfK2 = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                              { identity(k2, codes()) });
        codesOfQ1 = term(codes(), VKTComputationQueryOperationHasLinkToQuotation,
                         { identity(q1, quotations()) });
        codesOfQ2 = term(codes(), VKTComputationQueryOperationHasLinkToQuotation,
                         { identity(q2, quotations()) });
        over = term(quotations(), VKTComputationQueryOperationSetUnion,
                    { quotationsOfK1, quotationsOfK2 });
        ASSERT_TRUE(settle());
    }

    // Handles the project context's pending changes and answers the terms it listed.
    TermIdentities handle()
    {
        const qsizetype before = invalidations.size();
        project()->processPendingChanges();
        return invalidations.size() > before ? invalidations.last() : TermIdentities();
    }

    VKTTagQuotationLink *coding(VKTTag *tag, VKTQuotation *quotation)
    {
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(project());
        link->setSource(tag);
        link->setTarget(quotation);
        return link;
    }

    VKTTag *k1 = nullptr;
    VKTTag *k2 = nullptr;
    VKTQuotation *q1 = nullptr;
    VKTQuotation *q2 = nullptr;
    VKTComputationQueryTermPointer quotationsOfK1, quotationsOfK2, codesOfQ1, codesOfQ2, over;
};

TEST_F(TargetedInvalidation, ACodingReachesTheTermsOfItsEndsAndTheTermsOverThem)
{
    VKTTagQuotationLink *link = coding(k1, q1);
    const TermIdentities made = handle();
    EXPECT_TRUE(listed(made, quotationsOfK1));
    EXPECT_TRUE(listed(made, codesOfQ1));
    EXPECT_TRUE(listed(made, over));
    EXPECT_FALSE(listed(made, quotationsOfK2));
    EXPECT_FALSE(listed(made, codesOfQ2));
    EXPECT_TRUE(quotationsOfK2->isValid());
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(quotationsOfK1->resultIDs()), ids({ q1 }));
    EXPECT_EQ(keys(codesOfQ1->resultIDs()), ids({ k1 }));
    EXPECT_EQ(keys(over->resultIDs()), ids({ q1 }));
    EXPECT_EQ(keys(codesOfQ2->resultIDs()), none());

    // Deleted, the link keeps its ends, so the same terms go stale.
    project()->deleteObject(link);
    const TermIdentities deleted = handle();
    EXPECT_TRUE(listed(deleted, quotationsOfK1));
    EXPECT_TRUE(listed(deleted, codesOfQ1));
    EXPECT_FALSE(listed(deleted, quotationsOfK2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(quotationsOfK1->resultIDs()), none());
    EXPECT_EQ(keys(codesOfQ1->resultIDs()), none());
    EXPECT_EQ(keys(over->resultIDs()), none());

    // Made again.
    coding(k1, q1);
    EXPECT_TRUE(listed(handle(), quotationsOfK1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(quotationsOfK1->resultIDs()), ids({ q1 }));
    EXPECT_EQ(keys(codesOfQ1->resultIDs()), ids({ k1 }));
}

// The registry links the terms of one followed entity, of one rule and over one term through
// the terms themselves: a term released at the head, in the middle or at the end of those
// chains (or made again after its release) leaves the others reachable, and is reached no more.
TEST_F(TargetedInvalidation, TermsReleasedAnywhereInTheChainsLeaveTheOthersReachable)
{
    const VKTResultType codeGroups = VKTResultTypeWithItemEntityType(VKTEntityTypeTag);
    const VKTResultType memos = VKTResultTypeWithEntityType(VKTEntityTypeMemo);
    enum Made { GroupsOfK1, CodesOfK1, MemosOfK1, MemosOfK2, Over, Count };
    struct Case
    {
        const char *name;
        std::vector<Made> released;
        bool remade;
    };
    const Case cases[] = {
        { "nothing", {}, false },
        { "the last made (the head of each chain)", { MemosOfK2 }, false },
        { "one in the middle", { CodesOfK1 }, false },
        { "the first made and the intersection", { GroupsOfK1, Over }, false },
        { "all but one", { GroupsOfK1, CodesOfK1, MemosOfK2, Over }, false },
        { "released and made again", { GroupsOfK1, MemosOfK1, Over }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [&](Made which) {
            switch (which) {
            case GroupsOfK1:
                return term(codeGroups, VKTComputationQueryOperationGroupContains,
                            { identity(k1, codes()) });
            case CodesOfK1:
                return term(codes(), VKTComputationQueryOperationHasLinkToTag,
                            { identity(k1, codes()) });
            case MemosOfK1:
                return term(memos, VKTComputationQueryOperationHasLinkToTag,
                            { identity(k1, codes()) });
            case MemosOfK2:
                return term(memos, VKTComputationQueryOperationHasLinkToTag,
                            { identity(k2, codes()) });
            default:
                return term(quotations(), VKTComputationQueryOperationSetIntersect,
                            { quotationsOfK1, quotationsOfK2 });
            }
        };
        std::vector<VKTComputationQueryTermPointer> made;
        for (int which = 0; which < Count; ++which)
            made.push_back(make(Made(which)));
        ASSERT_TRUE(settle());
        const qsizetype registered = queryContext->registeredQueryTerms().size();
        std::vector<const VKTComputationQueryTerm *> gone;
        for (Made which : c.released) {
            gone.push_back(made[which].get());
            made[which].reset();
        }
        EXPECT_EQ(queryContext->registeredQueryTerms().size(),
                  registered - qsizetype(c.released.size()));
        if (c.remade) {
            for (Made which : c.released)
                made[which] = make(which);
            ASSERT_TRUE(settle()); // a term still invalid is not listed again
        }

        VKTTagQuotationLink *link = coding(k1, q1);
        const TermIdentities listedNow = handle();
        if (!c.remade) {
            for (const VKTComputationQueryTerm *released : gone)
                EXPECT_FALSE(listedNow.contains(released));
        }
        const auto expectListed = [&](Made which, bool expected) {
            if (made[which]) {
                EXPECT_EQ(listed(listedNow, made[which]), expected) << which;
            }
        };
        // Of the terms that follow K1, a coding concerns the quotations (the first one made,
        // at the end of the chain), and the terms over them.
        for (Made which : { GroupsOfK1, CodesOfK1, MemosOfK1, MemosOfK2 })
            expectListed(which, false);
        expectListed(Over, true);
        EXPECT_TRUE(listed(listedNow, quotationsOfK1));
        EXPECT_TRUE(listed(listedNow, over));
        ASSERT_TRUE(settle());
        EXPECT_EQ(keys(quotationsOfK1->resultIDs()), ids({ q1 }));
        if (made[Over]) {
            EXPECT_EQ(keys(made[Over]->resultIDs()), none());
        }

        project()->deleteObject(link);
        handle();
        ASSERT_TRUE(settle());
    }
}

TEST_F(TargetedInvalidation, ACodingMovedToAnotherCodeReachesBothCodes)
{
    VKTTagQuotationLink *link = coding(k1, q1);
    handle();
    ASSERT_TRUE(settle());

    // The link now names K2 only; K1 is reported updated as the link's former end.
    link->setSource(k2);
    const TermIdentities moved = handle();
    EXPECT_TRUE(listed(moved, quotationsOfK1));
    EXPECT_TRUE(listed(moved, quotationsOfK2));
    EXPECT_TRUE(listed(moved, codesOfQ1));
    EXPECT_FALSE(listed(moved, codesOfQ2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(quotationsOfK1->resultIDs()), none());
    EXPECT_EQ(keys(quotationsOfK2->resultIDs()), ids({ q1 }));
    EXPECT_EQ(keys(codesOfQ1->resultIDs()), ids({ k2 }));
}

TEST_F(TargetedInvalidation, ACodeMovingToAnotherGroupReachesItsGroupsTermOnly)
{
    auto *g1 = VKTEntityGroup::insertInManagedObjectContext(project());
    g1->setItemEntityTypeValue(VKTEntityTypeTag);
    auto *g2 = VKTEntityGroup::insertInManagedObjectContext(project());
    g2->setItemEntityTypeValue(VKTEntityTypeTag);
    g1->includedTagsSet().add(k1);
    save();
    const VKTResultType codeGroups = VKTResultTypeWithItemEntityType(VKTEntityTypeTag);
    const auto groupsOfK1
        = term(codeGroups, VKTComputationQueryOperationGroupContains, { identity(k1, codes()) });
    const auto groupsOfK2
        = term(codeGroups, VKTComputationQueryOperationGroupContains, { identity(k2, codes()) });
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(groupsOfK1->resultIDs()), ids({ g1 }));

    g1->includedTagsSet().remove(k1);
    g2->includedTagsSet().add(k1);
    const TermIdentities moved = handle();
    EXPECT_TRUE(listed(moved, groupsOfK1));
    EXPECT_FALSE(listed(moved, groupsOfK2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(groupsOfK1->resultIDs()), ids({ g2 }));
    EXPECT_EQ(keys(groupsOfK2->resultIDs()), none());

    // A deleted group keeps its last members: the term of its member goes stale.
    project()->deleteObject(g2);
    EXPECT_TRUE(listed(handle(), groupsOfK1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(groupsOfK1->resultIDs()), none());
}

TEST_F(TargetedInvalidation, AQuotationOrLayerMovingToAnotherDocumentReachesBothDocuments)
{
    auto *doc2 = VKTDocument::insertInManagedObjectContext(project());
    doc2->setNumberValue(2);
    auto *layer2 = VKTLayer::insertInManagedObjectContext(project());
    layer2->setDocument(doc2);
    auto *doc3 = VKTDocument::insertInManagedObjectContext(project());
    doc3->setNumberValue(3);
    save();
    VKTDocument *doc1 = q1->layer()->document();
    const VKTResultType documents = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
    const auto quotationsOf = [&](VKTDocument *document) {
        return term(quotations(), VKTComputationQueryOperationMemberOfDocument,
                    { identity(document, documents) });
    };
    const auto ofDoc1 = quotationsOf(doc1);
    const auto ofDoc2 = quotationsOf(doc2);
    const auto ofDoc3 = quotationsOf(doc3);
    const auto documentOfQ1 = term(documents, VKTComputationQueryOperationDocumentContains,
                                   { identity(q1, quotations()) });
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(ofDoc1->resultIDs()), ids({ q1, q2 }));
    EXPECT_EQ(keys(documentOfQ1->resultIDs()), ids({ doc1 }));

    q1->setLayer(layer2);
    const TermIdentities moved = handle();
    EXPECT_TRUE(listed(moved, ofDoc1));
    EXPECT_TRUE(listed(moved, ofDoc2));
    EXPECT_FALSE(listed(moved, ofDoc3));
    EXPECT_TRUE(listed(moved, documentOfQ1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(ofDoc1->resultIDs()), ids({ q2 }));
    EXPECT_EQ(keys(ofDoc2->resultIDs()), ids({ q1 }));
    EXPECT_EQ(keys(documentOfQ1->resultIDs()), ids({ doc2 }));

    // A layer moved to another document takes its quotations along, though no quotation is
    // among the changed objects.
    layer2->setDocument(doc3);
    const TermIdentities layerMoved = handle();
    EXPECT_TRUE(listed(layerMoved, ofDoc2));
    EXPECT_TRUE(listed(layerMoved, ofDoc3));
    EXPECT_FALSE(listed(layerMoved, ofDoc1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(ofDoc2->resultIDs()), none());
    EXPECT_EQ(keys(ofDoc3->resultIDs()), ids({ q1 }));
    EXPECT_EQ(keys(ofDoc1->resultIDs()), ids({ q2 }));
}

// A coding updates its quotation, which stays in its layer: the quotations of its document are
// not stale. A new quotation in the document makes them stale.
TEST_F(TargetedInvalidation, ACodingLeavesTheQuotationsOfItsDocumentAlone)
{
    VKTDocument *document = q1->layer()->document();
    const auto ofDocument
        = term(quotations(), VKTComputationQueryOperationMemberOfDocument,
               { identity(document, VKTResultTypeWithEntityType(VKTEntityTypeDocument)) });
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(ofDocument->resultIDs()), ids({ q1, q2 }));

    coding(k1, q1);
    const TermIdentities made = handle();
    EXPECT_TRUE(listed(made, codesOfQ1));
    EXPECT_FALSE(listed(made, ofDocument));
    EXPECT_TRUE(ofDocument->isValid());
    ASSERT_TRUE(settle());

    VKTQuotation *q3 = quotation();
    EXPECT_TRUE(listed(handle(), ofDocument));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(ofDocument->resultIDs()), ids({ q1, q2, q3 }));
}

TEST_F(TargetedInvalidation, ATermOverSeveralEntitiesFollowsTheWholeRule)
{
    const auto both = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                           { term(codes(), VKTComputationQueryOperationSetUnion,
                                  { identity(k1, codes()), identity(k2, codes()) }) });
    ASSERT_TRUE(settle());
    auto *k3 = code(u"K3"_s);
    save();
    ASSERT_TRUE(settle());

    // A coding of a third code is no concern of the per-code terms, but the union's term has
    // the operation's rule as it is.
    coding(k3, q2);
    const TermIdentities made = handle();
    EXPECT_TRUE(listed(made, both));
    EXPECT_FALSE(listed(made, quotationsOfK1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(both->resultIDs()), none());
}

// A deleted entity leaves the results that hold it at once, found through what the deletion
// touches (its codings go with it and keep their last ends): the terms of its codes, its own
// terms and the terms over them. The terms of entities it was not linked to are not listed and
// stay valid.
TEST_F(TargetedInvalidation, ADeletedQuotationLeavesTheTermsOfItsCodesAtOnce)
{
    coding(k1, q1);
    coding(k1, q2);
    coding(k2, q2);
    handle();
    ASSERT_TRUE(settle());
    const auto selfOfQ1 = identity(q1, quotations());
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(over->resultIDs()), ids({ q1, q2 }));

    const Platform::ObjectID deletedID = q1->objectID();
    project()->deleteObject(q1);
    const TermIdentities deleted = handle();
    EXPECT_EQ(keys(quotationsOfK1->resultIDs()), ids({ q2 }));
    EXPECT_EQ(keys(over->resultIDs()), ids({ q2 }));
    EXPECT_EQ(keys(selfOfQ1->resultIDs()), none());
    EXPECT_TRUE(listed(deleted, quotationsOfK1));
    EXPECT_TRUE(listed(deleted, over));
    EXPECT_TRUE(listed(deleted, selfOfQ1));
    EXPECT_TRUE(listed(deleted, codesOfQ1));
    EXPECT_FALSE(listed(deleted, quotationsOfK2));
    EXPECT_FALSE(listed(deleted, codesOfQ2));
    EXPECT_TRUE(quotationsOfK2->isValid());
    EXPECT_TRUE(codesOfQ2->isValid());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(quotationsOfK1->resultIDs().contains(deletedID));
    EXPECT_EQ(keys(quotationsOfK1->resultIDs()), ids({ q2 }));
    EXPECT_EQ(keys(quotationsOfK2->resultIDs()), ids({ q2 }));
    EXPECT_EQ(keys(codesOfQ1->resultIDs()), none());
}

TEST_F(TargetedInvalidation, ADeletedCodeLeavesTheTermsOfItsQuotationsAtOnce)
{
    coding(k1, q1);
    coding(k2, q2);
    handle();
    const auto bothCodes
        = term(codes(), VKTComputationQueryOperationSetUnion, { codesOfQ1, codesOfQ2 });
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(bothCodes->resultIDs()), ids({ k1, k2 }));

    project()->deleteObject(k1);
    const TermIdentities deleted = handle();
    EXPECT_EQ(keys(codesOfQ1->resultIDs()), none());
    EXPECT_EQ(keys(bothCodes->resultIDs()), ids({ k2 }));
    EXPECT_TRUE(listed(deleted, codesOfQ1));
    EXPECT_TRUE(listed(deleted, bothCodes));
    EXPECT_TRUE(listed(deleted, quotationsOfK1));
    EXPECT_FALSE(listed(deleted, codesOfQ2));
    EXPECT_FALSE(listed(deleted, quotationsOfK2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(codesOfQ1->resultIDs()), none());
    EXPECT_EQ(keys(codesOfQ2->resultIDs()), ids({ k2 }));
    EXPECT_EQ(keys(over->resultIDs()), ids({ q2 }));
}

// A term over several entities follows no single one: a deletion of its kind reads it.
TEST_F(TargetedInvalidation, ADeletionReadsTheTermsOverSeveralEntitiesOfItsKind)
{
    const auto quotationsOfAll = term(quotations(), VKTComputationQueryOperationAll);
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(quotationsOfAll->resultIDs()), ids({ q1, q2 }));
    project()->deleteObject(q2);
    const TermIdentities deleted = handle();
    EXPECT_TRUE(listed(deleted, quotationsOfAll));
    EXPECT_EQ(keys(quotationsOfAll->resultIDs()), ids({ q1 }));
    EXPECT_FALSE(listed(deleted, quotationsOfK1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(quotationsOfAll->resultIDs()), ids({ q1 }));
}

// A smart code's quotations are those of its definition: deleting one of them touches no link of
// the smart code, yet its ID leaves the smart code's quotations at once, and stays out after the
// pass.
TEST_F(TargetedInvalidation, ADeletedQuotationLeavesTheQuotationsOfASmartCodeAtOnce)
{
    VKTTag *smart = code(u"S"_s);
    smart->setQueryTerm(VKTQueryTerm::identityTermForTag(k1, project()));
    coding(k1, q1);
    coding(k1, q2);
    handle();
    const auto quotationsOfSmart = term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                                        { identity(smart, codes()) });
    ASSERT_TRUE(settle());
    ASSERT_EQ(keys(quotationsOfSmart->resultIDs()), ids({ q1, q2 }));

    project()->deleteObject(q1);
    const TermIdentities deleted = handle();
    EXPECT_EQ(keys(quotationsOfSmart->resultIDs()), ids({ q2 }));
    EXPECT_TRUE(listed(deleted, quotationsOfSmart));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(quotationsOfSmart->resultIDs()), ids({ q2 }));
    EXPECT_EQ(keys(quotationsOfK1->resultIDs()), ids({ q2 }));
}

// The terms of a code are found by its key: keys met far beyond those met before, then reached
// as nearer and farther codes get terms, and the terms let go of and made again.
TEST_F(TargetedInvalidation, CodesWithKeysFarApartReachTheirOwnTerms)
{
    // A code whose key is \a key at least: the store hands the keys before it out elsewhere,
    // and codes are made (and dropped) until the context's block of keys below it is used up.
    const auto codeWithKeyFrom = [this](qint64 key) {
        const auto coordinator = stores.projectCoordinator();
        coordinator->performAndWait([&] {
            Platform::SQLiteStore &store = coordinator->persistentStores().front()->sqliteStore();
            const std::optional<qint64> next = store.allocateKeys(VKTTag::entityName(), 1);
            if (next && *next + 1 < key)
                store.allocateKeys(VKTTag::entityName(), int(key - *next - 1));
        });
        for (;;) {
            auto *tag = VKTTag::insertInManagedObjectContext(project());
            if (tag->objectID().key() >= key)
                return tag;
            project()->deleteObject(tag);
        }
    };
    VKTTag *near = codeWithKeyFrom(4000);
    VKTTag *middle = codeWithKeyFrom(12'000);
    VKTTag *far = codeWithKeyFrom(50'000);
    VKTTag *farther = codeWithKeyFrom(50'100);
    save();
    const auto quotationsOf = [&](VKTTag *tag) {
        return term(quotations(), VKTComputationQueryOperationHasLinkToTag,
                    { identity(tag, codes()) });
    };
    // The far code's terms first, while the nearest keys met are a handful.
    auto ofFar = quotationsOf(far);
    const VKTComputationQueryTerms others { quotationsOf(near), quotationsOf(middle),
                                            quotationsOf(farther) };
    ASSERT_TRUE(settle());

    coding(far, q1);
    TermIdentities made = handle();
    EXPECT_TRUE(listed(made, ofFar));
    for (const VKTComputationQueryTermPointer &other : others)
        EXPECT_FALSE(listed(made, other)) << other->description().toStdString();
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(ofFar->resultIDs()), ids({ q1 }));
    EXPECT_EQ(quotationsOf(far), ofFar); // answered by the registered term

    // Let go of (with the identity below it), made again, and reached again.
    const VKTComputationQueryTerm *released = ofFar.get();
    ofFar.reset();
    ASSERT_TRUE(settle());
    for (const VKTComputationQueryTermPointer &each : queryContext->registeredQueryTerms())
        ASSERT_NE(each.get(), released);
    ofFar = quotationsOf(far);
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(ofFar->resultIDs()), ids({ q1 }));
    coding(far, q2);
    coding(farther, q2);
    made = handle();
    EXPECT_TRUE(listed(made, ofFar));
    EXPECT_TRUE(listed(made, others.at(2)));
    EXPECT_FALSE(listed(made, others.at(0)));
    ASSERT_TRUE(settle());
    EXPECT_EQ(keys(ofFar->resultIDs()), ids({ q1, q2 }));
    EXPECT_EQ(keys(others.at(2)->resultIDs()), ids({ q2 }));
    EXPECT_EQ(keys(others.at(0)->resultIDs()), none());
}

} // namespace
