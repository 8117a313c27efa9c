// Linking memos with codes, memos and quotations through the pipeline: the memo as source, the
// either-way check of memo-memo links, existing links handed back in walk order, a pair asked
// twice in one run (also both ways round), and a project without the built-in relations.

#include "EditingActions/VKTLinkMemosToMemosAction.h"
#include "EditingActions/VKTLinkMemosToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToMemosAction.h"

#include "GroupFixture.h"

#include "Actions/VKTCompoundAction.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"

using namespace GroupTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Fixture for the linking actions: to the project of Groups it adds the built-in relations and one
// quotation in the first document. A test builds an action, runs it with perform, and then
// compares the action's links() with the rows stored in the project. memoLink and codeLink plant a
// link without an action, so that a run can start from a pair that is already linked.
class MemoLinks : public Groups
{
protected:
    void SetUp() override
    {
        Groups::SetUp();
        stored([&](Platform::ManagedObjectContext *c) {
            // The relations have to be there before a link is made: memoLink and codeLink look
            // them up, and a linking action fails without the one it needs.
            VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
            auto *layer = VKTLayer::insertInManagedObjectContext(c);
            layer->setDocument(documents[0]);
            quotation = VKTQuotation::insertInManagedObjectContext(c);
            quotation->setLayer(layer);
            quotation->setNumberValue(1);
        });
    }
    // Bypasses the action and so its check for linked pairs. A test must not plant the same pair
    // twice, since the main save refuses a second link of it. The direction is kept as given, from
    // as source and to as target.
    VKTMemoMemoLink *memoLink(VKTMemo *from, VKTMemo *to)
    {
        VKTMemoMemoLink *link = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            link = VKTMemoMemoLink::insertInManagedObjectContext(c);
            link->setRelation(VKTRelation::memoMemoRelationForManagedObjectContext(c));
            link->setSource(from);
            link->setTarget(to);
        });
        return link;
    }
    // Sets no creating user, so a planted link can't be expected to belong to the current user.
    VKTMemoTagLink *codeLink(VKTMemo *memo, VKTTag *code)
    {
        VKTMemoTagLink *link = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            link = VKTMemoTagLink::insertInManagedObjectContext(c);
            link->setRelation(VKTRelation::memoTagRelationForManagedObjectContext(c));
            link->setSource(memo);
            link->setTarget(code);
        });
        return link;
    }
    // Counts planted links as well as those an action made.
    qint64 count(const QString &entityName) const
    {
        return Store::countOf(*projectContext(), entityName);
    }

    VKTQuotation *quotation = nullptr;
};

// One memo and codes 0, 1, 2, with code 1 linked beforehand, give links() = new, existing, new.
// The store then holds three rows, one planted and two made.
TEST_F(MemoLinks, OneMemoAndThreeCodesOneLinkedGiveTwoNewLinksInCodeOrder)
{
    VKTMemoTagLink *existing = codeLink(memos[0], codes[1]);
    // The memos come first in the constructor and the codes second, against the order in the class
    // name.
    const auto action = std::make_shared<VKTLinkTagsToMemosAction>(QList { memos[0] }, codes);

    ASSERT_TRUE(perform(action)->isSuccess());

    const QList<VKTLink *> links = action->links();
    ASSERT_EQ(links.size(), 3);
    // The existing link stands at the place of its code, not before or after the new ones, so
    // callers can match links to codes by index.
    EXPECT_EQ(links.at(1), existing);
    for (VKTLink *link : links) {
        EXPECT_EQ(link->sourceEntity(), memos[0]) << "the memo is the source";
        EXPECT_EQ(link->relationObject(),
                  VKTRelation::memoTagRelationForManagedObjectContext(projectContext().get()));
    }
    EXPECT_EQ(links.at(0)->targetEntity(), codes[0]);
    EXPECT_EQ(links.at(2)->targetEntity(), codes[2]);
    // Checked on a new link and not in the loop, because the planted one at index 1 was given no
    // user.
    EXPECT_EQ(links.at(0)->creatingUser(), me);
    EXPECT_EQ(count(VKTMemoTagLink::entityName()), 3);
    EXPECT_EQ(undoName(), u"Link Memo(s) to Code(s)"_s);
    // Counts the codes asked for, 3, and not the links made, 2.
    EXPECT_EQ(action->metricMeasurements().value(u"NumTargetItems"_s).toInt(), 3);
    expectSaves();

    // Every pair linked now: unchanged, and the links are handed back.
    const auto again = std::make_shared<VKTLinkTagsToMemosAction>(QList { memos[0] }, codes);
    EXPECT_TRUE(perform(again)->isUnchanged());
    // Pointer equality in the same order: the second run hands back the very objects of the first.
    EXPECT_EQ(again->links(), links);
}

TEST_F(MemoLinks, SeveralMemosOnAQuotationAreTheSources)
{
    // Two memos and one quotation make two pairs, and links() follows the order of the memos.
    const auto action
        = std::make_shared<VKTLinkMemosToQuotationsAction>(memos, QList { quotation });

    ASSERT_TRUE(perform(action)->isSuccess());
    ASSERT_EQ(action->links().size(), 2);
    EXPECT_EQ(action->links().at(0)->sourceEntity(), memos[0]);
    EXPECT_EQ(action->links().at(1)->sourceEntity(), memos[1]);
    EXPECT_EQ(action->links().at(1)->targetEntity(), quotation);
    EXPECT_EQ(undoName(), u"Link Memo(s) to Quotation(s)"_s);
    expectSaves();
}

// The two cases are both unchanged but differ in links(): a memo paired with itself gives no
// entry, while a pair linked the other way round gives the link it has.
TEST_F(MemoLinks, AMemoLinkEitherWayCountsAndNoMemoIsLinkedWithItself)
{
    const auto self
        = std::make_shared<VKTLinkMemosToMemosAction>(QList { memos[0] }, QList { memos[0] });
    EXPECT_TRUE(perform(self)->isUnchanged());
    EXPECT_TRUE(self->links().isEmpty());

    VKTMemoMemoLink *existing = memoLink(memos[0], memos[1]);
    // Asks for memo 1 to memo 0 while memo 0 to memo 1 is stored. A check that looked at one
    // direction alone would make a second link here.
    const auto back
        = std::make_shared<VKTLinkMemosToMemosAction>(QList { memos[1] }, QList { memos[0] });
    EXPECT_TRUE(perform(back)->isUnchanged());
    // The link handed back keeps its own direction, so its source is the memo that was asked for
    // as target.
    EXPECT_EQ(back->links(), QList<VKTLink *> { existing });
    EXPECT_EQ(count(VKTMemoMemoLink::entityName()), 1);
}

// Two memos both ways round, [N, M] × [N, M]: the pair is linked once, so the main save (which
// refuses a second link of a pair) succeeds.
TEST_F(MemoLinks, TwoMemosAskedBothWaysRoundAreLinkedOnce)
{
    const auto action = std::make_shared<VKTLinkMemosToMemosAction>(memos, memos);

    const VKTActionResultPtr result = perform(action);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(count(VKTMemoMemoLink::entityName()), 1);
    // Of the four pairs, (0,0) and (1,1) drop out, (0,1) makes the link and (1,0) finds it.
    // links() therefore has an entry per remaining pair and may name one link twice; its size is
    // not the number of links made.
    ASSERT_EQ(action->links().size(), 2);
    EXPECT_EQ(action->links().at(0), action->links().at(1));
    expectSaves();
    EXPECT_EQ(autosaves, 1) << "the autosave after the run succeeded";
}

TEST_F(MemoLinks, APairLinkedTwiceInOneRunIsLinkedOnce)
{
    // The first action asks for one pair, the second for four, as its memo is listed twice. Those
    // five requests cover two different pairs, hence two rows. To get there an action has to
    // notice links made earlier in the same run, by the action before it and by itself.
    const VKTActionResultPtr result = perform(std::make_shared<VKTCompoundAction>(
        QList<VKTActionPtr> {
            std::make_shared<VKTLinkTagsToMemosAction>(QList { memos[0] }, QList { codes[0] }),
            std::make_shared<VKTLinkTagsToMemosAction>(QList { memos[0], memos[0] },
                                                       QList { codes[0], codes[1] }) },
        false, u"Twice"_s));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(count(VKTMemoTagLink::entityName()), 2);
    expectSaves();
}

TEST_F(MemoLinks, EmptyOrGoneListsChangeNothing)
{
    EXPECT_TRUE(
        perform(std::make_shared<VKTLinkTagsToMemosAction>(QList { memos[0] }, QList<VKTTag *> {}))
            ->isUnchanged());
    // Built while the memo still exists and run after its deletion, so the action has to look for
    // deleted objects when it runs, not when it is constructed. Moving the deletion above this
    // line would test something else.
    const auto gone
        = std::make_shared<VKTLinkMemosToQuotationsAction>(QList { memos[1] }, QList { quotation });
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(memos[1]); });
    EXPECT_TRUE(perform(gone)->isUnchanged());
    EXPECT_TRUE(gone->links().isEmpty());
    EXPECT_EQ(count(VKTMemoQuotationLink::entityName()), 0);
}

// A store without the built-in relation of the kind: a failure, nothing made.
TEST_F(MemoLinks, AProjectWithoutTheBuiltInRelationFails)
{
    stored([&](Platform::ManagedObjectContext *c) {
        // Takes away the relation between memos and codes that SetUp made; the run below needs
        // exactly that one.
        c->deleteObject(VKTRelation::memoTagRelationForManagedObjectContext(c));
    });

    const VKTActionResultPtr result = perform(
        std::make_shared<VKTLinkTagsToMemosAction>(QList { memos[0] }, QList { codes[0] }));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 269));
    EXPECT_EQ(result->error().localizedDescription(), u"Could not get relation"_s);
    // The failure must leave no link without a relation behind.
    EXPECT_EQ(count(VKTMemoTagLink::entityName()), 0);
}

} // namespace
