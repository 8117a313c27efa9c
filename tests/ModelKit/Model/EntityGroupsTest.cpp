// Groups: the consistency checks of a save (one table: item type, smart groups with members,
// members of the wrong kind), the deletion guard that names the smart codes and smart groups
// whose definitions reach the group, and the item-type backup that a deleted group still
// answers.

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/Error.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The model's error codes of a failed save, also when it combined several.
QList<qint64> modelCodesOf(const Platform::Error &error)
{
    // A save that fails on one check reports that error itself; one that fails on several wraps
    // them in a single error with the details inside. Putting the lone error into a list of one
    // lets the same loop handle both.
    const QList<Platform::Error> errors = error.code() == Platform::ValidationMultipleErrorsError
        ? error.detailedErrors()
        : QList<Platform::Error> { error };
    QList<qint64> codes;
    for (const Platform::Error &each : errors) {
        // Errors of other domains are dropped, so a comparison with the result speaks of the
        // model's own checks only.
        if (each.domain() == VKTModelErrorDomain)
            codes.append(each.code());
    }
    return codes;
}

// The model's error of \a code in a failed save.
Platform::Error modelErrorOf(const Platform::Error &error, qint64 code)
{
    // Unwraps a combined error as modelCodesOf does, but returns the whole error so that its texts
    // can be compared.
    const QList<Platform::Error> errors = error.code() == Platform::ValidationMultipleErrorsError
        ? error.detailedErrors()
        : QList<Platform::Error> { error };
    for (const Platform::Error &each : errors) {
        if (each.domain() == VKTModelErrorDomain && each.code() == code)
            return each;
    }
    // Without a match the caller gets a default error, and its text comparisons fail instead of
    // the helper.
    return {};
}

// Deliberately not a test class: it is mixed into one fixture with parameters and one without, and
// each of these already brings its own testing::Test base. Deriving from it here too would give
// them two.
class EntityGroupFixture
{
public:
    VKTManagedObjectContext *context() const { return stores.project(); }

    // Takes the item type as a plain number and checks nothing, so a test can also build a group
    // of a type that the save must refuse.
    VKTEntityGroup *group(quint64 itemType, const QString &name = u"Group"_s)
    {
        VKTEntityGroup *group = VKTEntityGroup::insertInManagedObjectContext(context());
        group->setName(name);
        group->setItemEntityTypeValue(itemType);
        return group;
    }

    // A new query term, below \a above when given.
    Platform::ManagedObject *term(Platform::ManagedObject *above = nullptr)
    {
        // A term made without a parent is a root. The caller has to give it an owner, through
        // owningTag or owningGroup, before the context is saved.
        Platform::ManagedObject *term = context()->insertNewObject(u"QueryTerm"_s);
        term->setValue(u"operation"_s, 1);
        if (above)
            term->setToOne(u"superTerm"_s, above);
        return term;
    }

    ModelKitTest::ModelStores stores;
};

// One group to build and the outcome of saving it. With an expected code of 0 the description is
// not looked at.
struct GroupConsistencyCase
{
    const char *name;
    quint64 itemType;
    bool smart;
    std::function<void(VKTEntityGroup *, Platform::ManagedObjectContext *)> members;
    qint64 expected; // 0: the save passes
    const char *description;
};

class GroupConsistency : public ::testing::TestWithParam<GroupConsistencyCase>,
                         public EntityGroupFixture
{
};

// Nothing is checked while the group is put together: a smart group accepts members and a code
// group accepts a memo until the save decides.
TEST_P(GroupConsistency, DecidesTheSave)
{
    // The local variable hides the method of the same name, so the call needs this.
    VKTEntityGroup *group = this->group(GetParam().itemType, u"Interviews"_s);
    // No flag makes a group smart; owning a query term does. The term is attached from its own
    // side.
    if (GetParam().smart)
        term()->setToOne(u"owningGroup"_s, group);
    GetParam().members(group, context());
    Platform::Error error;
    const bool saved = context()->save(&error);
    if (!GetParam().expected) {
        EXPECT_TRUE(saved) << error.localizedDescription().toStdString();
        return;
    }
    ASSERT_FALSE(saved);
    // The whole list is compared, not just searched: a group that breaks two rules must still
    // report a single code.
    EXPECT_EQ(modelCodesOf(error), QList<qint64> { GetParam().expected });
    const Platform::Error found = modelErrorOf(error, GetParam().expected);
    EXPECT_EQ(found.localizedDescription(), QString::fromUtf8(GetParam().description));
    EXPECT_EQ(found.localizedRecoverySuggestion(), u"Please remove group."_s);
}

// A row without members still needs something to call, since calling an empty std::function
// throws.
const auto noMembers = [](VKTEntityGroup *, Platform::ManagedObjectContext *) {};
// This filler and the three below each use one fixed set, whatever the item type of the group.
// That is what allows a row to pair a group with members of the wrong kind.
const auto withADocument = [](VKTEntityGroup *group, Platform::ManagedObjectContext *context) {
    group->includedDocumentsSet().add(VKTDocument::insertInManagedObjectContext(context));
};
const auto withAMemo = [](VKTEntityGroup *group, Platform::ManagedObjectContext *context) {
    group->includedMemosSet().add(VKTMemo::insertInManagedObjectContext(context));
};
const auto withACode = [](VKTEntityGroup *group, Platform::ManagedObjectContext *context) {
    group->includedTagsSet().add(VKTTag::insertInManagedObjectContext(context));
};
const auto withANetwork = [](VKTEntityGroup *group, Platform::ManagedObjectContext *context) {
    group->includedNetworksSet().add(VKTNetwork::insertInManagedObjectContext(context));
};

// The rows also fix which rule wins. Type 6 with a memo reports only the type, not the member. A
// smart group of type 8 with a network breaks both the smart rule and the member rule and reports
// only the smart one. The member's kind is the complaint only for a group that has an allowed type
// and is not smart.
INSTANTIATE_TEST_SUITE_P(
    Groups, GroupConsistency,
    ::testing::Values(
        GroupConsistencyCase { "DocumentGroupWithADocument", 3, false, withADocument, 0, "" },
        GroupConsistencyCase { "MemoGroupWithAMemo", 7, false, withAMemo, 0, "" },
        GroupConsistencyCase { "CodeGroupWithACode", 8, false, withACode, 0, "" },
        GroupConsistencyCase { "NetworkGroupWithANetwork", 12, false, withANetwork, 0, "" },
        GroupConsistencyCase { "EmptySmartGroup", 3, true, noMembers, 0, "" },
        GroupConsistencyCase { "QuotationGroup", 6, false, noMembers,
                               VKTModelErrorGroupMemberTypeNotAllowed,
                               "Type of group members of group Interviews not allowed: 6." },
        GroupConsistencyCase { "QuotationGroupWithMembersToo", 6, false, withAMemo,
                               VKTModelErrorGroupMemberTypeNotAllowed,
                               "Type of group members of group Interviews not allowed: 6." },
        GroupConsistencyCase { "SmartGroupWithItsOwnKind", 3, true, withADocument,
                               VKTModelErrorSmartGroupWithMembers,
                               "Smart group Interviews cannot include explicit members." },
        GroupConsistencyCase { "SmartGroupWithANetwork", 8, true, withANetwork,
                               VKTModelErrorSmartGroupWithMembers,
                               "Smart group Interviews cannot include explicit members." },
        GroupConsistencyCase { "CodeGroupWithAMemo", 8, false, withAMemo,
                               VKTModelErrorWrongGroupMemberType,
                               "Wrong type of group members of group Interviews." },
        GroupConsistencyCase { "DocumentGroupWithANetwork", 3, false, withANetwork,
                               VKTModelErrorWrongGroupMemberType,
                               "Wrong type of group members of group Interviews." }),
    [](const auto &info) { return std::string(info.param.name); });

class Groups : public ::testing::Test, public EntityGroupFixture
{
};

// The definitions are trees of terms in which only the root knows its owner. The guard therefore
// has to get from the term that names the group up through its parents: one step to the code
// "Doubtful", two to the group "Recent". Both must appear in the suggestion, each in the list of
// its kind.
TEST_F(Groups, AGroupUsedByANestedSmartTermCannotBeDeleted)
{
    VKTEntityGroup *used = group(VKTEntityTypeDocument, u"Interviews"_s);
    // A smart code whose definition names the group directly...
    VKTTag *smartCode = VKTTag::insertInManagedObjectContext(context());
    smartCode->setName(u"Doubtful"_s);
    Platform::ManagedObject *codeRoot = term();
    codeRoot->setToOne(u"owningTag"_s, smartCode);
    term(codeRoot)->setToOne(u"representedGroup"_s, used);
    // ...and a smart group reaching it two levels down.
    VKTEntityGroup *smartGroup = group(VKTEntityTypeDocument, u"Recent"_s);
    Platform::ManagedObject *groupRoot = term();
    groupRoot->setToOne(u"owningGroup"_s, smartGroup);
    // The inner call makes the term in the middle, the outer one the leaf that names the group. A
    // guard that looked only at the direct parent of the leaf would miss "Recent".
    term(term(groupRoot))->setToOne(u"representedGroup"_s, used);
    ASSERT_TRUE(context()->save());

    // Only marks the group as deleted; the refusal comes with the save.
    context()->deleteObject(used);
    Platform::Error error;
    ASSERT_FALSE(context()->save(&error));
    const Platform::Error refused = modelErrorOf(error, VKTModelErrorSmartEntityDependency);
    EXPECT_EQ(refused.localizedDescription(), u"Unable to delete group \"Interviews\""_s);
    EXPECT_EQ(refused.localizedRecoverySuggestion(),
              u"Please remove the following smart codes or smart groups to be able to delete "
              "this group.\nGroup is used in the following smart codes: \u201CDoubtful\u201D\n"
              "Group is used in the following smart groups: \u201CRecent\u201D"_s);
    // The check can also be asked directly, with no place for an error, and gives the same answer
    // while the deletion is pending.
    EXPECT_FALSE(used->validateForDelete(nullptr));

    // A refused save leaves the deletion pending. Without the rollback the next save would be
    // refused again because of the first group, and the group that nothing uses could not show
    // that it goes.
    context()->rollback();
    VKTEntityGroup *unused = group(VKTEntityTypeMemo);
    ASSERT_TRUE(context()->save());
    context()->deleteObject(unused);
    EXPECT_TRUE(context()->save());
}

// The smart codes and groups deleted together with a group take their terms along: only those
// left standing for the group refuse its deletion.
TEST_F(Groups, AGroupDeletedWithEverySmartEntityUsingItGoes)
{
    // Same two definitions as in the test before: a code one level above its use of the group, a
    // smart group two levels above. What differs is which owners are deleted along with it.
    VKTEntityGroup *used = group(VKTEntityTypeDocument, u"Interviews"_s);
    VKTTag *smartCode = VKTTag::insertInManagedObjectContext(context());
    smartCode->setName(u"Doubtful"_s);
    Platform::ManagedObject *codeRoot = term();
    codeRoot->setToOne(u"owningTag"_s, smartCode);
    term(codeRoot)->setToOne(u"representedGroup"_s, used);
    VKTEntityGroup *smartGroup = group(VKTEntityTypeDocument, u"Recent"_s);
    Platform::ManagedObject *groupRoot = term();
    groupRoot->setToOne(u"owningGroup"_s, smartGroup);
    term(term(groupRoot))->setToOne(u"representedGroup"_s, used);
    ASSERT_TRUE(context()->save());

    // With the smart code only, the smart group still stands for the group and alone is named.
    context()->deleteObject(smartCode);
    // The code takes its root term and, through it, the sub-term that names the group, so
    // "Doubtful" must drop out of the message. With no code left, the part about smart codes is
    // missing altogether, not shown as an empty list.
    context()->deleteObject(used);
    Platform::Error error;
    ASSERT_FALSE(context()->save(&error));
    EXPECT_EQ(modelErrorOf(error, VKTModelErrorSmartEntityDependency).localizedRecoverySuggestion(),
              u"Please remove the following smart codes or smart groups to be able to delete "
              "this group.\nGroup is used in the following smart groups: \u201CRecent\u201D"_s);

    // There is no rollback in between: the deletions of the code and the group are still pending
    // from the refused save. This adds the last user, and all three go in one save.
    context()->deleteObject(smartGroup);
    EXPECT_TRUE(context()->save(&error)) << error.debugDescription().toStdString();
}

TEST_F(Groups, TheBackupKeepsTheLastItemType)
{
    VKTEntityGroup *group = this->group(VKTEntityTypeDocument);
    ModelKitTest::KeyPathRecorder recorder;
    // Observed only after the helper has set the first item type, so the one path recorded below
    // belongs to the change to codes.
    group->addObserver(&recorder, u"itemEntityTypeBackupValue"_s, {}, nullptr);
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    EXPECT_EQ(recorder.paths, QStringList { u"itemEntityTypeBackupValue"_s });
    group->setItemEntityType(QVariant()); // nil leaves the backup
    EXPECT_EQ(group->itemEntityTypeBackupValue(), VKTEntityTypeTag);
    // The recorder is a local object and the group outlives it, so it has to be taken off before
    // the test ends.
    group->removeObserver(&recorder, u"itemEntityTypeBackupValue"_s, nullptr);
    // Unsaved and without item type, the group has no saved value either: the backup answers.
    EXPECT_TRUE(VKTResultTypeEquals(VKTResultTypeFromEntity(group),
                                    VKTResultTypeWithItemEntityType(VKTEntityTypeTag)));
}

// Both observed values are derived: one from the set that fits the item type, the other from the
// owned term. The test changes what they are derived from and expects the observers to be told.
TEST_F(Groups, MembersAreTheSetOfTheItemType)
{
    VKTEntityGroup *codes = group(VKTEntityTypeTag);
    VKTTag *code = VKTTag::insertInManagedObjectContext(context());
    ModelKitTest::KeyPathRecorder recorder;
    codes->addObserver(&recorder, u"includedEntities"_s, {}, nullptr);
    codes->addObserver(&recorder, u"smart"_s, {}, nullptr);
    // Goes through the set of tags, yet observers of includedEntities have to hear of it, because
    // for this item type that set is the answer.
    codes->includedTagsSet().add(code);
    EXPECT_EQ(codes->includedEntities(), QList<Platform::ManagedObject *> { code });
    EXPECT_FALSE(codes->isSmart());
    // The term is given its owner, and nothing is called on the group itself. The group is now
    // smart and has a member, which a save would refuse; this test does not save.
    term()->setToOne(u"owningGroup"_s, codes);
    EXPECT_TRUE(codes->isSmart());
    // One entry for each change: adding a member does not announce smart, and gaining a term does
    // not announce the members.
    EXPECT_EQ(recorder.paths, (QStringList { u"includedEntities"_s, u"smart"_s }));
    codes->removeObserver(&recorder, u"includedEntities"_s, nullptr);
    codes->removeObserver(&recorder, u"smart"_s, nullptr);
    // Quotations cannot be grouped, so there is no set to answer with. The result is no value at
    // all, different from the empty list of a group that merely has no members.
    EXPECT_FALSE(group(VKTEntityTypeQuotation)->includedEntities().has_value());
}

} // namespace
