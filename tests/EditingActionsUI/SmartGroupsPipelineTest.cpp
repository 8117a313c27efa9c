// Smart groups and smart codes through the pipeline: default names among which kinds, the stored
// query of each combination, empty lists and missing queries, and a combined group gone before
// the run.

#include "EditingActions/VKTCreateSmartGroupAction.h"
#include "EditingActions/VKTCreateSmartTagAction.h"

#include "GroupFixture.h"

#include "ModelKit/Model/VKTQueryTerm.h"
#include "Query/VKTComputationQueryOperation.h"

using namespace GroupTest;

namespace {

using SmartGroups = Groups;

// The stored tree of \a term as "op(leaf…)" with the leaves' operation and represented name.
std::string shape(const VKTQueryTerm *term)
{
    // A term is written as its operation, then the name of its group or code, then its children in
    // brackets. A union of the groups G1 and G2 gives "9(1:G1, 1:G2)"; a term with neither name
    // nor children is just its number.
    if (!term)
        return "none";
    QString text = QString::number(term->operationValue());
    if (const VKTEntityGroup *group = term->representedGroup())
        text += u":"_s + group->name();
    if (const VKTTag *code = term->representedTag())
        text += u":"_s + code->name();
    // This list only tells whether there are children. They are read by index below, so the text
    // shows them in their stored order and can be compared as a string.
    const QList<VKTQueryTerm *> children = term->subTerms();
    if (!children.isEmpty()) {
        QStringList parts;
        for (qsizetype i = 0; i < term->numberOfChildren(); ++i)
            parts.append(QString::fromStdString(shape(term->childAtIndex(i))));
        text += u"("_s + parts.join(u", "_s) + u")"_s;
    }
    return text.toStdString();
}

TEST_F(SmartGroups, ASmartCodeWithoutNameIsNamedAmongAllCodes)
{
    // Neither a name nor a query is given, so the action supplies both: a default name and a query
    // of one term without children.
    const auto first = std::make_shared<VKTCreateSmartTagAction>(project());
    ASSERT_TRUE(perform(first)->isSuccess());
    ASSERT_TRUE(first->tag());
    EXPECT_EQ(first->tag()->name(), u"Smart Code"_s);
    EXPECT_EQ(shape(first->tag()->queryTerm()), "500");
    EXPECT_EQ(first->tag()->creatingUser(), me);
    EXPECT_EQ(undoName(), u"Create Smart Code"_s);

    // The default name is now taken by the first code, and numbering goes on with 2; there is no
    // "(1)".
    const auto second = std::make_shared<VKTCreateSmartTagAction>(project());
    ASSERT_TRUE(perform(second)->isSuccess());
    EXPECT_EQ(second->tag()->name(), u"Smart Code (2)"_s);
    expectSaves();
}

TEST_F(SmartGroups, ASmartMemoGroupIsNamedAmongMemoGroupsOnly)
{
    // Both names are taken by ordinary groups, one of documents and one of memos. The memo group
    // clashes with the second and gets "(2)".
    group(u"Smart Document Group"_s, VKTEntityTypeDocument);
    group(u"Smart Memo Group"_s, VKTEntityTypeMemo);
    const auto memoGroup
        = std::make_shared<VKTCreateSmartGroupAction>(project(), VKTEntityTypeMemo);
    // This one is made for networks, and as no group is called "Smart Network Group" its default
    // name needs no number.
    const auto documentGroup
        = std::make_shared<VKTCreateSmartGroupAction>(project(), VKTEntityTypeNetwork);

    ASSERT_TRUE(perform(memoGroup)->isSuccess());
    ASSERT_TRUE(perform(documentGroup)->isSuccess());
    EXPECT_EQ(memoGroup->entityGroup()->name(), u"Smart Memo Group (2)"_s);
    EXPECT_TRUE(memoGroup->entityGroup()->isSmart());
    EXPECT_EQ(shape(memoGroup->entityGroup()->queryTerm()), "500");
    EXPECT_EQ(documentGroup->entityGroup()->name(), u"Smart Network Group"_s);
    EXPECT_EQ(undoName(), u"Create Smart Group"_s);
    expectSaves();
}

// One way to combine entities, with the tree expected when it is applied to two groups and to two
// codes.
struct CombinationCase
{
    // Also serves as the suffix of the generated test's name, so it must be unique and made of
    // letters, digits or underscores.
    const char *name;
    quint64 operation;
    const char *groupsShape;
    const char *codesShape;
};

class Combination : public SmartGroups, public ::testing::WithParamInterface<CombinationCase>
{
};

TEST_P(Combination, IsStoredAsARootOverOneLeafPerEntity)
{
    const CombinationCase &row = GetParam();
    // The groups can stay empty because the stored query is checked, not what it finds.
    VKTEntityGroup *g1 = group(u"G1"_s, VKTEntityTypeDocument);
    VKTEntityGroup *g2 = group(u"G2"_s, VKTEntityTypeDocument);
    // No name is passed for the group, while the code below gets one, so both ways of naming go
    // through the same combination.
    const auto smartGroup = VKTCreateSmartGroupAction::makeWithGroups(project(), std::nullopt,
                                                                      { g1, g2 }, row.operation);
    const auto smartCode = std::make_shared<VKTCreateSmartTagAction>(
        project(), u"Either"_s, QList { codes[0], codes[1] }, row.operation);

    ASSERT_TRUE(smartGroup);
    ASSERT_TRUE(perform(smartGroup)->isSuccess());
    ASSERT_TRUE(perform(smartCode)->isSuccess());

    // The kind of the smart group is not passed in; it follows from the groups that are combined,
    // here documents.
    EXPECT_EQ(smartGroup->entityGroup()->itemEntityTypeValue(), quint64(VKTEntityTypeDocument));
    EXPECT_EQ(shape(smartGroup->entityGroup()->queryTerm()), row.groupsShape);
    EXPECT_EQ(smartCode->tag()->name(), u"Either"_s);
    EXPECT_EQ(shape(smartCode->tag()->queryTerm()), row.codesShape);
    expectSaves();
}

// The number before the bracket is the operation of the root and changes with the case. The leaves
// do not: 1 stands before a group and 2 before a code, in the order of the list given.
INSTANTIATE_TEST_SUITE_P(
    Cases, Combination,
    ::testing::Values(CombinationCase { "Union", VKTComputationQueryOperationSetUnion,
                                        "9(1:G1, 1:G2)", "9(2:Anger, 2:Joy)" },
                      CombinationCase { "Intersection", VKTComputationQueryOperationSetIntersect,
                                        "8(1:G1, 1:G2)", "8(2:Anger, 2:Joy)" },
                      CombinationCase { "ExactlyOne", VKTComputationQueryOperationSetExactlyOne,
                                        "10(1:G1, 1:G2)", "10(2:Anger, 2:Joy)" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmartGroups, EmptyListsGiveNoSmartGroupAndAPlainSmartCode)
{
    // The two factories differ here. Without groups there is no action at all, so a caller has to
    // check for null; without codes there is an action, and it makes a smart code with the default
    // name and query.
    EXPECT_FALSE(VKTCreateSmartGroupAction::makeWithUnionOfGroups(project(), u"Any"_s, {}));

    const auto code = VKTCreateSmartTagAction::makeWithUnionOfTags(project(), u"Any"_s, {});
    ASSERT_TRUE(perform(code)->isSuccess());
    EXPECT_EQ(code->tag()->name(), u"Smart Code"_s) << "the given name is not used";
    EXPECT_EQ(shape(code->tag()->queryTerm()), "500");
}

TEST_F(SmartGroups, AGroupGoneBeforeTheRunBecomesAnUndefinedLeaf)
{
    VKTEntityGroup *g1 = group(u"G1"_s, VKTEntityTypeMemo);
    VKTEntityGroup *g2 = group(u"G2"_s, VKTEntityTypeMemo);
    const auto action
        = VKTCreateSmartGroupAction::makeWithUnionOfGroups(project(), std::nullopt, { g1, g2 });
    // Deleted after the action was made and before it runs, so the action has to notice during the
    // run that the group is gone.
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(g1); });

    ASSERT_TRUE(perform(action)->isSuccess());
    // The lost group keeps its place as a leaf with operation 0 and no name, and the root still
    // has two children. The run does not fail.
    EXPECT_EQ(shape(action->entityGroup()->queryTerm()), "9(0, 1:G2)");
    expectSaves();
}

TEST_F(SmartGroups, AGivenNameIsCheckedAmongGroupsSmartOrNot)
{
    // An ordinary group, yet it blocks the name for a smart one. The check ignores case, and the
    // message quotes the name as it was given.
    group(u"Feelings"_s, VKTEntityTypeTag);

    const VKTActionResultPtr taken = perform(std::make_shared<VKTCreateSmartGroupAction>(
        project(), u"FEELINGS"_s, VKTEntityTypeTag, nullptr));
    ASSERT_TRUE(taken->isFailure());
    EXPECT_EQ(taken->error().localizedDescription(), u"Group \"FEELINGS\" has a non unique name"_s);

    // The same rule for codes: "joy" clashes with the fixture's code "Joy".
    const VKTActionResultPtr code
        = perform(std::make_shared<VKTCreateSmartTagAction>(project(), u"joy"_s, nullptr));
    ASSERT_TRUE(code->isFailure());
    EXPECT_EQ(code->error().localizedDescription(), u"Code \"joy\" has a non unique name"_s);
    // Neither failed run left a group behind; the one counted is "Feelings".
    EXPECT_EQ(groups(), 1);
}

} // namespace
