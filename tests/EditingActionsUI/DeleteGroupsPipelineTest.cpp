// Deleting groups through the pipeline: the refusal of groups that smart codes and smart groups
// use (its description by the number of groups, its suggestion, nested queries), a set with a
// used and a free group, groups gone before the run, and the tombstones.

#include "EditingActions/VKTDeleteGroupsAction.h"

#include "GroupFixture.h"

#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTQueryTerm.h"

#include <QSet>

using namespace GroupTest;

namespace {

// Builds groups, hangs them into the queries of smart codes and smart groups, and runs the delete
// action on them. The two helpers store queries whose leaves name a group, which is what makes
// that group count as used. Each test then performs one action and reads the outcome from the
// result, from the number of groups left, or from the tombstones. References have to be stored
// before the action runs, because the refusal depends on the queries found at that moment. One
// used group blocks the whole set, so nothing is deleted in part.
class DeleteGroups : public Groups
{
protected:
    // \a owner's query: the union of \a used's leaves, inside an intersection when \a nested.
    void useInSmartCode(VKTTag *owner, const QList<VKTEntityGroup *> &used, bool nested = false)
    {
        // The whole query is built in one stored step. Such steps do not appear as undo steps,
        // which lets the tests read the undo name of the action alone.
        stored([&](Platform::ManagedObjectContext *c) {
            QList<VKTQueryTerm *> leaves;
            for (VKTEntityGroup *g : used)
                leaves.append(VKTQueryTerm::identityTermForEntityGroup(g, c));
            VKTQueryTerm *root = VKTQueryTerm::termWithUnionOfSubTerms(leaves, c);
            // Nested, the tree becomes union, intersection, inner union, leaf. The group then sits
            // three levels below the root, so a search that looks only at the root's direct
            // subterms would miss it.
            if (nested) {
                root = VKTQueryTerm::termWithUnionOfSubTerms(
                    { VKTQueryTerm::termWithIntersectionOfSubTerms(
                        { root, VKTQueryTerm::emptyTermInManagedObjectContext(c) }, c) },
                    c);
            }
            owner->setQueryTerm(root);
        });
    }
    void useInSmartGroup(VKTEntityGroup *owner, VKTEntityGroup *used)
    {
        stored([&](Platform::ManagedObjectContext *c) {
            owner->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(
                { VKTQueryTerm::identityTermForEntityGroup(used, c) }, c));
        });
    }
    QList<VKTEntityGroup *> groupsNamed(const QStringList &names)
    {
        // The result keeps the order of the names, and the expected descriptions list the groups
        // in that order.
        QList<VKTEntityGroup *> made;
        for (const QString &name : names)
            made.append(group(name, VKTEntityTypeDocument));
        return made;
    }
};

TEST_F(DeleteGroups, AGroupOfASmartCodeIsRefusedWithItsNames)
{
    VKTEntityGroup *g = group(u"Site A"_s, VKTEntityTypeDocument);
    useInSmartCode(codes[2], { g });

    const VKTActionResultPtr result = perform(std::make_shared<VKTDeleteGroupsAction>(QList { g }));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTModelErrorDomain"_s, 12));
    // A single group is named between straight quotes; the descriptions for several groups in the
    // cases below use curly ones.
    EXPECT_EQ(result->error().localizedDescription(), u"Unable to delete group \"Site A\""_s);
    EXPECT_EQ(result->error().localizedRecoverySuggestion(),
              u"Please remove the following smart codes to be able to delete the group(s):\n"
              u"Group is used in the following smart codes: \u201CCalm\u201D"_s);
    EXPECT_EQ(groups(), 1);
}

struct CountCase
{
    const char *name;
    // Takes that many names from the front of A to E: 3 gives A, B and C, and no row may ask for
    // more than five.
    int used;
    const char *description;
};

class UsedGroupCount : public DeleteGroups, public ::testing::WithParamInterface<CountCase>
{
};

TEST_P(UsedGroupCount, NamesUpToFourGroups)
{
    const CountCase &row = GetParam();
    const QStringList names { u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s };
    const QList<VKTEntityGroup *> used = groupsNamed(names.mid(0, row.used));
    // One smart code refers to all the groups, so each of them is in use and the description
    // depends on their number alone.
    useInSmartCode(codes[2], used);

    const VKTActionResultPtr result = perform(std::make_shared<VKTDeleteGroupsAction>(used));

    ASSERT_TRUE(result->isFailure());
    // Both sides are compared as UTF-8 bytes, hence the plain char strings in the rows.
    EXPECT_EQ(result->error().localizedDescription().toStdString(), row.description);
}

// The rows lie on either side of the limit: three groups are listed by name, five get the bare
// sentence without names. The generator turns the row's name into the test's suffix, so it must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsedGroupCount,
    ::testing::Values(
        CountCase { "Three", 3,
                    "Unable to delete groups \u201CA\u201D, \u201CB\u201D, \u201CC\u201D" },
        CountCase { "Five", 5, "Unable to delete groups" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeleteGroups, NestedUsesOfSmartCodesAndGroupsAreBothNamed)
{
    VKTEntityGroup *g = group(u"Site A"_s, VKTEntityTypeDocument);
    VKTEntityGroup *free = group(u"Site B"_s, VKTEntityTypeDocument);
    VKTEntityGroup *smart = group(u"Recent"_s, VKTEntityTypeDocument);
    useInSmartCode(codes[2], { g }, true);
    useInSmartGroup(smart, g);

    // The free group comes first, so an action that deleted as it went would already have removed
    // it on reaching the used one.
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTDeleteGroupsAction>(QList { free, g }));

    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().localizedRecoverySuggestion(),
              u"Please remove the following smart codes to be able to delete the group(s):\n"
              u"Group is used in the following smart codes: \u201CCalm\u201D\n"
              u"Please remove the following smart groups to be able to delete the group(s):\n"
              u"Group is used in the following smart groups: \u201CRecent\u201D"_s);
    // The three are the used group, the free group and the smart group that refers to the used
    // one.
    EXPECT_EQ(groups(), 3) << "the free group stays too";
}

TEST_F(DeleteGroups, EveryDeletedGroupLeavesOneTombstone)
{
    const QList<VKTEntityGroup *> doomed { group(u"Site A"_s, VKTEntityTypeDocument),
                                           group(u"Feelings"_s, VKTEntityTypeTag) };
    // The identifiers are collected while the groups still exist, to be matched with the
    // tombstones after the deletion.
    QSet<QByteArray> uuids;
    for (VKTEntityGroup *g : doomed)
        uuids.insert(g->uuidData());
    // A smart group goes too, with its own query.
    VKTEntityGroup *smart = group(u"Recent"_s, VKTEntityTypeDocument);
    stored([&](Platform::ManagedObjectContext *c) {
        smart->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(c));
    });
    uuids.insert(smart->uuidData());

    const auto action
        = std::make_shared<VKTDeleteGroupsAction>(QList { doomed[0], doomed[1], smart });
    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_EQ(groups(), 0);
    const auto tombstones = Platform::ObjectStoreConvenience::findAll(
        *projectContext(), VKTDeletedEntity::entityName());
    ASSERT_EQ(tombstones.size(), 3);
    for (Platform::ManagedObject *object : tombstones) {
        auto *tombstone = dynamic_cast<VKTDeletedEntity *>(object);
        // The entity type is the same for all three, whatever kind of item the group held and
        // whether or not it was smart.
        EXPECT_EQ(tombstone->entityTypeValue(), 11u);
        EXPECT_TRUE(uuids.contains(tombstone->uuidData()));
        EXPECT_EQ(tombstone->userName(), u"Me"_s);
        EXPECT_TRUE(tombstone->deletionDate().isValid());
    }
    EXPECT_EQ(undoName(), u"Delete Group(s)"_s);
    expectSaves();
}

TEST_F(DeleteGroups, GroupsGoneBeforeTheRunDeleteNothing)
{
    VKTEntityGroup *g = group(u"Site A"_s, VKTEntityTypeDocument);
    // The action is created while the group exists and run after its deletion, so it holds a group
    // that is already gone. The outcome is unchanged, not a failure.
    const auto action = std::make_shared<VKTDeleteGroupsAction>(QList { g });
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(g); });

    EXPECT_TRUE(perform(action)->isUnchanged());
    EXPECT_TRUE(undoName().isEmpty());
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*projectContext(),
                                                        VKTDeletedEntity::entityName()),
              0);
}

TEST_F(DeleteGroups, TheCompoundDeleteEntryTakesTheGroupsAmongTheEntities)
{
    VKTEntityGroup *g = group(u"Site A"_s, VKTEntityTypeDocument);
    const auto action
        = VKTDeleteGroupsAction::actionForEntities(QList<VKTEntity *> { codes[0], g });

    ASSERT_TRUE(perform(action)->isSuccess());
    EXPECT_EQ(groups(), 0);
    // The code passed along with the group is left out of the deletion, so all three codes remain.
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*projectContext(), VKTTag::entityName()),
              3);
}

} // namespace
