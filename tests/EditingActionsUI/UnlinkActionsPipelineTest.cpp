// Unlinking through the pipeline: each kind of link with its tombstone and undo name, a mixed
// selection sorted by kind, the compound delete handing links on, a pair unlinked and linked
// again in one run; removing codings with the question about quotations left without links
// (its answers, the remembered answer, headless runs) and clearing every coding of a project.

#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EditingActions/VKTLinkTagsToTagsAction.h"
#include "EditingActions/VKTUnlinkAllTagsFromAllQuotationsAction.h"
#include "EditingActions/VKTUnlinkEntitiesAction.h"
#include "EditingActions/VKTUnlinkMemosFromMemosAction.h"
#include "EditingActions/VKTUnlinkMemosFromQuotationsAction.h"
#include "EditingActions/VKTUnlinkMemosFromTagsAction.h"
#include "EditingActions/VKTUnlinkQuotationsFromQuotationsAction.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "EditingActions/VKTUnlinkTagsFromTagsAction.h"

#include "LinkFixture.h"

#include "Actions/VKTCompoundAction.h"
#include "Common/NSKeyedArchiver+VKTError.h"

using namespace LinkTest;

namespace {

// Base fixture for the unlink tests. It takes over the constructors of Links, so a derived fixture
// can pass its own argument on. The question handler and the remembered answer are static state of
// the code under test, not of the fixture, and would reach into the next test if they were left
// set.
class Unlinks : public Links
{
protected:
    using Links::Links;
    // Clears both pieces of static state. The handler matters most: the one that answer() installs
    // captures the fixture's this pointer, which dangles once the test is over.
    void TearDown() override
    {
        VKTActionQuestions::setQuestionHandler(nullptr);
        VKTUnlinkTagsFromQuotationsAction::setRememberedOrphanAnswer(std::nullopt);
    }
    // Every question fails the test: the run must not ask.
    void refuseQuestions()
    {
        VKTActionQuestions::setQuestionHandler([](const VKTActionQuestion &question) {
            // ADD_FAILURE records the failure but does not stop the run, so an answer still has to
            // be returned. Button 2 is "Cancel" in the question about orphaned quotations.
            ADD_FAILURE() << "asked " << question.messageText.toStdString();
            return VKTActionQuestionAnswer { 2, false };
        });
    }
};

// Each member deletes the links of its kind given to it (one gone before the run: skipped).
TEST_F(Unlinks, EachKindOfLinkGoesWithItsTombstone)
{
    VKTRelation *related = relation(u"Related"_s, VKTRelationTypeTagTag, 1);
    VKTRelation *follows = relation(u"Follows"_s, VKTRelationTypeQuotationQuotation, 1);
    struct Case
    {
        const char *name;
        // A factory instead of a finished link, because the loop needs two links of the same kind
        // from a row: one to drop beforehand and one to unlink.
        std::function<VKTLink *()> make;
        std::function<VKTActionPtr(const QList<VKTLink *> &)> action;
        QString entity;
        QString undoName;
    };
    // Kinds that link two objects of the same type by a relation get one of the matching type, the
    // memo links do without. The undo names do not follow one pattern: memo-code is "Unlink
    // Memo(s)", but memo-quotation is "Unlink Quotation(s)".
    const QList<Case> cases {
        { "code-code", [&] { return link<VKTTagTagLink>(codes[0], codes[1], related); },
          [](const auto &l) { return std::make_shared<VKTUnlinkTagsFromTagsAction>(l); },
          VKTTagTagLink::entityName(), u"Unlink Code(s)"_s },
        { "quotation-quotation",
          [&] { return link<VKTQuotationQuotationLink>(quotations[0], quotations[1], follows); },
          [](const auto &l) {
              return std::make_shared<VKTUnlinkQuotationsFromQuotationsAction>(l);
          },
          VKTQuotationQuotationLink::entityName(), u"Unlink Quotation(s)"_s },
        { "memo-code", [&] { return link<VKTMemoTagLink>(memos[0], codes[0]); },
          [](const auto &l) { return std::make_shared<VKTUnlinkMemosFromTagsAction>(l); },
          VKTMemoTagLink::entityName(), u"Unlink Memo(s)"_s },
        { "memo-quotation", [&] { return link<VKTMemoQuotationLink>(memos[0], quotations[0]); },
          [](const auto &l) { return std::make_shared<VKTUnlinkMemosFromQuotationsAction>(l); },
          VKTMemoQuotationLink::entityName(), u"Unlink Quotation(s)"_s },
        { "memo-memo", [&] { return link<VKTMemoMemoLink>(memos[0], memos[1]); },
          [](const auto &l) { return std::make_shared<VKTUnlinkMemosFromMemosAction>(l); },
          VKTMemoMemoLink::entityName(), u"Unlink Memo(s)"_s },
    };
    qsizetype written = 0;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        VKTLink *gone = row.make();
        // The first link is dropped before the second is made between the same two objects, and
        // also before the action is built. The action therefore receives one live link and one
        // that is already gone.
        drop(gone);
        const VKTActionPtr action = row.action({ row.make(), gone });

        const VKTActionResultPtr result = perform(action);

        ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
        EXPECT_EQ(count(row.entity), 0);
        written += 1;
        // Tombstones add up over the rows, since nothing is undone between them. After the third
        // row three are expected, not six: the link dropped beforehand gets none from the action.
        EXPECT_EQ(tombstones(), QList<quint64>(written, VKTEntityTypeLink));
        EXPECT_EQ(undoName(), row.undoName);
        // The metric counts the links as given, so it is 2 although one of them was already gone.
        EXPECT_EQ(action->metricMeasurements().value(u"ItemCount"_s).toInt(), 2);
        EXPECT_EQ(count(VKTQuotation::entityName()), 3) << "no quotation goes with its links";
        expectSaves();
    }
}

TEST_F(Unlinks, NoLinksOrOnlyGoneOnesChangeNothing)
{
    EXPECT_TRUE(perform(std::make_shared<VKTUnlinkMemosFromMemosAction>(QList<VKTLink *> {}))
                    ->isUnchanged());
    VKTLink *gone = link<VKTMemoMemoLink>(memos[0], memos[1]);
    // Here the link is dropped after the action was built, unlike in the test above, so the action
    // has to notice at run time that nothing is left to do.
    const auto action = std::make_shared<VKTUnlinkMemosFromMemosAction>(QList { gone });
    drop(gone);
    EXPECT_TRUE(perform(action)->isUnchanged());
    EXPECT_TRUE(tombstones().isEmpty());
}

// Code-code first, memo-memo last; the codings go without any question; the undo step is named
// by the last kind.
TEST_F(Unlinks, AMixedSelectionRunsOneActionPerKindInOrder)
{
    Unlinks::refuseQuestions();
    // Given in the order memo-memo, coding, code-code, which is neither the expected order nor its
    // exact repetition by chance: the inner actions below must come out sorted by kind.
    const QList<VKTLink *> links {
        link<VKTMemoMemoLink>(memos[0], memos[1]), coding(codes[0], quotations[0]),
        link<VKTTagTagLink>(codes[0], codes[1], relation(u"R"_s, VKTRelationTypeTagTag, 1))
    };
    const auto action = std::make_shared<VKTUnlinkEntitiesAction>(links);

    // The inner actions exist before the run, so the sorting can be checked on the action itself.
    // The assertion on the size also protects the at() calls that follow.
    ASSERT_EQ(action->innerActions().size(), 3);
    EXPECT_EQ(action->innerActions().at(0)->className(), u"VKTUnlinkTagsFromTagsAction"_s);
    EXPECT_EQ(action->innerActions().at(1)->className(), u"VKTUnlinkTagsFromQuotationsAction"_s);
    EXPECT_EQ(action->innerActions().at(2)->className(), u"VKTUnlinkMemosFromMemosAction"_s);

    ASSERT_TRUE(perform(action)->isSuccess());
    EXPECT_EQ(tombstones(), QList<quint64>(3, VKTEntityTypeLink));
    // The coding was the one link of its quotation, yet the quotation stays, because this path
    // neither asks nor deletes orphans.
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    EXPECT_EQ(undoName(), u"Unlink Memo(s)"_s);
    // The sum over the inner actions: one link of each of three kinds.
    EXPECT_EQ(action->metricMeasurements().value(u"ItemCount"_s).toInt(), 3);
    EXPECT_TRUE(
        perform(std::make_shared<VKTUnlinkEntitiesAction>(QList<VKTLink *> {}))->isUnchanged());
}

// The compound delete of a selection hands its links to the unlink action.
TEST_F(Unlinks, TheCompoundDeleteUnlinksLinks)
{
    VKTLink *memoLink = link<VKTMemoTagLink>(memos[0], codes[0]);

    // The memo in the selection is not an end of the link beside it. The link's removal is thus
    // the work of the unlink action and no side effect of deleting the memo.
    const VKTActionResultPtr result = perform(
        std::make_shared<VKTDeleteEntitiesAction>(QList<VKTEntity *> { memoLink, memos[1] }));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(count(VKTMemoTagLink::entityName()), 0);
    EXPECT_EQ(count(VKTMemo::entityName()), 1);
    // One tombstone for each object. The memo is expected before the link although the selection
    // names them the other way round.
    EXPECT_EQ(tombstones(), (QList<quint64> { VKTEntityTypeMemo, VKTEntityTypeLink }));
}

// A link deleted earlier in the run no longer counts: the pair is linked again, and the store
// takes the new link.
TEST_F(Unlinks, APairUnlinkedAndLinkedAgainInOneRunSaves)
{
    VKTRelation *related = relation(u"Related"_s, VKTRelationTypeTagTag, 1);
    VKTLink *old = link<VKTTagTagLink>(codes[0], codes[1], related);

    // Both inner actions are built while the old link still exists. The second one must judge the
    // pair when it runs, after the first has deleted the link, or it would take the codes for
    // linked already and add nothing.
    const VKTActionResultPtr result = perform(std::make_shared<VKTCompoundAction>(
        QList<VKTActionPtr> { std::make_shared<VKTUnlinkEntitiesAction>(QList { old }),
                              std::make_shared<VKTLinkTagsToTagsAction>(QList { codes[1] }, related,
                                                                        QList { codes[0] }) },
        false, u"Relink"_s));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // Exactly one link: none would mean the pair was not linked again, two that the old one
    // survived.
    ASSERT_EQ(count(VKTTagTagLink::entityName()), 1);
    // Looks at the relationship from the code's side as well, where a deleted link could still be
    // listed.
    EXPECT_EQ(codes[1]->linksToTags().size(), 1);
    expectSaves();
}

// An interactive library: the question about quotations left without links reaches the handler.
class OrphanedQuotations : public Unlinks
{
protected:
    // The false switches off the headless mode that the plain Unlinks tests run in; without it no
    // question would reach the handler.
    OrphanedQuotations()
        : Unlinks(false)
    { }
    // Installs a handler that records the question and gives the same reply until another is
    // installed. The number is the position in the question's own button list, so its meaning
    // changes with the question: 1 is "Keep" for orphaned quotations but "Cancel" when all codings
    // are cleared.
    void answer(qsizetype button, bool suppressed = false)
    {
        VKTActionQuestions::setQuestionHandler(
            [this, button, suppressed](const VKTActionQuestion &question) {
                asked.append(question);
                return VKTActionQuestionAnswer { button, suppressed };
            });
    }
    // Builds and runs the action in one step. Tests that change the data between the two steps
    // build the action themselves.
    VKTActionResultPtr unlink(const QList<VKTLink *> &links)
    {
        return perform(std::make_shared<VKTUnlinkTagsFromQuotationsAction>(links, true));
    }

    // Grows with each question until a test clears it, so the expected sizes are totals over
    // several runs.
    QList<VKTActionQuestion> asked;
};

TEST_F(OrphanedQuotations, TheAnswerDecidesTheQuotation)
{
    struct Case
    {
        // Index into the buttons checked below: 0 is "Delete", 1 is "Keep", 2 is "Cancel".
        qsizetype button;
        bool success;
        qint64 quotationsLeft;
        qint64 codingsLeft;
        QList<quint64> tombstones;
    };
    // "Delete" last: it takes the quotation.
    const QList<Case> cases { { 1, true, 3, 0, { VKTEntityTypeLink } },
                              { 2, false, 3, 1, {} },
                              { 0, true, 2, 0, { VKTEntityTypeLink, VKTEntityTypeQuotation } } };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.button);
        // Removes the tombstones and codings of the previous row. A coding left over from the
        // cancelled row would be a second link on the same quotation, which would then not be
        // orphaned, and no question would come.
        stored([&](Platform::ManagedObjectContext *c) {
            for (const QString &entity :
                 { VKTDeletedEntity::entityName(), VKTTagQuotationLink::entityName() })
                for (Platform::ManagedObject *o :
                     Platform::ObjectStoreConvenience::findAll(*c, entity))
                    c->deleteObject(o);
        });
        VKTTagQuotationLink *only = coding(codes[0], quotations[0]);
        asked.clear();
        answer(row.button);

        const VKTActionResultPtr result = unlink({ only });

        EXPECT_EQ(result->isSuccess(), row.success) << result->description().toStdString();
        // A cancelled run is a result of its own. Checking it beside isSuccess() keeps a failure
        // from passing for a cancel.
        EXPECT_EQ(result->isCancelled(), !row.success);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].messageText, u"Delete orphaned quotations?"_s);
        EXPECT_EQ(asked[0].informativeText,
                  u"Delete quotation 1:1 : Q1 which has no remaining links?"_s);
        EXPECT_EQ(asked[0].buttons, (QStringList { u"Delete"_s, u"Keep"_s, u"Cancel"_s }));
        EXPECT_EQ(asked[0].suppressionText, u"Do not ask me again during this session."_s);
        EXPECT_EQ(count(VKTQuotation::entityName()), row.quotationsLeft);
        EXPECT_EQ(count(VKTTagQuotationLink::entityName()), row.codingsLeft);
        EXPECT_EQ(tombstones(), row.tombstones);
        // The undo name is checked for the successful rows; a cancelled run has no step of its own
        // to name.
        if (row.success) {
            EXPECT_EQ(undoName(), u"Unlink Quotation(s)"_s);
        }
    }
}

// Two coders' codings of one code on one quotation (agreement mode): it is orphaned once; a
// quotation keeping a memo link or a quotation link is never offered.
TEST_F(OrphanedQuotations, AQuotationIsCountedOnceAndOnlyWithoutOtherLinks)
{
    VKTUser *other = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        // The agreement mode lets two users hold the same code on the same quotation, which the
        // first two codings below need.
        project()->setInIntercoderAgreementMode(true);
        other = VKTUser::insertInManagedObjectContext(c);
        other->setName(u"Other"_s);
        other->setProject(project());
    });
    // Four codings on three quotations. All four are unlinked, but the links added below keep the
    // second and the third quotation, so the first one, coded twice, is the single orphan.
    const QList<VKTLink *> codings { coding(codes[0], quotations[0], me),
                                     coding(codes[0], quotations[0], other),
                                     coding(codes[0], quotations[1]),
                                     coding(codes[0], quotations[2]) };
    link<VKTMemoQuotationLink>(memos[0], quotations[1]);
    // One link serves two quotations: it is the only other link of the third and a further one for
    // the second, so being the source of a quotation link is enough to be kept.
    link<VKTQuotationQuotationLink>(quotations[2], quotations[1],
                                    relation(u"F"_s, VKTRelationTypeQuotationQuotation, 1));
    answer(1);

    ASSERT_TRUE(unlink(codings)->isSuccess());

    ASSERT_EQ(asked.size(), 1);
    // The text names one quotation. Counting by coding would have offered Q1 twice.
    EXPECT_EQ(asked[0].informativeText,
              u"Delete quotation 1:1 : Q1 which has no remaining links?"_s);
    // All codings go, including those on the quotations that were not offered.
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 0);
}

// Undo brings back the coding, the quotation "Delete" took and no tombstone; redo takes them
// again.
TEST_F(OrphanedQuotations, UndoAndRedoOfAnUnlinkThatDeletedItsQuotation)
{
    VKTTagQuotationLink *only = coding(codes[0], quotations[0]);
    // A second coding that is not unlinked. It shows that undo and redo touch the first one alone:
    // the count goes from 1 to 2 and back to 1.
    coding(codes[1], quotations[1]);
    answer(0);
    ASSERT_TRUE(unlink({ only })->isSuccess());
    ASSERT_EQ(count(VKTQuotation::entityName()), 2);

    controller->undoManager()->undo();
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    // The quotation and its coding have to return together, and the save below checks that the
    // store accepts the restored pair.
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 2);
    EXPECT_TRUE(tombstones().isEmpty());
    expectSaves();

    controller->undoManager()->redo();
    EXPECT_EQ(count(VKTQuotation::entityName()), 2);
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 1);
    EXPECT_EQ(tombstones(), (QList<quint64> { VKTEntityTypeLink, VKTEntityTypeQuotation }));
    expectSaves();
}

// The codings given as faults, as an opened project has them, and changed after the action was
// made: the run goes by what the quotations hold when it runs, not when it was made.
TEST_F(OrphanedQuotations, ChangesAfterTheActionWasMadeDecideWhatIsOrphaned)
{
    VKTTagQuotationLink *first = coding(codes[0], quotations[0]);
    VKTTagQuotationLink *second = coding(codes[1], quotations[1]);
    VKTTagQuotationLink *third = coding(codes[2], quotations[2]);
    VKTTagQuotationLink *gone = coding(codes[1], quotations[2]);
    comment(first, u"Goes with its coding"_s);
    // Turns the registered objects back into faults. The false discards unsaved changes instead of
    // merging them, so this has to come before the test changes anything that is not stored.
    for (Platform::ManagedObject *object : projectContext()->registeredObjects())
        projectContext()->refreshObject(object, false);
    // Confirms the precondition: with loaded codings the test would pass without covering faults.
    ASSERT_TRUE(first->isFault());
    answer(1);

    // When the action is built, all three quotations would lose their last coding: Q1 through
    // first, Q2 through second, Q3 through third and gone together.
    const auto action = std::make_shared<VKTUnlinkTagsFromQuotationsAction>(
        QList<VKTLink *> { first, second, third, gone }, true);
    // After these changes Q1 has a memo link and Q2 a further coding, so both are kept. Q3 has
    // lost gone already and now hangs on third alone, which leaves it as the one orphan to ask
    // about.
    link<VKTMemoQuotationLink>(memos[0], quotations[0]);
    coding(codes[2], quotations[1]);
    drop(gone);
    const VKTActionResultPtr result = perform(action);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].informativeText,
              u"Delete quotation 1:3 : Q3 which has no remaining links?"_s);
    // The coding left is the one added to Q2 after the action was built; it was not among the
    // links given.
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 1);
    // The comment on the first coding is deleted along with it, though both were faults when the
    // run began.
    EXPECT_EQ(count(VKTComment::entityName()), 0);
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    // Three tombstones for four links given, because gone had been dropped before the run.
    EXPECT_EQ(tombstones(), QList<quint64>(3, VKTEntityTypeLink));
}

TEST_F(OrphanedQuotations, ARememberedAnswerIsTakenWithoutAsking)
{
    answer(1, true);
    ASSERT_TRUE(unlink({ coding(codes[0], quotations[0]) })->isSuccess());
    ASSERT_EQ(asked.size(), 1);
    // Compares an optional with false: this holds if an answer is remembered and it is "Keep". An
    // empty optional, meaning nothing remembered, is not equal to false.
    EXPECT_EQ(VKTUnlinkTagsFromQuotationsAction::rememberedOrphanAnswer(), false);

    // Replaces the answering handler, so from here on any question fails the test. The unlink must
    // take its answer from the remembered one.
    refuseQuestions();
    ASSERT_TRUE(unlink({ coding(codes[1], quotations[1]) })->isSuccess());
    EXPECT_EQ(count(VKTQuotation::entityName()), 3) << "kept as remembered";

    // An answer without the check box is not remembered.
    VKTUnlinkTagsFromQuotationsAction::setRememberedOrphanAnswer(std::nullopt);
    answer(0, false);
    ASSERT_TRUE(unlink({ coding(codes[2], quotations[2]) })->isSuccess());
    EXPECT_FALSE(VKTUnlinkTagsFromQuotationsAction::rememberedOrphanAnswer().has_value());
    // The two earlier unlinks kept their quotations, so the "Delete" given here accounts for the
    // step from 3 to 2.
    EXPECT_EQ(count(VKTQuotation::entityName()), 2);
}

// Headless: no question, even with a remembered "Delete"; the quotation stays.
TEST_F(Unlinks, AHeadlessRunKeepsTheQuotationsWithoutAsking)
{
    refuseQuestions();
    // Here true stands for "Delete", as false stands for "Keep". Setting it makes the test
    // stricter: the remembered answer would take the quotation if a headless run looked at it.
    VKTUnlinkTagsFromQuotationsAction::setRememberedOrphanAnswer(true);

    ASSERT_TRUE(perform(std::make_shared<VKTUnlinkTagsFromQuotationsAction>(
                            QList<VKTLink *> { coding(codes[0], quotations[0]) }, true))
                    ->isSuccess());

    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 0);
}

TEST_F(OrphanedQuotations, ClearingAllCodingsAsksFirst)
{
    // No codings: nothing to ask.
    refuseQuestions();
    // An empty project has to be recognised before the question, since the handler set above fails
    // the test when called.
    EXPECT_TRUE(perform(std::make_shared<VKTUnlinkAllTagsFromAllQuotationsAction>(project()))
                    ->isUnchanged());

    // Three codings on two quotations. The numbers differ on purpose of the checks: the metric
    // below expects 3, so it counts codings and not quotations.
    coding(codes[0], quotations[0]);
    coding(codes[1], quotations[0]);
    coding(codes[2], quotations[1]);
    // This question has two buttons, so 1 is "Cancel".
    answer(1);
    EXPECT_TRUE(perform(std::make_shared<VKTUnlinkAllTagsFromAllQuotationsAction>(project()))
                    ->isCancelled());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].messageText, u"Unlinking All Codes from All Quotations"_s);
    EXPECT_EQ(asked[0].informativeText, u"This will delete any codings from all documents."_s);
    EXPECT_EQ(asked[0].buttons, (QStringList { u"Unlink"_s, u"Cancel"_s }));
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 3);

    answer(0);
    // A new action for the second attempt; the cancelled one is not run again.
    const auto action = std::make_shared<VKTUnlinkAllTagsFromAllQuotationsAction>(project());
    ASSERT_TRUE(perform(action)->isSuccess());
    // One question from the cancelled run and one from this run. A question about orphans would
    // have made it three.
    EXPECT_EQ(asked.size(), 2) << "the quotations left without codings are not asked about";
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 0);
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    EXPECT_EQ(undoName(), u"Unlink All Codes from All Quotations"_s);
    EXPECT_EQ(action->metricMeasurements().value(u"ItemCount"_s).toInt(), 3);
    expectSaves();
}

// The action is built on the main thread before the user is asked: it must not read the codings
// then (a project's worth of them), only once the user has agreed.
TEST_F(OrphanedQuotations, ClearingAllCodingsReadsTheCodingsOnlyOnceConfirmed)
{
    VKTTagQuotationLink *first = coding(codes[0], quotations[0]);
    VKTTagQuotationLink *second = coding(codes[1], quotations[1]);
    VKTTagQuotationLink *third = coding(codes[1], quotations[2]);
    // Gives one coding a dependent object, so the deletion has to reach further than the codings
    // themselves.
    comment(first, u"Goes with its coding"_s);
    for (Platform::ManagedObject *object : projectContext()->registeredObjects())
        projectContext()->refreshObject(object, false);
    // Both ends that matter are watched: the codings, and the quotations that a search for orphans
    // would load.
    const QList<Platform::ManagedObject *> watched { first,         second,        third,
                                                     quotations[0], quotations[1], quotations[2] };
    // Counts afresh at each call how many of the watched objects are still unread. Asking an
    // object whether it is a fault does not load it, so the check does not disturb what it
    // measures.
    const auto faults = [&] {
        return std::count_if(
            watched.cbegin(), watched.cend(),
            [](const Platform::ManagedObject *object) { return object->isFault(); });
    };
    // Sets the baseline. If some objects were loaded already, the equal counts further down would
    // say nothing.
    ASSERT_EQ(faults(), watched.size());

    answer(1);
    const auto cancelled = std::make_shared<VKTUnlinkAllTagsFromAllQuotationsAction>(project());
    EXPECT_EQ(faults(), watched.size()) << "building the action read codings or quotations";
    EXPECT_TRUE(perform(cancelled)->isCancelled());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(faults(), watched.size()) << "a cancelled run read codings or quotations";
    // The number of codings is available even though the run was cancelled and the codings are
    // still unread.
    EXPECT_EQ(cancelled->metricMeasurements().value(u"ItemCount"_s).toInt(), 3);

    answer(0);
    const auto confirmed = std::make_shared<VKTUnlinkAllTagsFromAllQuotationsAction>(project());
    // Covers the metric read above as well as the building of the second action: neither may load
    // a coding or quotation.
    EXPECT_EQ(faults(), watched.size());
    ASSERT_TRUE(perform(confirmed)->isSuccess());
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 0);
    EXPECT_EQ(count(VKTComment::entityName()), 0);
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    // The tombstones need details of each coding, so this is also a check that the confirmed run
    // handled all three and not just their rows.
    EXPECT_EQ(tombstones(), QList<quint64>(3, VKTEntityTypeLink));
    expectSaves();
}

// Undo brings back every coding cleared, one made since the last save included, with its comment
// and without the tombstones; redo clears them again.
TEST_F(OrphanedQuotations, ClearingAllCodingsIsUndoneWhole)
{
    coding(codes[0], quotations[0]);
    comment(coding(codes[1], quotations[1]), u"Comes back"_s);
    Platform::ManagedObjectContext *context = projectContext().get();
    // Made by hand in the project's own context and not saved, in contrast to the two codings
    // above. A clearing that looked at the store alone would miss it.
    VKTTagQuotationLink *unsaved = VKTTagQuotationLink::insertInManagedObjectContext(context);
    unsaved->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(context));
    unsaved->setSource(codes[2]);
    unsaved->setTarget(quotations[2]);
    // Describes the codings by the names of code and quotation instead of by pointer, so the
    // comparison does not depend on undo giving back the same objects. Sorting removes the order
    // of the relationship from the result.
    const auto codedPairs = [&] {
        QList<std::pair<QString, QString>> pairs;
        for (VKTTag *code : { codes[0], codes[1], codes[2] })
            for (VKTTagQuotationLink *link : code->linksToQuotations())
                pairs.append({ code->name(), link->target()->name() });
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    const auto before = codedPairs();
    // Makes sure the unsaved coding is visible from its code before the run; otherwise the
    // comparison after the undo could succeed without it.
    ASSERT_EQ(before.size(), 3);

    answer(0);
    ASSERT_TRUE(
        perform(std::make_shared<VKTUnlinkAllTagsFromAllQuotationsAction>(project()))->isSuccess());
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 0);
    EXPECT_EQ(count(VKTComment::entityName()), 0);
    EXPECT_EQ(tombstones(), QList<quint64>(3, VKTEntityTypeLink));
    expectSaves();

    controller->undoManager()->undo();
    EXPECT_EQ(codedPairs(), before);
    EXPECT_EQ(count(VKTComment::entityName()), 1);
    for (VKTTagQuotationLink *link : codes[1]->linksToQuotations()) {
        // The assertion on the size comes before first(), which needs a non-empty list.
        ASSERT_EQ(commentsOf(link).size(), 1);
        EXPECT_EQ(commentsOf(link).first()->plainText(), u"Comes back"_s);
    }
    // Undo has to take back the tombstones too, or the codings would exist and be recorded as
    // deleted at the same time.
    EXPECT_TRUE(tombstones().isEmpty());
    expectSaves();

    controller->undoManager()->redo();
    // Redo must clear the unsaved coding as well, though it entered the store later than the other
    // two.
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 0);
    EXPECT_EQ(count(VKTComment::entityName()), 0);
    EXPECT_EQ(tombstones(), QList<quint64>(3, VKTEntityTypeLink));
    expectSaves();
}

} // namespace
