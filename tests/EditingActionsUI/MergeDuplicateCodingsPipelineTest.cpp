// Merging duplicate codings as the switch out of intercoder agreement runs it: per pair of code
// and quotation one coding of the current user remains; codings without creating user are
// nobody's, also in a project without current user.

#include "EditingActions/VKTMergeDuplicateTagToQuotationLinksAction.h"

#include "LinkFixture.h"

using namespace LinkTest;

namespace {

class MergingDuplicateCodings : public Links
{
protected:
    void SetUp() override
    {
        Links::SetUp();
        stored([&](Platform::ManagedObjectContext *c) {
            project()->setAllowsDuplicateTagQuotationLinksValue(true);
            other = VKTUser::insertInManagedObjectContext(c);
            other->setName(u"Other"_s);
            other->setProject(project());
            third = VKTUser::insertInManagedObjectContext(c);
            third->setName(u"Third"_s);
            third->setProject(project());
        });
    }
    // The merge as an inner step of a run that succeeds when the merge completes.
    VKTActionResultPtr mergeDuplicates()
    {
        VKTActionResultPtr inner;
        const VKTActionResultPtr outer = perform(PipelineTest::scripted(
            u"Switch"_s, PipelineTest::ScriptedAction::Needs::Project,
            [&](VKTActionContext &context) {
                inner = context.performAction(
                    std::make_shared<VKTMergeDuplicateTagToQuotationLinksAction>());
                innerUndoName = context.undoActionName();
                return inner->hasCompleted() ? VKTActionResult::success() : inner;
            }));
        EXPECT_TRUE(inner && inner->hasCompleted() ? inner->isUnchanged() : true);
        return outer;
    }
    QList<VKTUser *> coders(VKTQuotation *quotation, VKTTag *code) const
    {
        QList<VKTUser *> list;
        for (VKTTagQuotationLink *link : quotation->linksFromTags()) {
            if (link->source() == code)
                list.append(link->creatingUser());
        }
        return list;
    }

    VKTUser *other = nullptr;
    VKTUser *third = nullptr;
    QString innerUndoName;
};

TEST_F(MergingDuplicateCodings, EachPairKeepsOneCodingOfTheCurrentUser)
{
    VKTTagQuotationLink *mine = coding(codes[0], quotations[0], me);
    coding(codes[0], quotations[0], other);
    coding(codes[0], quotations[0], third);
    coding(codes[1], quotations[1], other);
    coding(codes[1], quotations[1], third);
    coding(codes[0], quotations[2], other);
    coding(codes[1], quotations[2], third);

    ASSERT_TRUE(mergeDuplicates()->isSuccess());

    EXPECT_EQ(quotations[0]->linksFromTags(), QList { mine });
    EXPECT_EQ(coders(quotations[1], codes[1]), QList { me });
    EXPECT_EQ(coders(quotations[2], codes[0]), QList { other }) << "two codes: no duplicate";
    EXPECT_EQ(coders(quotations[2], codes[1]), QList { third });
    EXPECT_EQ(tombstones().count(9), 4);
    EXPECT_EQ(innerUndoName, u"Merge Duplicate Links"_s) << "the switching action renames it";
    expectSaves();
}

// No current user: codings without creating user are not the current user's; both go and the
// run's acting user (made for it) codes the pair.
TEST_F(MergingDuplicateCodings, WithoutCurrentUserNoCodingIsTheCurrentUsers)
{
    stored([&](Platform::ManagedObjectContext *) { project()->setCurrentUser(nullptr); });
    coding(codes[0], quotations[0]);
    coding(codes[0], quotations[0], other);

    ASSERT_TRUE(mergeDuplicates()->isSuccess());

    const QList<VKTUser *> left = coders(quotations[0], codes[0]);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first());
    EXPECT_NE(left.first(), other);
    EXPECT_EQ(left.first(), project()->currentUser());
    expectSaves();
}

TEST_F(MergingDuplicateCodings, AProjectWithoutDuplicatesIsLeftAlone)
{
    coding(codes[0], quotations[0], other);
    coding(codes[1], quotations[0], third);

    ASSERT_TRUE(mergeDuplicates()->isSuccess());

    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 2);
    EXPECT_TRUE(tombstones().isEmpty());
}

} // namespace
