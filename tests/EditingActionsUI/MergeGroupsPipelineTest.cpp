// Merging groups through the pipeline: members joined once each, the absorbed group deleted with
// its tombstone, its comment carried, and the refusals.

#include "EditingActions/VKTMergeGroupsAction.h"

#include "GroupFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTQueryTerm.h"

using namespace GroupTest;

namespace {

// Fixture for merging one group into another: merge runs the action with the surviving group first
// and the absorbed one second. comment attaches a note to a group directly in the store, so a test
// can see where it ends up. The tests then look at the target's members, the number of groups left
// and the error of a refused merge.
class MergingGroups : public Groups
{
protected:
    VKTActionResultPtr merge(VKTEntityGroup *target, VKTEntityGroup *absorbed)
    {
        return perform(std::make_shared<VKTMergeGroupsAction>(target, absorbed));
    }
    VKTComment *comment(VKTEntityGroup *owner, const QString &text)
    {
        VKTComment *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = VKTComment::insertInManagedObjectContext(c);
            made->setPlainText(text);
            owner->commentsSet().add(made);
        });
        return made;
    }
};

TEST_F(MergingGroups, MembersJoinOnceAndTheAbsorbedGroupGoes)
{
    // Code 1 is in both groups: {1, 2} merged with {0, 1} must give three members, not four.
    VKTEntityGroup *target
        = group(u"Feelings"_s, VKTEntityTypeTag, objects(QList { codes[1], codes[2] }));
    VKTEntityGroup *absorbed
        = group(u"Moods"_s, VKTEntityTypeTag, objects(QList { codes[0], codes[1] }));
    VKTComment *note = comment(absorbed, u"moods, loosely"_s);

    const VKTActionResultPtr result = merge(target, absorbed);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    QList<VKTTag *> members = target->includedTags();
    EXPECT_EQ(QSet(members.begin(), members.end()), QSet(codes.begin(), codes.end()));
    // The sets above ignore order but also hide duplicates; the size shows that code 1 was not
    // added twice.
    EXPECT_EQ(members.size(), 3);
    EXPECT_EQ(groups(), 1);
    EXPECT_EQ(target->name(), u"Feelings"_s);
    // The same comment object moves to the target, so it must not be deleted along with its old
    // owner.
    EXPECT_EQ(target->comments(), QList { note });
    EXPECT_EQ(note->plainText(), u"moods, loosely"_s);
    // One tombstone in all, for the absorbed group; the comment lives on and gets none.
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*projectContext(),
                                                        VKTDeletedEntity::entityName()),
              1);
    EXPECT_EQ(undoName(), u"Merge Groups"_s);
    expectSaves();
}

TEST_F(MergingGroups, AnEmptyAbsorbedGroupLeavesTheTargetUnstamped)
{
    VKTEntityGroup *target = group(u"Feelings"_s, VKTEntityTypeMemo, objects(QList { memos[0] }));
    VKTEntityGroup *absorbed = group(u"Empty"_s, VKTEntityTypeMemo);

    ASSERT_TRUE(merge(target, absorbed)->isSuccess());

    // With no member to add, the target keeps its old modification date. The run is still a
    // success and not unchanged, since the absorbed group goes.
    EXPECT_EQ(target->modificationDate(), longAgo());
    EXPECT_EQ(groups(), 1);
    expectSaves();
}

TEST_F(MergingGroups, RefusalsChangeNothing)
{
    VKTEntityGroup *codesGroup = group(u"A"_s, VKTEntityTypeTag, objects(QList { codes[0] }));
    VKTEntityGroup *memoGroup = group(u"B"_s, VKTEntityTypeMemo);
    VKTEntityGroup *smart = group(u"S"_s, VKTEntityTypeTag);
    stored([&](Platform::ManagedObjectContext *c) {
        // Having a query term is what makes a group smart, even when the term is empty.
        smart->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(c));
    });
    // Three cases share code 271, so the text is needed to tell them apart. The smart group is of
    // the same type as the codes group, which rules out the type check as the cause, and it is
    // tried on both sides of the merge.
    const struct
    {
        VKTEntityGroup *target;
        VKTEntityGroup *absorbed;
        qint64 code;
        QString text;
    } cases[] = {
        { codesGroup, codesGroup, 272, u"Cannot merge group with itself"_s },
        { codesGroup, smart, 271, u"Cannot merge smart groups"_s },
        { smart, codesGroup, 271, u"Cannot merge smart groups"_s },
        { memoGroup, codesGroup, 271, u"Cannot merge groups with different types"_s },
    };
    for (const auto &c : cases) {
        const VKTActionResultPtr result = merge(c.target, c.absorbed);
        // Stops here if a merge went through, before an error is read and before later cases use
        // groups that have changed.
        ASSERT_TRUE(result->isFailure());
        EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, c.code));
        EXPECT_EQ(result->error().localizedDescription(), c.text);
    }
    // The four refusals ran one after another on the same groups, so these checks cover them
    // together.
    EXPECT_EQ(groups(), 3);
    EXPECT_EQ(codesGroup->includedTags(), QList { codes[0] });
}

} // namespace
