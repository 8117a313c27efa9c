// Creating groups through the pipeline: names chosen from the base name, from one or two
// members, given names cleaned and checked, members gone before the run, two groups of one name
// in one run, and the create-and-add action with its refusals.

#include "EditingActions/VKTCreateDocumentGroupAction.h"
#include "EditingActions/VKTCreateGroupAndAddEntitiesAction.h"
#include "EditingActions/VKTCreateMemoGroupAction.h"
#include "EditingActions/VKTCreateTagGroupAction.h"

#include "GroupFixture.h"

#include "Actions/VKTCompoundAction.h"

using namespace GroupTest;

namespace {

using CreateGroups = Groups;

// Each row is one naming rule: no members or three give the base name, one member lends its own
// name, two are joined with " + ". A taken name gets a number, starting at (2).
struct NamingCase
{
    const char *name;
    // Passed to mid(), which clips at the end of the list: a row asking for more codes than the
    // fixture holds would hand over fewer, and the includedTags() count would then fail.
    int members; // the first n codes as members
    const char *existing; // a code group of that name before the run, or none
    const char *expected;
};

class GroupNaming : public CreateGroups, public ::testing::WithParamInterface<NamingCase>
{
};

TEST_P(GroupNaming, NamesTheNewGroup)
{
    const NamingCase &row = GetParam();
    // The rival group is stored before the action is even built, so its name is already taken when
    // the new one is chosen.
    if (row.existing)
        group(QString::fromUtf8(row.existing), VKTEntityTypeTag);
    // std::nullopt means that no name was given and one must be chosen. An empty string is
    // something else: GivenGroupName expects that to fail.
    const auto action = std::make_shared<VKTCreateTagGroupAction>(project(), std::nullopt,
                                                                  codes.mid(0, row.members));

    ASSERT_TRUE(perform(action)->isSuccess());

    VKTEntityGroup *made = action->entityGroup();
    // An ASSERT, because the lines below dereference the pointer.
    ASSERT_TRUE(made);
    EXPECT_EQ(made->managedObjectContext(), projectContext().get()) << "the main context's group";
    EXPECT_EQ(made->name(), QString::fromUtf8(row.expected));
    EXPECT_EQ(made->itemEntityTypeValue(), quint64(VKTEntityTypeTag));
    EXPECT_EQ(made->includedTags().size(), row.members);
    EXPECT_EQ(made->creatingUser(), me);
    EXPECT_EQ(undoName(), u"Create Code Group"_s);
    // The metric measures the final name with its number, in QString units: "Anger (2)" gives 9,
    // not the 5 of "Anger".
    EXPECT_EQ(action->metricMeasurements().value(u"NameLength"_s).toInt(),
              QString::fromUtf8(row.expected).size());
    expectSaves();
}

// In OneMemberNameTaken the stored group is "anger" and the result "Anger (2)": names are compared
// without regard to case, while the new group keeps the member's spelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupNaming,
    ::testing::Values(NamingCase { "NoNameNoMembers", 0, nullptr, "Code Group" },
                      NamingCase { "BaseNameTaken", 0, "Code Group", "Code Group (2)" },
                      NamingCase { "OneMember", 1, nullptr, "Anger" },
                      NamingCase { "OneMemberNameTaken", 1, "anger", "Anger (2)" },
                      NamingCase { "TwoMembers", 2, nullptr, "Anger + Joy" },
                      NamingCase { "ThreeMembers", 3, nullptr, "Code Group" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CreateGroups, DocumentGroupsCountFromTwoAndOnlyAmongThemselves)
{
    // A code group and a document bearing the name are no obstacle.
    group(u"Interview 1"_s, VKTEntityTypeTag);
    // One member, so the group takes the document's own name. It comes out without a number
    // although a code group already has that name, because names are unique per kind of group.
    const auto named = std::make_shared<VKTCreateDocumentGroupAction>(project(), std::nullopt,
                                                                      documents.mid(0, 1));
    ASSERT_TRUE(perform(named)->isSuccess());
    EXPECT_EQ(named->entityGroup()->name(), u"Interview 1"_s);

    // No name and no members, so both this action and the next fall back to the base name. They
    // run one after the other, so the second finds the first already stored and moves on to (2).
    const auto first = std::make_shared<VKTCreateDocumentGroupAction>(project());
    ASSERT_TRUE(perform(first)->isSuccess());
    const auto second = std::make_shared<VKTCreateDocumentGroupAction>(project());
    ASSERT_TRUE(perform(second)->isSuccess());
    // Read after both runs, which also shows that the second group did not rename the first.
    EXPECT_EQ(first->entityGroup()->name(), u"Document Group"_s);
    EXPECT_EQ(second->entityGroup()->name(), u"Document Group (2)"_s);
    EXPECT_EQ(undoName(), u"Create Document Group"_s);
}

// A row sets either description or stored and leaves the other null; the test picks its branch by
// description.
struct GivenNameCase
{
    const char *name;
    const char *given;
    const char *description; // the failure's, or none for success
    const char *stored; // the new group's name on success
};

class GivenGroupName : public CreateGroups, public ::testing::WithParamInterface<GivenNameCase>
{
};

TEST_P(GivenGroupName, IsCleanedAndChecked)
{
    const GivenNameCase &row = GetParam();
    // A code group and a memo group exist before each row: the first is a rival for the new code
    // group's name, the second is not. Together they are the 2 groups counted after a refusal.
    group(u"Feelings"_s, VKTEntityTypeTag);
    group(u"Notes"_s, VKTEntityTypeMemo);
    // The QString always fills the optional, so the row with "" tests a name that was given but is
    // empty, not a missing one.
    const auto action = std::make_shared<VKTCreateTagGroupAction>(
        project(), QString::fromUtf8(row.given), QList<VKTTag *> {});

    const VKTActionResultPtr result = perform(action);

    if (row.description) {
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().localizedDescription(), QString::fromUtf8(row.description));
        // Still the two groups from above: a refused name leaves no half-made group behind.
        EXPECT_EQ(groups(), 2);
        EXPECT_FALSE(action->entityGroup());
    } else {
        ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
        EXPECT_EQ(action->entityGroup()->name(), QString::fromUtf8(row.stored));
    }
}

// In "Cleaned" a zero-width space sits between the word and the last blank, so trimming ordinary
// blanks alone would leave it in the name. The refusal of "feelings" quotes the name as given, not
// the stored "Feelings".
INSTANTIATE_TEST_SUITE_P(
    Cases, GivenGroupName,
    ::testing::Values(GivenNameCase { "Blanks", "  \t ", "No group name given.", nullptr },
                      GivenNameCase { "EmptyIsNotNone", "", "No group name given.", nullptr },
                      GivenNameCase { "TakenInOtherCase", "feelings",
                                      "Group \"feelings\" has a non unique name", nullptr },
                      GivenNameCase { "AMemoGroupsName", "Notes", nullptr, "Notes" },
                      GivenNameCase { "Cleaned", "  Topics\u200B ", nullptr, "Topics" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CreateGroups, AMemberDeletedBeforeTheRunIsLeftOut)
{
    // Built while the memo still exists and run after it is gone; the other order would not test a
    // member lost in between.
    const auto action
        = std::make_shared<VKTCreateMemoGroupAction>(project(), std::nullopt, QList { memos[0] });
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(memos[0]); });

    ASSERT_TRUE(perform(action)->isSuccess());
    // The name follows from the members left at the run: with none, the base name is used and not
    // the deleted memo's name. The group is still created, only empty.
    EXPECT_EQ(action->entityGroup()->name(), u"Memo Group"_s);
    EXPECT_TRUE(action->entityGroup()->includedMemos().isEmpty());
}

// Two groups given one name in one run: the second sees the first's name, like two codes
// renamed to one name, and nothing of the run is kept.
TEST_F(CreateGroups, TwoCodeGroupsOfOneNameInOneRunFail)
{
    // The names differ only in case. Neither group exists before the run, so the clash can only be
    // found by looking at what the first action did in the same run.
    const VKTActionResultPtr result = perform(std::make_shared<VKTCompoundAction>(
        QList<VKTActionPtr> {
            std::make_shared<VKTCreateTagGroupAction>(project(), u"Topics"_s, QList<VKTTag *> {}),
            std::make_shared<VKTCreateTagGroupAction>(project(), u"topics"_s, QList<VKTTag *> {}) },
        false, u"Two"_s));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 514));
    // Zero rather than one: the first group, valid by itself, is dropped along with the second.
    EXPECT_EQ(groups(), 0);
}

TEST_F(CreateGroups, CreateAndAddTakesTheKindOfTheEntities)
{
    // No kind and no name are passed. Both come from the entities: two memos make a memo group
    // named after both, with the undo name of a plain memo group creation.
    const auto action = std::make_shared<VKTCreateGroupAndAddEntitiesAction>(
        QList<VKTEntity *> { memos[0], memos[1] }, project());

    ASSERT_TRUE(perform(action)->isSuccess());
    ASSERT_TRUE(action->entityGroup());
    EXPECT_EQ(action->entityGroup()->name(), u"Minutes + Ideas"_s);
    EXPECT_EQ(action->entityGroup()->includedMemos().size(), 2);
    EXPECT_EQ(undoName(), u"Create Memo Group"_s);
    EXPECT_EQ(action->metricMeasurements().value(u"ItemCount"_s).toInt(), 2);
    expectSaves();
}

TEST_F(CreateGroups, CreateAndAddRefusesMixedKindsAndIgnoresGoneEntities)
{
    // One code and one memo: no single kind of group could take both, so the run fails before a
    // group is left in the store.
    const VKTActionResultPtr mixed = perform(std::make_shared<VKTCreateGroupAndAddEntitiesAction>(
        QList<VKTEntity *> { codes[0], memos[0] }, project()));
    ASSERT_TRUE(mixed->isFailure());
    EXPECT_TRUE(mixed->error().hasDomainAndCode(u"VKTErrorDomain"_s, 269));
    EXPECT_EQ(mixed->error().localizedDescription(), u"Unsupported ItemEntityType"_s);
    EXPECT_EQ(groups(), 0);

    // Built before the memo is deleted, so the action holds an entity that is gone when it runs.
    const auto gone = std::make_shared<VKTCreateGroupAndAddEntitiesAction>(
        QList<VKTEntity *> { memos[1] }, project());
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(memos[1]); });
    // Unchanged, not failed, and no empty group appears. VKTCreateMemoGroupAction differs here:
    // with its one memo gone it still creates a group.
    EXPECT_TRUE(perform(gone)->isUnchanged());
    EXPECT_EQ(groups(), 0);
}

// Entities of a kind no group holds (here users) come from stored data or a drop: a failure
// instead of the programming-error stop.
TEST_F(CreateGroups, CreateAndAddRefusesAKindGroupsDoNotHold)
{
    const VKTActionResultPtr result = perform(
        std::make_shared<VKTCreateGroupAndAddEntitiesAction>(QList<VKTEntity *> { me }, project()));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 269));
    // The error code is the same as for mixed kinds, so the text is what tells the two refusals
    // apart.
    EXPECT_EQ(result->error().localizedDescription(), u"No action for entity type 4"_s);
    EXPECT_EQ(groups(), 0);
}

} // namespace
