// Undoing and redoing each merge and the split through the pipeline: one undo step gives back
// every code, link, comment, group membership and user as it was (and the store saves), and redo
// gives the merged state again.

#include "EditingActions/VKTMergeGroupsAction.h"
#include "EditingActions/VKTMergeQuotationsAction.h"
#include "EditingActions/VKTMergeTagsAction.h"
#include "EditingActions/VKTMergeUsersAction.h"
#include "EditingActions/VKTSplitTagAction.h"

#include "LinkFixture.h"

#include "ModelKit/Model/VKTComment.h"
#include "Platform/ObjectStore/EntityDescription.h"

using namespace LinkTest;

namespace {

// Reads the whole store as a sorted list of text lines and compares that list before a merge,
// after it, after undo and after redo. UndoingMerges builds the list; UndoingEachMerge fills a
// project and turns each case's enum value into an action, and the single parameterised test runs
// all cases through the same sequence. Objects appear by name and not by address, so two lists can
// match without the objects being the same ones. fill() has to run before make(), which uses the
// user and the groups it stores.
class UndoingMerges : public Links
{
protected:
    // A null object reads "-", an entity reads as its name, and anything else reads as the name of
    // its entity description, so a missing creator still leaves a visible mark in a line.
    static QString named(const Platform::ManagedObject *object)
    {
        if (!object)
            return u"-"_s;
        if (auto *entity = dynamic_cast<const VKTEntity *>(object))
            return entity->name();
        return object->entity().name();
    }
    static QString commentsText(const Platform::ManagedObject &owner)
    {
        // state() passes in objects of many kinds; one without a comments relationship adds
        // nothing to its line instead of being asked for it.
        if (!owner.entity().hasRelationship(u"comments"_s))
            return {};
        QStringList texts;
        for (VKTComment *c : commentsOf(&owner))
            texts.append(c->plainText());
        // Sorting takes the order of the relationship out of the comparison: comments "b" and "a"
        // read " [a|b]" either way.
        texts.sort();
        return texts.isEmpty() ? QString() : u" ["_s + texts.join(u'|') + u']';
    }
    // One line per code, quotation, memo, group, user and link of the store, with its ends, its
    // creating user, its members and its comments, sorted.
    QStringList state() const
    {
        QStringList lines;
        const auto all = [&](const QString &entityName) {
            return Platform::ObjectStoreConvenience::findAll(*projectContext(), entityName);
        };
        for (const QString &kind : { VKTTag::entityName(), VKTQuotation::entityName(),
                                     VKTMemo::entityName(), VKTUser::entityName() }) {
            for (Platform::ManagedObject *object : all(kind)) {
                auto *entity = dynamic_cast<VKTEntity *>(object);
                QString line = kind + u' ' + named(object) + commentsText(*object);
                // The creator makes a merge of users visible on records that otherwise stay the
                // same: the line of codes[1] ends in "by Ben" after fill(). Users themselves are
                // listed without one.
                if (entity && kind != VKTUser::entityName())
                    line += u" by "_s + named(entity->creatingUser());
                lines.append(line);
            }
        }
        for (Platform::ManagedObject *object : all(VKTEntityGroup::entityName())) {
            auto *group = dynamic_cast<VKTEntityGroup *>(object);
            QStringList members;
            // The relationship that holds the members depends on the group's item type, so the key
            // is looked up per group and the members are read as plain managed objects.
            for (Platform::ManagedObject *member :
                 group->toManyAs<Platform::ManagedObject>(memberKey(group->itemEntityTypeValue())))
                members.append(named(member));
            members.sort();
            lines.append(u"group "_s + group->name() + u" {"_s + members.join(u',') + u'}'
                         + commentsText(*group));
        }
        for (const QString &kind :
             { VKTTagQuotationLink::entityName(), VKTTagTagLink::entityName(),
               VKTMemoTagLink::entityName(), VKTMemoQuotationLink::entityName(),
               VKTQuotationQuotationLink::entityName() }) {
            for (Platform::ManagedObject *object : all(kind)) {
                auto *link = dynamic_cast<VKTLink *>(object);
                // Two equal links give two equal lines and the list keeps both, so a duplicate
                // lost on undo still shows as a missing line.
                lines.append(kind + u' ' + named(link->sourceEntity()) + u'>'
                             + named(link->targetEntity()) + u" by "_s + named(link->creatingUser())
                             + commentsText(*link));
            }
        }
        lines.append(u"current "_s + named(project()->currentUser()));
        lines.sort();
        return lines;
    }
};

enum class Merge { Codes, CodesIntoTheirPartner, Groups, Users, Quotations, Split };

struct UndoCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and consist
    // of letters, digits and underscores.
    const char *name;
    Merge merge;
};

class UndoingEachMerge : public UndoingMerges, public ::testing::WithParamInterface<UndoCase>
{
protected:
    // A project where every kind of thing a merge moves hangs on Joy, Calm, Q2, Ben and a group.
    void fill()
    {
        // Ben must exist before the codings below, which name him as their creator.
        stored([&](Platform::ManagedObjectContext *c) {
            ben = VKTUser::insertInManagedObjectContext(c);
            ben->setName(u"Ben"_s);
            ben->setProject(project());
            codes[1]->setCreatingUser(ben);
        });
        VKTRelation *causes = relation(u"Causes"_s, VKTRelationTypeTagTag, 1);
        coding(codes[0], quotations[0]);
        // codes[0] and codes[1] now both code quotations[0], so merging the one into the other
        // meets two codings of one passage.
        coding(codes[1], quotations[0], ben);
        comment(coding(codes[1], quotations[1], ben), u"coded by Ben"_s);
        coding(codes[2], quotations[2]);
        comment(link<VKTTagTagLink>(codes[1], codes[2], causes), u"joy calms"_s);
        link<VKTMemoTagLink>(memos[0], codes[1]);
        link<VKTMemoQuotationLink>(memos[1], quotations[1]);
        comment(codes[1], u"about joy"_s);
        comment(quotations[1], u"second passage"_s);
        comment(ben, u"Ben's note"_s);
        feelings = group(u"Feelings"_s, VKTEntityTypeTag, { codes[1] });
        moods = group(u"Moods"_s, VKTEntityTypeTag, { codes[2] });
        comment(feelings, u"all feelings"_s);
    }

    // Call it after fill(): ben, feelings and moods are null until then.
    VKTActionPtr make(Merge merge)
    {
        switch (merge) {
        case Merge::Codes:
            return std::make_shared<VKTMergeTagsAction>(codes[0], QList { codes[1] }, project());
        case Merge::CodesIntoTheirPartner:
            // Joy's link to Calm vanishes with its comment.
            return std::make_shared<VKTMergeTagsAction>(codes[2], QList { codes[1], codes[0] },
                                                        project());
        case Merge::Groups:
            return std::make_shared<VKTMergeGroupsAction>(moods, feelings);
        case Merge::Users:
            return std::make_shared<VKTMergeUsersAction>(me, QList { ben });
        case Merge::Quotations:
            return std::make_shared<VKTMergeQuotationsAction>(quotations[0], quotations[1], false,
                                                              project());
        case Merge::Split:
            // The two codings of codes[1] are shared out between the two names, one passage each.
            return std::make_shared<VKTSplitTagAction>(
                codes[1],
                QMap<QString, QList<VKTQuotation *>> { { u"Delight"_s, { quotations[0] } },
                                                       { u"Joy"_s, { quotations[1] } } },
                false, false, true);
        }
        return {};
    }

    VKTUser *ben = nullptr;
    VKTEntityGroup *feelings = nullptr;
    VKTEntityGroup *moods = nullptr;
};

TEST_P(UndoingEachMerge, OneUndoStepGivesEverythingBackAndRedoMergesAgain)
{
    fill();
    const QStringList before = state();

    const VKTActionResultPtr result = perform(make(GetParam().merge));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    const QStringList merged = state();
    // Without this check a merge that did nothing would pass, since undoing nothing also gives
    // back the first list.
    ASSERT_NE(merged, before);
    expectSaves();

    // Called once on purpose: had the merge registered two steps, one undo would leave the list
    // different from the first.
    controller->undoManager()->undo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(state(), before);
    expectSaves();

    controller->undoManager()->redo();
    projectContext()->processPendingChanges();
    // Compared with the list taken after the first run, so redo has to reach the very same names,
    // ends, creators and comments.
    EXPECT_EQ(state(), merged);
    expectSaves();
}

INSTANTIATE_TEST_SUITE_P(
    , UndoingEachMerge,
    ::testing::Values(UndoCase { "Codes", Merge::Codes },
                      UndoCase { "CodesIntoTheirPartner", Merge::CodesIntoTheirPartner },
                      UndoCase { "Groups", Merge::Groups }, UndoCase { "Users", Merge::Users },
                      UndoCase { "Quotations", Merge::Quotations },
                      UndoCase { "Split", Merge::Split }),
    [](const ::testing::TestParamInfo<UndoCase> &info) { return std::string(info.param.name); });

} // namespace
