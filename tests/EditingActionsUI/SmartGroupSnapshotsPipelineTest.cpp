// Snapshots of smart groups through the pipeline: the new ordinary group's name with the lowest
// free snapshot number, its members, colour and comment, the smart group untouched; empty finds;
// ordinary and vanished groups skipped; two kinds in one run; a name too long to number; undo.

#include "EditingActions/VKTCreateSmartGroupAction.h"
#include "EditingActions/VKTSnapshotSmartGroupsAction.h"

#include "GroupFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"

#include <QLocale>

using namespace GroupTest;

namespace {

// Adds to the group fixture what the tests below share: a fixed locale, ways to make smart groups
// and run the snapshot action, and the expected text of a snapshot's comment.
class SmartGroupSnapshots : public Groups
{
protected:
    void SetUp() override
    {
        // The snapshot's comment holds a date formatted by the default locale, and commentFor()
        // formats its expectation the same way. Fixing the locale first keeps both sides equal on
        // a machine with other regional settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Groups::SetUp();
    }
    // The default locale is global to the process, so it is put back for the tests that run after
    // this one.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // A smart group named \a name over the union of \a groups.
    VKTEntityGroup *smart(const QString &name, const QList<VKTEntityGroup *> &groups)
    {
        // The factory may return null, as it does for an empty list of groups, so the action is
        // checked before it is run. The group is made by a run of its own, which is why tests take
        // their counts of groups and undo steps after calling this.
        const auto action
            = VKTCreateSmartGroupAction::makeWithUnionOfGroups(project(), name, groups);
        EXPECT_TRUE(action && perform(action)->isSuccess());
        return action ? action->entityGroup() : nullptr;
    }
    VKTActionResultPtr snapshot(const QList<VKTEntityGroup *> &groups)
    {
        return perform(std::make_shared<VKTSnapshotSmartGroupsAction>(groups));
    }
    VKTEntityGroup *named(const QString &name) const
    {
        // The comparison is exact and case-sensitive, and null means that no group has the name,
        // so the tests use it both to fetch a snapshot and to prove that one is absent.
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *projectContext(), VKTEntityGroup::entityName()))
            if (auto *group = dynamic_cast<VKTEntityGroup *>(object); group->name() == name)
                return group;
        return nullptr;
    }
    static QString commentFor(const VKTEntityGroup *group, qsizetype count, const char *kind,
                              const QString &smartName)
    {
        // The time comes from the group's own creation date rather than from the clock, so the
        // check does not depend on when it runs. With a count of 2, kind "documents" and smart
        // group Found, the text after the date is "(Me): Created snapshot with 2 documents from
        // smart group: Found". All four values go into one arg() call, so a percent sign in a name
        // is not taken for a placeholder.
        return u"%1 (Me): Created snapshot with %2 %3 from smart group: %4"_s.arg(
            QLocale().toString(group->creationDate().toLocalTime(), QLocale::ShortFormat),
            QString::number(count), QString::fromLatin1(kind), smartName);
    }
};

TEST_F(SmartGroupSnapshots, FreezeWhatTheSmartGroupFindsIntoANumberedGroup)
{
    VKTEntityGroup *interviews
        = group(u"Interviews"_s, VKTEntityTypeDocument, objects(documents.mid(0, 2)));
    VKTEntityGroup *finder = smart(u"Found"_s, { interviews });
    ASSERT_TRUE(finder);
    stored([&](Platform::ManagedObjectContext *c) {
        auto *colour = VKTColor::insertInManagedObjectContext(c);
        colour->setName(u"Teal"_s);
        finder->setColor(colour);
    });
    // Counted once the ordinary and the smart group exist, so later differences come from
    // snapshots alone.
    const qint64 before = groups();

    ASSERT_TRUE(snapshot({ finder })->isSuccess());
    EXPECT_EQ(undoName(), u"Create Smart Group Snapshot(s)"_s);
    VKTEntityGroup *first = named(u"Found [SN 1]"_s);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isSmart());
    EXPECT_EQ(first->itemEntityTypeValue(), quint64(VKTEntityTypeDocument));
    EXPECT_EQ(first->includedDocuments().size(), 2);
    EXPECT_TRUE(first->includedDocuments().contains(documents[0]));
    // Both groups must refer to the one stored colour object; an equal copy of it would not pass.
    EXPECT_EQ(first->color(), finder->color());
    EXPECT_EQ(first->creatingUser(), me);
    ASSERT_EQ(first->comments().size(), 1);
    EXPECT_EQ(first->comments().first()->plainText(),
              commentFor(first, 2, "documents", u"Found"_s));
    EXPECT_EQ(first->comments().first()->creatingUser(), me);
    // The smart group itself is as it was.
    EXPECT_EQ(finder->name(), u"Found"_s);
    EXPECT_TRUE(finder->isSmart());
    EXPECT_TRUE(finder->comments().isEmpty());
    expectSaves();

    // SN 1 is taken, so this run gets SN 2. Deleting the first snapshot then frees 1, and the
    // third run takes it although 2 is still in use: the number is the lowest free one, not the
    // highest plus one. The count goes +1, +1, -1, +1, which leaves two more than before.
    ASSERT_TRUE(snapshot({ finder })->isSuccess());
    EXPECT_TRUE(named(u"Found [SN 2]"_s));
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(first); });
    ASSERT_TRUE(snapshot({ finder })->isSuccess());
    EXPECT_TRUE(named(u"Found [SN 1]"_s));
    EXPECT_EQ(groups(), before + 2);

    // Only the third run is taken back, so SN 2 stays and the count is one above the start. Redo
    // has to bring back the comment together with the group.
    controller->undoManager()->undo();
    EXPECT_FALSE(named(u"Found [SN 1]"_s));
    EXPECT_EQ(groups(), before + 1);
    controller->undoManager()->redo();
    ASSERT_TRUE(named(u"Found [SN 1]"_s));
    EXPECT_EQ(named(u"Found [SN 1]"_s)->comments().size(), 1);
    expectSaves();
}

TEST_F(SmartGroupSnapshots, SkipWhatIsNotSmartAndCountEmptyFinds)
{
    VKTEntityGroup *plain = group(u"Plain"_s, VKTEntityTypeDocument, objects(documents));
    VKTEntityGroup *empty = group(u"Empty"_s, VKTEntityTypeDocument);
    // A smart group over an empty group finds nothing, yet it is still smart and so still gets a
    // snapshot.
    VKTEntityGroup *nothing = smart(u"Nothing"_s, { empty });
    VKTEntityGroup *gone = smart(u"Gone"_s, { plain });
    // The group is deleted before the snapshot action is made, while its pointer is still handed
    // to the action further down.
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(gone); });
    const qint64 before = groups();
    const QString undoBefore = undoName();

    // With no smart group in the list there is nothing to do: the result is Unchanged, no group is
    // added and the name of the last undo step stays as it was.
    const auto onlyPlain = std::make_shared<VKTSnapshotSmartGroupsAction>(QList { plain });
    EXPECT_EQ(perform(onlyPlain)->type(), VKTActionResult::Unchanged);
    EXPECT_EQ(groups(), before);
    EXPECT_EQ(undoName(), undoBefore);

    // The ordinary and the deleted group are passed over without failing the run, so one group
    // comes out of three entries.
    ASSERT_TRUE(snapshot({ plain, gone, nothing })->isSuccess());
    EXPECT_EQ(groups(), before + 1);
    VKTEntityGroup *frozen = named(u"Nothing [SN 1]"_s);
    ASSERT_TRUE(frozen);
    EXPECT_TRUE(frozen->includedDocuments().isEmpty());
    ASSERT_EQ(frozen->comments().size(), 1);
    EXPECT_EQ(frozen->comments().first()->plainText(),
              commentFor(frozen, 0, "documents", u"Nothing"_s));
    expectSaves();
}

TEST_F(SmartGroupSnapshots, TwoKindsInOneRunMakeOneUndoStep)
{
    VKTEntityGroup *codeGroup = group(u"Feelings"_s, VKTEntityTypeTag, objects(codes));
    VKTEntityGroup *memoGroup = group(u"Notes"_s, VKTEntityTypeMemo, objects(memos.mid(0, 1)));
    VKTEntityGroup *smartCodes = smart(u"All feelings"_s, { codeGroup });
    VKTEntityGroup *smartMemos = smart(u"Some notes"_s, { memoGroup });
    // Making the two smart groups ran actions of their own, so the steps are counted after them.
    const qsizetype steps = controller->undoManager()->undoTimestampStack().size();

    ASSERT_TRUE(snapshot({ smartCodes, smartMemos })->isSuccess());
    EXPECT_EQ(controller->undoManager()->undoTimestampStack().size(), steps + 1);
    EXPECT_EQ(undoName(), u"Create Smart Group Snapshot(s)"_s);
    VKTEntityGroup *frozenCodes = named(u"All feelings [SN 1]"_s);
    VKTEntityGroup *frozenMemos = named(u"Some notes [SN 1]"_s);
    ASSERT_TRUE(frozenCodes && frozenMemos);
    EXPECT_EQ(frozenCodes->itemEntityTypeValue(), quint64(VKTEntityTypeTag));
    // The kind in the comment follows the entity type: tags are called "codes". It stays plural
    // for a single item too, as "1 memos" below shows.
    EXPECT_EQ(frozenCodes->includedTags().size(), 3);
    EXPECT_EQ(frozenCodes->comments().first()->plainText(),
              commentFor(frozenCodes, 3, "codes", u"All feelings"_s));
    EXPECT_EQ(frozenMemos->itemEntityTypeValue(), quint64(VKTEntityTypeMemo));
    EXPECT_EQ(frozenMemos->comments().first()->plainText(),
              commentFor(frozenMemos, 1, "memos", u"Some notes"_s));
    expectSaves();
}

TEST_F(SmartGroupSnapshots, ANameOfTheFullLengthCannotBeNumbered)
{
    VKTEntityGroup *notes = group(u"Notes"_s, VKTEntityTypeMemo, objects(memos));
    VKTEntityGroup *fine = smart(u"Fine"_s, { notes });
    // A name of 1000 characters is still accepted for a smart group, but the suffix " [SN 1]" adds
    // 7 and would make it 1007. "Fine" with the suffix has 11.
    VKTEntityGroup *full = smart(QString(1000, u'x'), { notes });
    ASSERT_TRUE(full);
    ASSERT_EQ(full->name().size(), 1000);
    const qint64 before = groups();

    // The order matters: the group that can be numbered comes first, so the run has work to take
    // back when the second one fails.
    const VKTActionResultPtr result = snapshot({ fine, full });
    ASSERT_EQ(result->type(), VKTActionResult::Failure);
    EXPECT_EQ(result->error().domain(), VKTErrorDomain);
    EXPECT_EQ(result->error().code(), 514);
    // The snapshot made before it in the run is not kept either.
    EXPECT_EQ(groups(), before);
    EXPECT_FALSE(named(u"Fine [SN 1]"_s));
}

} // namespace
