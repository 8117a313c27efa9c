// Group membership through the pipeline: adding members already there or not, smart groups (also
// when the import performs without a validation), ad hoc networks, removing from several groups
// and from a group deleted meanwhile, and adding to several groups at once with its refusals.

#include "EditingActions/VKTAddDocumentsToGroupAction.h"
#include "EditingActions/VKTAddEntitiesToGroupsAction.h"
#include "EditingActions/VKTAddNetworksToGroupAction.h"
#include "EditingActions/VKTAddTagsToGroupAction.h"
#include "EditingActions/VKTRemoveMemosFromGroupAction.h"
#include "EditingActions/VKTRemoveTagsFromGroupAction.h"

#include "GroupFixture.h"

#include "ModelKit/Model/VKTQueryTerm.h"

using namespace GroupTest;
using namespace PipelineTest;

namespace {

using Membership = Groups;

// Both documents are members before the run, so the add finds nothing to do. An unchanged run must
// keep the group's old stamp and name no undo step.
TEST_F(Membership, AddingDocumentsAllInTheGroupChangesNothing)
{
    VKTEntityGroup *g = group(u"Site A"_s, VKTEntityTypeDocument, objects(documents.mid(0, 2)));

    EXPECT_TRUE(perform(std::make_shared<VKTAddDocumentsToGroupAction>(documents.mid(0, 2), g))
                    ->isUnchanged());
    EXPECT_EQ(g->modificationDate(), longAgo());
    EXPECT_TRUE(undoName().isEmpty());
}

// The group starts with documents[0], and the request lists documents[0] once and documents[1]
// twice. Only documents[1] is new and its repeat adds no second membership, so the group ends with
// two documents.
TEST_F(Membership, AddingOneNewDocumentStampsTheGroupAndKeepsOneMembershipEach)
{
    VKTEntityGroup *g = group(u"Site A"_s, VKTEntityTypeDocument, objects(documents.mid(0, 1)));
    const auto action = std::make_shared<VKTAddDocumentsToGroupAction>(
        QList { documents[0], documents[1], documents[1] }, g);

    ASSERT_TRUE(perform(action)->isSuccess());
    EXPECT_EQ(g->includedDocuments().size(), 2);
    EXPECT_NE(g->modificationDate(), longAgo());
    EXPECT_EQ(g->modifyingUser(), me);
    EXPECT_EQ(undoName(), u"Add Document(s) to Group"_s);
    // The metric counts the list as it was handed in: three entries, though one was a member
    // already and one was a repeat.
    EXPECT_EQ(action->metricMeasurements().value(u"ItemCount"_s).toInt(), 3);
    expectSaves();
}

// A query term is what makes a group smart here. The same add action is run twice, first through
// the pipeline with its validation and then by calling its perform step alone, so both ways have
// to turn the members away.
TEST_F(Membership, ASmartGroupTakesNoMembersAlsoWithoutValidation)
{
    VKTEntityGroup *smart = group(u"Smart"_s, VKTEntityTypeTag);
    // The query term is stored before the action is built, so the action meets a group that is
    // smart already.
    stored([&](Platform::ManagedObjectContext *c) {
        smart->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(c));
    });
    const auto add = std::make_shared<VKTAddTagsToGroupAction>(codes, smart);
    EXPECT_TRUE(perform(add)->isUnchanged());

    // The document-group import performs the add step directly, without its validation.
    const auto direct
        = scripted(u"Import"_s, ScriptedAction::Needs::Project,
                   [add](VKTActionContext &context) { return add->performWithContext(context); });
    // The scripted action hands on the result of the inner step, so the type checked below is the
    // one performWithContext gave by itself.
    const VKTActionResultPtr result = perform(direct);

    EXPECT_TRUE(result->isUnchanged()) << result->description().toStdString();
    EXPECT_TRUE(smart->includedTags().isEmpty());
    EXPECT_EQ(smart->modificationDate(), longAgo());
    expectSaves();
}

// The import's direct perform with members that are all in the group: nothing changes, so the
// group keeps its stamp.
TEST_F(Membership, ADirectAddOfMembersAlreadyThereLeavesTheStamp)
{
    // The only document asked for is the group's only member, so the perform step has to notice by
    // itself that nothing is new.
    VKTEntityGroup *g = group(u"Site A"_s, VKTEntityTypeDocument, objects(documents.mid(0, 1)));
    const auto add = std::make_shared<VKTAddDocumentsToGroupAction>(documents.mid(0, 1), g);
    const auto direct
        = scripted(u"Import"_s, ScriptedAction::Needs::Project,
                   [add](VKTActionContext &context) { return add->performWithContext(context); });

    EXPECT_TRUE(perform(direct)->isUnchanged());
    EXPECT_EQ(g->modificationDate(), longAgo());
}

// Joining a group turns an ad hoc network into a kept one: the run clears the ad hoc flag and
// leaves the network not dirty, as one edit with its own undo name.
TEST_F(Membership, AnAdHocNetworkPutIntoAGroupIsKept)
{
    VKTEntityGroup *g = group(u"Maps"_s, VKTEntityTypeNetwork);

    ASSERT_TRUE(
        perform(std::make_shared<VKTAddNetworksToGroupAction>(QList { network }, g))->isSuccess());
    EXPECT_FALSE(network->adHocValue());
    EXPECT_FALSE(network->dirtyValue());
    EXPECT_EQ(undoName(), u"Add Network(s) to Group"_s);
}

// Both groups are passed to the action, but only the first holds codes[0]. It keeps codes[1] and
// gets a new date and the current user; the second group is a target too, yet its old date must
// stand.
TEST_F(Membership, RemovingStampsOnlyTheGroupsThatHeldTheMember)
{
    VKTEntityGroup *holding = group(u"Feelings"_s, VKTEntityTypeTag, objects(codes.mid(0, 2)));
    VKTEntityGroup *other = group(u"Other"_s, VKTEntityTypeTag, objects(codes.mid(1, 1)));

    ASSERT_TRUE(perform(std::make_shared<VKTRemoveTagsFromGroupAction>(QList { codes[0] },
                                                                       QList { holding, other }))
                    ->isSuccess());
    EXPECT_EQ(holding->includedTags(), QList { codes[1] });
    EXPECT_EQ(holding->modifyingUser(), me);
    EXPECT_NE(holding->modificationDate(), longAgo());
    EXPECT_EQ(other->modificationDate(), longAgo());
    EXPECT_EQ(undoName(), u"Remove Code(s) from Group"_s);
    expectSaves();
}

// The group holds memos[0] and the request names memos[1], so there is no membership to take away,
// and neither a stamp nor an undo step may result.
TEST_F(Membership, RemovingAMemoNoGroupHoldsIsUnchanged)
{
    VKTEntityGroup *g = group(u"Notes"_s, VKTEntityTypeMemo, objects(memos.mid(0, 1)));

    EXPECT_TRUE(perform(std::make_shared<VKTRemoveMemosFromGroupAction>(QList { memos[1] }, g))
                    ->isUnchanged());
    EXPECT_EQ(g->modificationDate(), longAgo());
    EXPECT_TRUE(undoName().isEmpty());
}

// A group deleted between building the action and its run: nothing is removed, so the run is
// unchanged and leaves no empty undo step.
TEST_F(Membership, RemovingFromAGroupDeletedMeanwhileIsUnchanged)
{
    VKTEntityGroup *g = group(u"Feelings"_s, VKTEntityTypeTag, objects(codes));
    // The action has to be built while the group still exists and run after the deletion. With the
    // order swapped, the test would no longer cover a group that vanishes between the two.
    const auto action = std::make_shared<VKTRemoveTagsFromGroupAction>(codes, g);
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(g); });

    EXPECT_TRUE(perform(action)->isUnchanged());
    EXPECT_TRUE(undoName().isEmpty());
}

// One row for each way a request can mix types. Each row sets just one of the two flags, so a
// failure points to a single cause.
struct RefusalCase
{
    // Becomes part of the test's name through the generator below, so it may hold only letters,
    // digits and underscores and must be unique among the rows.
    const char *name;
    bool memoGroup; // a memo group beside the code group
    bool memoEntity; // a memo among the codes
    // Compared with the whole localized description, so a change of wording in the action has to
    // be repeated here.
    const char *description;
};

class AddToGroupsRefusal : public Membership, public ::testing::WithParamInterface<RefusalCase>
{
};

// The code group and codes[0] fit each other and are in both rows; the row's flag adds the one
// thing that does not fit. The code group must stay empty, so a refusal may not leave the matching
// code behind as a partial result.
TEST_P(AddToGroupsRefusal, FailsWith270AndChangesNothing)
{
    const RefusalCase &row = GetParam();
    VKTEntityGroup *codeGroup = group(u"Feelings"_s, VKTEntityTypeTag);
    QList<VKTEntityGroup *> targets { codeGroup };
    if (row.memoGroup)
        targets.append(group(u"Notes"_s, VKTEntityTypeMemo));
    QList<VKTEntity *> entities { codes[0] };
    if (row.memoEntity)
        entities.append(memos[0]);
    const auto action = std::make_shared<VKTAddEntitiesToGroupsAction>(entities, targets);

    const VKTActionResultPtr result = perform(action);

    // An assertion that ends the test, because the error checks below mean something only for a
    // failed result.
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 270));
    EXPECT_EQ(result->error().localizedDescription(), QString::fromUtf8(row.description));
    EXPECT_TRUE(codeGroup->includedTags().isEmpty());
    // The type follows the groups, not the entities. With a code group and a memo group there is
    // no common type and it is 0; with a memo among the codes but only a code group it is still
    // the code type.
    EXPECT_EQ(action->itemEntityType(), row.memoGroup ? 0u : quint64(VKTEntityTypeTag));
}

// The lambda names each test after its row, so a failure shows the case instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddToGroupsRefusal,
    ::testing::Values(RefusalCase { "TwoItemTypes", true, false, "Multiple group types given." },
                      RefusalCase { "AMemoAmongCodes", false, true,
                                    "Incompatible group/entity types. (Error code: 270)" }),
    [](const auto &info) { return std::string(info.param.name); });

// A smart group among the targets is passed over rather than refused. Alone it leaves the run
// unchanged; beside a plain group the run succeeds and only the plain group gets the codes.
TEST_F(Membership, AddingToSeveralGroupsSkipsTheSmartOnes)
{
    VKTEntityGroup *smart = group(u"Smart"_s, VKTEntityTypeTag);
    stored([&](Platform::ManagedObjectContext *c) {
        smart->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(c));
    });
    EXPECT_TRUE(perform(std::make_shared<VKTAddEntitiesToGroupsAction>(
                            QList<VKTEntity *> { codes[0] }, QList { smart }))
                    ->isUnchanged());

    VKTEntityGroup *plain = group(u"Feelings"_s, VKTEntityTypeTag);
    const auto action = std::make_shared<VKTAddEntitiesToGroupsAction>(
        QList<VKTEntity *> { codes[0], codes[1] }, QList { smart, plain });
    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_EQ(plain->includedTags().size(), 2);
    EXPECT_TRUE(smart->includedTags().isEmpty());
    EXPECT_EQ(undoName(), u"Add Code(s) to Group"_s);
    // Both metrics describe the request, not the memberships made: two codes rather than code and
    // group pairs, and two groups although the smart one was skipped.
    const QVariantMap measurements = action->metricMeasurements();
    EXPECT_EQ(measurements.value(u"ItemCount"_s).toInt(), 2);
    EXPECT_EQ(measurements.value(u"NumGroups"_s).toInt(), 2);
    expectSaves();
}

} // namespace
