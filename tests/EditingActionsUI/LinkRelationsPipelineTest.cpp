// Relations of links through the pipeline: relating codes with codes and quotations with
// quotations (either direction counts, no self-links, repeated and crossed lists linked once,
// walk order, no or a deleted relation), changing the relation of links (stamps only on changed
// ones, links gone underneath passed over, a link of another type refused) and flipping links
// (by the relation's formal type, refusals, a mixed selection).

#include "EditingActions/VKTChangeRelationAction.h"
#include "EditingActions/VKTFlipLinksAction.h"
#include "EditingActions/VKTLinkQuotationsToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToTagsAction.h"

#include "LinkFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"

using namespace LinkTest;

namespace {

class Relating : public Links
{
protected:
    void SetUp() override
    {
        Links::SetUp();
        related = relation(u"Related"_s, VKTRelationTypeTagTag, 0);
        causes = relation(u"Causes"_s, VKTRelationTypeTagTag, 1);
        follows = relation(u"Follows"_s, VKTRelationTypeQuotationQuotation, 2);
    }
    std::shared_ptr<VKTLinkTagsToTagsAction>
    relate(const QList<VKTTag *> &sources, VKTRelation *relation, const QList<VKTTag *> &targets)
    {
        return std::make_shared<VKTLinkTagsToTagsAction>(sources, relation, targets);
    }

    VKTRelation *related = nullptr;
    VKTRelation *causes = nullptr;
    VKTRelation *follows = nullptr;
};

// [A, B, B] × [A, B, C]: A and B linked once although asked both ways round, nobody with
// itself; the store's check of unique links passes.
TEST_F(Relating, CrossedAndRepeatedListsLinkEachPairOnce)
{
    const auto action
        = relate({ codes[0], codes[1], codes[1] }, causes, { codes[0], codes[1], codes[2] });

    const VKTActionResultPtr result = perform(action);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(count(VKTTagTagLink::entityName()), 3) << "A-B, A-C, B-C";
    const QList<VKTLink *> links = action->links();
    // Walk order: targets outer, sources inner: (B,A), (A,B), (A,C), (B,C).
    ASSERT_EQ(links.size(), 4);
    EXPECT_EQ(links.at(0), links.at(1));
    EXPECT_EQ(links.at(0)->sourceEntity(), codes[1]);
    EXPECT_EQ(links.at(2)->sourceEntity(), codes[0]);
    EXPECT_EQ(links.at(2)->targetEntity(), codes[2]);
    for (VKTLink *link : links) {
        EXPECT_EQ(link->relationObject(), causes);
        EXPECT_EQ(link->creatingUser(), me);
    }
    EXPECT_EQ(undoName(), u"Link Codes"_s);
    EXPECT_EQ(action->metricMeasurements().value(u"NumSourceItems"_s).toInt(), 3);
    expectSaves();
    EXPECT_EQ(autosaves, 1);
}

// An existing link in the other direction under another relation is the pair's link, unchanged.
TEST_F(Relating, AnExistingLinkEitherWayIsHandedBack)
{
    VKTTagTagLink *back = link<VKTTagTagLink>(codes[1], codes[0], related);
    const auto action = relate({ codes[0] }, causes, { codes[1] });

    EXPECT_TRUE(perform(action)->isUnchanged());

    EXPECT_EQ(action->links(), QList<VKTLink *> { back });
    EXPECT_EQ(back->sourceEntity(), codes[1]);
    EXPECT_EQ(back->relationObject(), related);
    EXPECT_EQ(back->modificationDate(), longAgo());

    const auto self = relate({ codes[2] }, causes, { codes[2] });
    EXPECT_TRUE(perform(self)->isUnchanged());
    EXPECT_TRUE(self->links().isEmpty());
}

TEST_F(Relating, QuotationsAreRelatedUnderTheChosenRelation)
{
    const auto action = std::make_shared<VKTLinkQuotationsToQuotationsAction>(
        QList { quotations[0], quotations[1] }, follows, QList { quotations[2] });

    ASSERT_TRUE(perform(action)->isSuccess());

    ASSERT_EQ(action->links().size(), 2);
    EXPECT_EQ(action->links().at(1)->sourceEntity(), quotations[1]);
    EXPECT_EQ(action->links().at(1)->targetEntity(), quotations[2]);
    EXPECT_EQ(action->links().at(1)->relationObject(), follows);
    EXPECT_EQ(undoName(), u"Link Quotations"_s);
    expectSaves();
}

TEST_F(Relating, NoOrADeletedRelationFails)
{
    const VKTActionResultPtr none = perform(relate({ codes[0] }, nullptr, { codes[1] }));
    ASSERT_TRUE(none->isFailure());
    EXPECT_TRUE(none->error().hasDomainAndCode(VKTErrorDomain, 517));
    EXPECT_EQ(none->error().localizedDescription(), u"No relation given."_s);

    const auto action = relate({ codes[0] }, causes, { codes[1] });
    drop(causes);
    EXPECT_TRUE(perform(action)->isFailure());
    EXPECT_EQ(count(VKTTagTagLink::entityName()), 0);
}

TEST_F(Relating, ChangingTheRelationStampsOnlyTheLinksThatChange)
{
    VKTTagTagLink *first = link<VKTTagTagLink>(codes[0], codes[1], related);
    VKTTagTagLink *second = link<VKTTagTagLink>(codes[1], codes[2], related);
    VKTTagTagLink *already = link<VKTTagTagLink>(codes[0], codes[2], causes);
    const auto action = std::make_shared<VKTChangeRelationAction>(
        QList<VKTLink *> { first, second, already }, causes);

    ASSERT_TRUE(perform(action)->isSuccess());

    for (VKTTagTagLink *changed : { first, second }) {
        EXPECT_EQ(changed->relationObject(), causes);
        EXPECT_NE(changed->modificationDate(), longAgo());
        EXPECT_EQ(changed->modifyingUser(), me);
    }
    EXPECT_EQ(already->modificationDate(), longAgo());
    EXPECT_EQ(undoName(), u"Change Link Relation"_s);
    EXPECT_EQ(action->metricMeasurements().value(u"ItemCount"_s).toInt(), 3);
    expectSaves();

    EXPECT_TRUE(perform(std::make_shared<VKTChangeRelationAction>(
                            QList<VKTLink *> { first, second }, causes))
                    ->isUnchanged());
}

// Links deleted after the choice was offered (in another window, say) are passed over: the
// rest still change, and with none left the run changes nothing and reports no error.
TEST_F(Relating, LinksGoneUnderneathArePassedOver)
{
    VKTTagTagLink *kept = link<VKTTagTagLink>(codes[0], codes[1], related);
    VKTTagTagLink *gone = link<VKTTagTagLink>(codes[1], codes[2], related);
    const auto action
        = std::make_shared<VKTChangeRelationAction>(QList<VKTLink *> { kept, gone }, causes);
    drop(gone);

    ASSERT_TRUE(perform(action)->isSuccess());
    EXPECT_EQ(kept->relationObject(), causes);
    EXPECT_EQ(count(VKTTagTagLink::entityName()), 1);

    const auto late = std::make_shared<VKTChangeRelationAction>(QList<VKTLink *> { kept }, related);
    drop(kept);
    const VKTActionResultPtr result = perform(late);
    EXPECT_TRUE(result->isUnchanged());
    EXPECT_TRUE(result->error().isNull());
    EXPECT_EQ(count(VKTTagTagLink::entityName()), 0);
}

// A link of another type than the relation's (a caller's slip, or a damaged store) refuses
// the run instead of stopping the program: nothing changes.
TEST_F(Relating, ALinkOfAnotherTypeIsRefused)
{
    VKTTagTagLink *codeLink = link<VKTTagTagLink>(codes[0], codes[1], related);
    VKTLink *memoLink = link<VKTMemoTagLink>(memos[0], codes[0]);

    const VKTActionResultPtr result = perform(
        std::make_shared<VKTChangeRelationAction>(QList<VKTLink *> { codeLink, memoLink }, causes));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 269));
    EXPECT_TRUE(result->error().localizedDescription().startsWith(u"Unexpected link type: "_s));
    EXPECT_EQ(codeLink->relationObject(), related);
}

TEST_F(Relating, FlippingFollowsTheRelationsFormalType)
{
    VKTTagTagLink *directed = link<VKTTagTagLink>(codes[0], codes[1], causes);
    VKTTagTagLink *symmetric = link<VKTTagTagLink>(codes[1], codes[2], related);
    VKTQuotationQuotationLink *transitive
        = link<VKTQuotationQuotationLink>(quotations[0], quotations[1], follows);
    VKTLink *memoLink = link<VKTMemoTagLink>(memos[0], codes[0]);
    VKTLink *coding = this->coding(codes[0], quotations[0]);
    VKTLink *noRelation = link<VKTTagTagLink>(codes[0], codes[2], nullptr);
    struct Case
    {
        const char *name;
        QList<VKTLink *> links;
        VKTActionResult::Type result;
    };
    const QList<Case> cases {
        { "asymmetric", { directed }, VKTActionResult::Success },
        { "symmetric only", { symmetric }, VKTActionResult::Unchanged },
        { "memo-code only", { memoLink }, VKTActionResult::Failure },
        { "no relation", { noRelation }, VKTActionResult::Failure },
        { "transitive with a coding", { transitive, coding }, VKTActionResult::Success },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const VKTActionResultPtr result = perform(std::make_shared<VKTFlipLinksAction>(row.links));
        EXPECT_EQ(result->type(), row.result) << result->description().toStdString();
        if (result->isFailure()) {
            EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 128));
            EXPECT_EQ(result->error().localizedDescription(), u"Unable to flip link(s)."_s);
        }
    }
    EXPECT_EQ(directed->sourceEntity(), codes[1]);
    EXPECT_EQ(directed->targetEntity(), codes[0]);
    EXPECT_EQ(directed->modifyingUser(), me);
    EXPECT_EQ(symmetric->sourceEntity(), codes[1]);
    EXPECT_EQ(symmetric->modificationDate(), longAgo());
    EXPECT_EQ(transitive->sourceEntity(), quotations[1]);
    EXPECT_EQ(memoLink->sourceEntity(), memos[0]);
    EXPECT_EQ(coding->sourceEntity(), codes[0]);
    EXPECT_EQ(undoName(), u"Flip Link(s)"_s);
    expectSaves();

    // Flipped twice: back as it was; the pair is still one link for the next relating.
    ASSERT_TRUE(
        perform(std::make_shared<VKTFlipLinksAction>(QList<VKTLink *> { directed }))->isSuccess());
    EXPECT_EQ(directed->sourceEntity(), codes[0]);
    EXPECT_TRUE(perform(relate({ codes[1] }, causes, { codes[0] }))->isUnchanged());
}

// Both take the project's current user without making one: none gives no modifying user.
TEST_F(Relating, WithoutACurrentUserChangedLinksHaveNoModifyingUser)
{
    VKTTagTagLink *changed = link<VKTTagTagLink>(codes[0], codes[1], related, me);
    VKTTagTagLink *flipped = link<VKTTagTagLink>(codes[1], codes[2], causes, me);
    stored([&](Platform::ManagedObjectContext *) {
        changed->setModifyingUser(me);
        flipped->setModifyingUser(me);
        project()->setCurrentUser(nullptr);
    });
    const qint64 users = count(VKTUser::entityName());

    ASSERT_TRUE(
        perform(std::make_shared<VKTChangeRelationAction>(QList<VKTLink *> { changed }, causes))
            ->isSuccess());
    ASSERT_TRUE(
        perform(std::make_shared<VKTFlipLinksAction>(QList<VKTLink *> { flipped }))->isSuccess());

    EXPECT_EQ(changed->modifyingUser(), nullptr);
    EXPECT_EQ(flipped->modifyingUser(), nullptr);
    EXPECT_EQ(flipped->sourceEntity(), codes[2]);
    EXPECT_EQ(count(VKTUser::entityName()), users) << "no user was made";
}

// Each edit is one undo step: undo brings back the ends and relation the links had (and takes
// a made link away), redo does it again, and the store accepts every state; a pair whose link
// was undone can be related again.
TEST_F(Relating, UndoAndRedoOfEachEdit)
{
    VKTTagTagLink *changed = link<VKTTagTagLink>(codes[0], codes[1], related);
    VKTTagTagLink *flipped = link<VKTTagTagLink>(codes[1], codes[2], causes);
    auto *undo = controller->undoManager();

    ASSERT_TRUE(
        perform(std::make_shared<VKTChangeRelationAction>(QList<VKTLink *> { changed }, causes))
            ->isSuccess());
    undo->undo();
    EXPECT_EQ(changed->relationObject(), related);
    EXPECT_EQ(changed->modificationDate(), longAgo());
    undo->redo();
    EXPECT_EQ(changed->relationObject(), causes);
    expectSaves();

    ASSERT_TRUE(
        perform(std::make_shared<VKTFlipLinksAction>(QList<VKTLink *> { flipped }))->isSuccess());
    undo->undo();
    EXPECT_EQ(flipped->sourceEntity(), codes[1]);
    EXPECT_EQ(flipped->targetEntity(), codes[2]);
    undo->redo();
    EXPECT_EQ(flipped->sourceEntity(), codes[2]);
    EXPECT_EQ(flipped->targetEntity(), codes[1]);
    expectSaves();

    const QList<VKTQuotation *> sources { quotations[0] }, targets { quotations[1] };
    ASSERT_TRUE(
        perform(std::make_shared<VKTLinkQuotationsToQuotationsAction>(sources, follows, targets))
            ->isSuccess());
    undo->undo();
    EXPECT_EQ(count(VKTQuotationQuotationLink::entityName()), 0);
    undo->redo();
    EXPECT_EQ(count(VKTQuotationQuotationLink::entityName()), 1);
    expectSaves();
    undo->undo();
    const auto again
        = std::make_shared<VKTLinkQuotationsToQuotationsAction>(targets, follows, sources);
    ASSERT_TRUE(perform(again)->isSuccess());
    EXPECT_EQ(count(VKTQuotationQuotationLink::entityName()), 1);
    EXPECT_EQ(again->links().value(0)->sourceEntity(), quotations[1]);
    expectSaves();
}

} // namespace
