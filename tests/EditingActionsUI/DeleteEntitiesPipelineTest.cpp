// Deleting entities through the pipeline: codes used by smart queries, orphaned quotations by
// policy and by the user's answer (a quotation link in either direction keeps a quotation),
// documents with transcripts and their media back along the predecessors (also when the chain
// loops), the compound of mixed kinds (its order, its name, a refusal of one kind keeping every
// kind, kinds nothing deletes here), nodes of an ad hoc network, and undo and redo of a delete.

#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTDeleteDocumentsAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EditingActions/VKTDeleteMemosAction.h"
#include "EditingActions/VKTDeleteNetworkNodesAction.h"
#include "EditingActions/VKTDeleteSynchroListsAction.h"
#include "EditingActions/VKTDeleteTagsAction.h"

#include "GroupFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTQuotation+VKTView.h"

using namespace GroupTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Adds to the group fixture what deletes act on: the default relations and three quotations, all
// on one layer of documents[0]. Deleting that document therefore takes the three quotations too,
// while deleting another leaves them.
class Deletes : public Groups
{
protected:
    // Headless by default, so no question about orphans is put to a handler. OrphanQuestion passes
    // false to get the asking behaviour.
    explicit Deletes(bool headlessLibrary = true)
        : Groups(headlessLibrary)
    { }

    void SetUp() override
    {
        // Has to come first: the block below already uses the documents and the store that the
        // base fixture sets up.
        Groups::SetUp();
        stored([&](Platform::ManagedObjectContext *c) {
            // The link helpers below look these relations up, and linkQuotations dereferences the
            // first one it finds, so they must exist before a test adds a link.
            VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
            layer = VKTLayer::insertInManagedObjectContext(c);
            layer->setDocument(documents[0]);
            for (int i = 0; i < 3; ++i) {
                auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
                quotation->setLayer(layer);
                // Numbers and names count from 1, list indexes from 0: quotations[0] is quotation
                // 1, named "Q1", which is the name the question tests look for.
                quotation->setNumberValue(i + 1);
                quotation->setName(u"Q%1"_s.arg(i + 1));
                quotation->setLocatorObject(
                    std::make_shared<VKTTextLocator>(VKTNaturalRangeMake(i * 10, 5)).get());
                quotations.append(quotation);
            }
        });
    }
    // Puts a code on a quotation by storing a link object between them. Each call adds a new link,
    // so the number of calls is the number of links the tests count.
    void code(VKTTag *tag, VKTQuotation *quotation)
    {
        stored([&](Platform::ManagedObjectContext *c) {
            auto *link = VKTTagQuotationLink::insertInManagedObjectContext(c);
            link->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
            link->setSource(tag);
            link->setTarget(quotation);
        });
    }
    // A memo link keeps a quotation from being an orphan just as a code does; the orphan tests use
    // it for that.
    void linkMemo(VKTMemo *memo, VKTQuotation *quotation)
    {
        stored([&](Platform::ManagedObjectContext *c) {
            auto *link = VKTMemoQuotationLink::insertInManagedObjectContext(c);
            link->setRelation(VKTRelation::memoQuotationRelationForManagedObjectContext(c));
            link->setSource(memo);
            link->setTarget(quotation);
        });
    }
    void linkQuotations(VKTQuotation *source, VKTQuotation *target)
    {
        stored([&](Platform::ManagedObjectContext *c) {
            auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(c);
            // Takes whichever default relation comes first: the tests care that a link exists and
            // about its direction, not about its kind.
            link->setRelation(
                *VKTRelation::defaultQuotationQuotationRelationsForManagedObjectContext(c).begin());
            link->setSource(source);
            link->setTarget(target);
        });
    }
    // \a owner becomes a smart code whose query holds \a used.
    void useInSmartCode(VKTTag *owner, const QList<VKTTag *> &used)
    {
        stored([&](Platform::ManagedObjectContext *c) {
            // One leaf per code, joined under a union term that becomes the owner's query. The
            // codes count as used through these leaves, which is what makes their deletion fail.
            QList<VKTQueryTerm *> leaves;
            for (VKTTag *tag : used)
                leaves.append(VKTQueryTerm::identityTermForTag(tag, c));
            owner->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(leaves, c));
        });
    }
    // \a document's medium is the last of \a versions media, each the successor of the one before.
    void giveMediumVersions(VKTDocument *document, int versions)
    {
        stored([&](Platform::ManagedObjectContext *c) {
            // Null in the first pass, so the oldest medium ends the chain. With 3 versions the
            // second points to the first, the third to the second, and the document gets the
            // third.
            VKTMedium *earlier = nullptr;
            for (int i = 0; i < versions; ++i) {
                auto *medium = VKTMedium::insertInManagedObjectContext(c);
                medium->setPredecessor(earlier);
                earlier = medium;
            }
            document->setMedium(earlier);
        });
    }
    // The tombstones' entity types in the order they were written.
    QList<quint64> tombstones() const
    {
        // Tests compare the whole list, so it checks three things at once: which kinds were
        // recorded, how many of each, and in which order the deletes ran.
        QList<quint64> types;
        for (Platform::ManagedObject *object :
             Store::findAll(*projectContext(), VKTDeletedEntity::entityName()))
            types.append(dynamic_cast<VKTDeletedEntity *>(object)->entityTypeValue());
        // The rows are fetched by the entity name of VKTDeletedEntity, which is what the cast
        // relies on.
        return types;
    }
    qint64 count(const QString &entityName) const
    {
        // Counts in the main context, so the result shows what the project holds after a run, an
        // undo or a redo.
        return Store::countOf(*projectContext(), entityName);
    }
    // Three codes on quotation 1 of which \a doomed are deleted; quotation 2 coded by code 0 and
    // code 2, quotation 3 by code 0 and linked to a memo.
    void codeThreeQuotations()
    {
        // Five code links and one memo link. Once codes 0 and 1 are deleted, quotation 1 has no
        // link, quotation 2 keeps code 2 and quotation 3 keeps the memo, so exactly one orphan is
        // left. One code link survives, that of code 2.
        code(codes[0], quotations[0]);
        code(codes[1], quotations[0]);
        code(codes[0], quotations[1]);
        code(codes[2], quotations[1]);
        code(codes[0], quotations[2]);
        linkMemo(memos[0], quotations[2]);
    }

    VKTLayer *layer = nullptr;
    QList<VKTQuotation *> quotations;
};

TEST_F(Deletes, ACodeOfASmartCodeIsRefusedAndNothingChanges)
{
    // codes[2], named "Calm", becomes the smart code; its query holds codes[0], "Anger".
    useInSmartCode(codes[2], { codes[0] });

    // codes[1] is used by no query and could go alone. It is in the list to show that one refused
    // code stops the whole run, while the message names only the refused one.
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTDeleteTagsAction>(QList { codes[0], codes[1] }));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 12));
    EXPECT_EQ(result->error().localizedDescription(), u"Unable to delete code \"Anger\""_s);
    EXPECT_EQ(result->error().localizedRecoverySuggestion(),
              u"Please remove the following smart codes to be able to delete the code(s):\n"
              u"Code is used in the following smart codes: \u201CCalm\u201D"_s);
    // All three codes are still there, codes[1] included.
    EXPECT_EQ(count(VKTTag::entityName()), 3);
    EXPECT_TRUE(tombstones().isEmpty());
}

// Up to four refused codes are named (in no defined order); five are not.
TEST_F(Deletes, FourCodesOfASmartCodeAreNamedAndFiveAreNot)
{
    // Both passes work on the same store, and the codes of the first pass stay because their
    // deletion is refused. The second pass therefore needs other names and another smart code.
    for (const int refused : { 4, 5 }) {
        SCOPED_TRACE(refused);
        QList<VKTTag *> used;
        stored([&](Platform::ManagedObjectContext *c) {
            for (int i = 0; i < refused; ++i) {
                auto *tag = VKTTag::insertInManagedObjectContext(c);
                tag->setName(u"C%1 of %2"_s.arg(i).arg(refused));
                tag->setProject(project());
                used.append(tag);
            }
        });
        useInSmartCode(codes[refused == 4 ? 1 : 2], used); // a smart code of each set's own

        const VKTActionResultPtr result = perform(std::make_shared<VKTDeleteTagsAction>(used));

        ASSERT_TRUE(result->isFailure());
        const QString description = result->error().localizedDescription();
        if (refused == 5) {
            EXPECT_EQ(description, u"Unable to delete codes"_s);
        } else {
            // As the order of the names is open, the text is checked in parts: the opening, then
            // each name in its quotes, then the number of separators.
            EXPECT_TRUE(description.startsWith(u"Unable to delete codes \u201C"_s))
                << description.toStdString();
            for (VKTTag *tag : used)
                EXPECT_TRUE(description.contains(u"\u201C"_s + tag->name() + u"\u201D"_s))
                    << description.toStdString();
            // Four names have three separators between them; a further name in the list would
            // raise the count.
            EXPECT_EQ(description.count(u"\u201D, \u201C"_s), refused - 1);
        }
        for (VKTTag *tag : used)
            EXPECT_FALSE(tag->isDeleted());
    }
    EXPECT_TRUE(tombstones().isEmpty());
}

// Codes in stored queries: the description by how many are refused, the advice by what uses
// them.
struct QueryUseCase
{
    const char *name;
    bool smartCode;
    bool smartGroup;
    // Handed to first(), which needs a count no larger than the list: 0 to 2 here. With 1 only
    // "Anger" is blocked, with 2 "Joy" as well.
    qsizetype blocked; // how many of codes 0 and 1 the queries hold
    QString description;
    QString suggestion;
};

class QueryUse : public Deletes, public ::testing::WithParamInterface<QueryUseCase>
{
};

TEST_P(QueryUse, NamesTheCodesAndWhatUsesThem)
{
    const QueryUseCase &row = GetParam();
    // Created for each row, but it stays an ordinary group unless the row gives it a query below.
    VKTEntityGroup *smartGroup = group(u"Strong"_s, VKTEntityTypeDocument);
    // The same codes go into the smart code and the smart group, so a row with both has each code
    // blocked twice and still expects it to be named once.
    const QList<VKTTag *> used = QList { codes[0], codes[1] }.first(row.blocked);
    if (row.smartCode)
        useInSmartCode(codes[2], used);
    if (row.smartGroup) {
        stored([&](Platform::ManagedObjectContext *c) {
            QList<VKTQueryTerm *> leaves;
            for (VKTTag *tag : used)
                leaves.append(VKTQueryTerm::identityTermForTag(tag, c));
            smartGroup->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(leaves, c));
        });
    }
    // Without a smart code, codes[2] is free and is deleted along with the blocked ones; the
    // expected text must not name it. With a smart code, codes[2] owns the query and stays out of
    // the list.
    QList<VKTTag *> doomed = used;
    if (!row.smartCode)
        doomed.append(codes[2]);

    const VKTActionResultPtr result = perform(std::make_shared<VKTDeleteTagsAction>(doomed));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 12));
    // Compared with the row's text and with the same text after swapping the two names. In a row
    // with one name the replacement finds nothing, so both comparisons are the same.
    const QString description = result->error().localizedDescription();
    // The names come in no defined order.
    EXPECT_TRUE(description == row.description
                || description
                    == QString(row.description)
                           .replace(u"\u201CAnger\u201D, \u201CJoy\u201D"_s,
                                    u"\u201CJoy\u201D, \u201CAnger\u201D"_s))
        << description.toStdString();
    EXPECT_EQ(result->error().localizedRecoverySuggestion(), row.suggestion);
    EXPECT_EQ(count(VKTTag::entityName()), 3);
    EXPECT_TRUE(tombstones().isEmpty());
}

// One refused code is quoted with straight quotes, several with curly ones. If both kinds of user
// exist, the advice has a part for each, smart codes first, separated by a line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryUse,
    ::testing::Values(
        QueryUseCase {
            "OneInASmartGroup", false, true, 1, u"Unable to delete code \"Anger\""_s,
            u"Please remove the following smart groups to be able to delete the code(s):\n"
            u"Code is used in the following smart groups: \u201CStrong\u201D"_s },
        QueryUseCase {
            "TwoInASmartGroup", false, true, 2,
            u"Unable to delete codes \u201CAnger\u201D, \u201CJoy\u201D"_s,
            u"Please remove the following smart groups to be able to delete the code(s):\n"
            u"Code is used in the following smart groups: \u201CStrong\u201D"_s },
        QueryUseCase {
            "TwoInBoth", true, true, 2,
            u"Unable to delete codes \u201CAnger\u201D, \u201CJoy\u201D"_s,
            u"Please remove the following smart codes to be able to delete the code(s):\n"
            u"Code is used in the following smart codes: \u201CCalm\u201D\n"
            u"Please remove the following smart groups to be able to delete the code(s):\n"
            u"Code is used in the following smart groups: \u201CStrong\u201D"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Deletes, AQueryTreeThatLoopsIsWalkedOnce)
{
    useInSmartCode(codes[2], { codes[0] });
    // A damaged store: the root's super term is its own leaf.
    stored([&](Platform::ManagedObjectContext *) {
        // The leaf already has the root above it. Setting the leaf above the root closes a circle,
        // in which a climb from the leaf that does not remember the terms it has passed would
        // never reach an end.
        VKTQueryTerm *root = codes[2]->queryTerm();
        VKTQueryTerm *leaf = codes[0]->usedInQueryTerms().first();
        root->setSuperTerm(leaf);
    });

    const VKTActionResultPtr result
        = perform(std::make_shared<VKTDeleteTagsAction>(QList { codes[0] }));

    // Getting here at all is half of the test; the other half is that the code is still found to
    // be in use and refused.
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 12));
}

struct PolicyCase
{
    const char *name;
    // By the rows below, 0 asks, 1 deletes and 2 keeps the orphans. 7 is none of these and must
    // act like keeping, so an unexpected stored value costs no quotation.
    quint64 policy;
    qint64 quotationsLeft;
    // The two deleted codes give 8, 8. The row that deletes the orphan has a 6 in front: the
    // quotation is deleted before the codes that were on it.
    QList<quint64> tombstones;
};

class OrphanPolicy : public Deletes, public ::testing::WithParamInterface<PolicyCase>
{
};

TEST_P(OrphanPolicy, DecidesTheQuotationsLeftWithoutLinks)
{
    const PolicyCase &row = GetParam();
    // Leaves exactly quotation 1 without links once codes 0 and 1 are gone, hence 2 quotations
    // left under the deleting policy and 3 under the others.
    codeThreeQuotations();

    const VKTActionResultPtr result
        = perform(std::make_shared<VKTDeleteTagsAction>(QList { codes[0], codes[1] }, row.policy));

    ASSERT_TRUE(result->isSuccess());
    EXPECT_EQ(count(VKTQuotation::entityName()), row.quotationsLeft);
    EXPECT_EQ(tombstones(), row.tombstones);
    // Only codes[2] is left: the policy decides about the quotations, the codes go in each case.
    EXPECT_EQ(count(VKTTag::entityName()), 1);
    EXPECT_EQ(undoName(), u"Delete Code(s)"_s);
    expectSaves();
}

// Headless, "ask" asks nothing and keeps them.
INSTANTIATE_TEST_SUITE_P(Cases, OrphanPolicy,
                         ::testing::Values(PolicyCase { "AskHeadless", 0, 3, { 8, 8 } },
                                           PolicyCase { "Delete", 1, 2, { 6, 8, 8 } },
                                           PolicyCase { "Keep", 2, 3, { 8, 8 } },
                                           PolicyCase { "Unknown", 7, 3, { 8, 8 } }),
                         [](const auto &info) { return std::string(info.param.name); });

// A quotation whose only code goes but that keeps a link to or from another quotation is no
// orphan: even with the policy that deletes orphans it stays, and so does its link.
struct QuotationLinkCase
{
    const char *name;
    bool outgoing; // quotation 1 is the link's source, else its target
};

class OrphanWithQuotationLink : public Deletes,
                                public ::testing::WithParamInterface<QuotationLinkCase>
{
};

TEST_P(OrphanWithQuotationLink, StaysWithItsLink)
{
    // The only code of quotation 1, so after the delete the quotation link is all that can keep
    // it.
    code(codes[0], quotations[0]);
    if (GetParam().outgoing)
        linkQuotations(quotations[0], quotations[2]);
    else
        linkQuotations(quotations[2], quotations[0]);

    // Policy 1 is the one that deletes orphans in OrphanPolicy; with a keeping policy the test
    // would pass without the link being looked at.
    ASSERT_TRUE(perform(std::make_shared<VKTDeleteTagsAction>(QList { codes[0] }, 1))->isSuccess());

    EXPECT_FALSE(quotations[0]->isDeleted());
    // Quotation 2 had no link to begin with and stays as well: the delete reaches only quotations
    // that lose their last link through it.
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    EXPECT_EQ(count(VKTQuotationQuotationLink::entityName()), 1);
    EXPECT_EQ(tombstones(), (QList<quint64> { 8 }));
    expectSaves();
}

INSTANTIATE_TEST_SUITE_P(Cases, OrphanWithQuotationLink,
                         ::testing::Values(QuotationLinkCase { "Outgoing", true },
                                           QuotationLinkCase { "Incoming", false }),
                         [](const auto &info) { return std::string(info.param.name); });

// An interactive library: the question reaches the installed handler.
class OrphanQuestion : public Deletes
{
protected:
    OrphanQuestion()
        : Deletes(false)
    { }
    // The handler is set through a static call and captures the fixture, so it must be cleared
    // before the fixture is destroyed; a later question would otherwise reach a dead object.
    void TearDown() override { VKTActionQuestions::setQuestionHandler(nullptr); }
    // The button is an index into the question's buttons: 0 is Delete, 1 Keep, 2 Cancel. Call it
    // before perform(), since the question comes up during the run.
    void answer(qsizetype button)
    {
        VKTActionQuestions::setQuestionHandler([this, button](const VKTActionQuestion &question) {
            // Keeps each question, so a test can check its text after the run and also how often
            // the user was asked.
            asked.append(question);
            return VKTActionQuestionAnswer { button, false };
        });
    }

    QList<VKTActionQuestion> asked;
};

TEST_F(OrphanQuestion, DeleteTakesTheQuotationFirst)
{
    codeThreeQuotations();
    // The answer Delete, so the result has to match that of policy 1 in OrphanPolicy.
    answer(0);

    ASSERT_TRUE(
        perform(std::make_shared<VKTDeleteTagsAction>(QList { codes[0], codes[1] }))->isSuccess());

    // Two codes are deleted but one question is asked. It is an ASSERT because the lines below
    // read asked[0].
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].messageText, u"Delete orphaned quotations?"_s);
    EXPECT_EQ(asked[0].buttons, (QStringList { u"Delete"_s, u"Keep"_s, u"Cancel"_s }));
    // A single orphan is described by name. The test fixes the start, the end and the "Q1" within,
    // and leaves open how the quotation is otherwise described.
    EXPECT_TRUE(asked[0].informativeText.startsWith(u"Delete quotation "_s));
    EXPECT_TRUE(asked[0].informativeText.endsWith(u" which has no remaining links?"_s));
    EXPECT_TRUE(asked[0].informativeText.contains(u"Q1"_s))
        << asked[0].informativeText.toStdString();
    // The orphan's tombstone comes before those of the codes, the same order as without a
    // question.
    EXPECT_EQ(tombstones(), (QList<quint64> { 6, 8, 8 }));
    EXPECT_EQ(undoName(), u"Delete Code(s)"_s);
}

TEST_F(OrphanQuestion, SeveralOrphansAreCounted)
{
    // Two quotations lose their only link. The third has none from the start and is not counted,
    // so the text says 2 and not 3.
    code(codes[0], quotations[0]);
    code(codes[0], quotations[1]);
    answer(1);

    ASSERT_TRUE(perform(std::make_shared<VKTDeleteTagsAction>(QList { codes[0] }))->isSuccess());

    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].informativeText, u"Delete 2 quotations which have no remaining links?"_s);
    EXPECT_EQ(count(VKTQuotation::entityName()), 3) << "Keep";
    EXPECT_EQ(tombstones(), (QList<quint64> { 8 }));
}

TEST_F(OrphanQuestion, CancelKeepsEverything)
{
    codeThreeQuotations();
    // Button 2 is Cancel, which ends the run as cancelled, neither failed nor successful.
    answer(2);

    EXPECT_TRUE(perform(std::make_shared<VKTDeleteTagsAction>(QList { codes[0], codes[1] }))
                    ->isCancelled());

    // The codes stay too: cancelling the question about the quotation calls off the whole delete,
    // and no undo step is left.
    EXPECT_EQ(count(VKTTag::entityName()), 3);
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    EXPECT_TRUE(tombstones().isEmpty());
    EXPECT_TRUE(undoName().isEmpty());
}

TEST_F(OrphanQuestion, ACodeWithoutOrphansAsksNothing)
{
    codeThreeQuotations();
    // Delete is the answer on purpose: if a question were asked after all, it would be recorded in
    // the list checked below.
    answer(0);

    ASSERT_TRUE(perform(std::make_shared<VKTDeleteTagsAction>(QList { codes[2] }))->isSuccess());

    EXPECT_TRUE(asked.isEmpty()) << "quotation 2 keeps code 0";
}

// Deleted with its only memo in one selection, a quotation has no link left either.
TEST_F(OrphanQuestion, AMemoDeletedInTheSameRunLeavesTheQuotationOrphaned)
{
    // Quotation 1 has two links, one to the code and one to the memo; either alone would keep it.
    code(codes[0], quotations[0]);
    linkMemo(memos[0], quotations[0]);
    answer(0);

    ASSERT_TRUE(perform(std::make_shared<VKTDeleteEntitiesAction>(
                            QList<VKTEntity *> { memos[0], codes[0] }))
                    ->isSuccess());

    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].informativeText.contains(u"Q1"_s))
        << asked[0].informativeText.toStdString();
    // The memo goes first, so when the code's turn comes its link is the quotation's last one. In
    // the other order the memo would still hold the quotation and no orphan would be found.
    EXPECT_EQ(tombstones(), (QList<quint64> { 7, 6, 8 }));
    EXPECT_EQ(count(VKTQuotation::entityName()), 2);
    expectSaves();
}

// Deleted in the same selection, a quotation is no orphan of its code.
TEST_F(OrphanQuestion, AQuotationDeletedWithItsCodeIsNotAskedAbout)
{
    code(codes[0], quotations[0]);
    // Cancel, so an unwanted question would show twice: in the list, and by the run not
    // succeeding.
    answer(2);

    ASSERT_TRUE(perform(std::make_shared<VKTDeleteEntitiesAction>(
                            QList<VKTEntity *> { codes[0], quotations[0] }))
                    ->isSuccess());

    EXPECT_TRUE(asked.isEmpty());
    // The code is first in the selection, yet the quotation is deleted first. By the code's turn
    // nothing is left to ask about.
    EXPECT_EQ(tombstones(), (QList<quint64> { 6, 8 }));
}

TEST_F(OrphanQuestion, UndoAndRedoOfACodeWithItsOrphan)
{
    codeThreeQuotations();
    answer(0);
    ASSERT_TRUE(
        perform(std::make_shared<VKTDeleteTagsAction>(QList { codes[0], codes[1] }))->isSuccess());
    // Makes sure that the orphan really went; without that, the counts after the undo would prove
    // nothing.
    ASSERT_EQ(count(VKTQuotation::entityName()), 2);

    controller->undoManager()->undo();
    EXPECT_EQ(count(VKTTag::entityName()), 3);
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    // All five code links of codeThreeQuotations are back, not just the codes and the quotation
    // they join.
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 5);
    EXPECT_TRUE(tombstones().isEmpty());
    expectSaves();

    controller->undoManager()->redo();
    EXPECT_EQ(count(VKTTag::entityName()), 1);
    EXPECT_EQ(count(VKTQuotation::entityName()), 2);
    // The link between code 2 and quotation 2, the only one that touches nothing deleted.
    EXPECT_EQ(count(VKTTagQuotationLink::entityName()), 1);
    EXPECT_EQ(tombstones(), (QList<quint64> { 6, 8, 8 }));
    expectSaves();
}

TEST_F(Deletes, ADocumentTakesItsTranscriptFirstAndASharedMediumStays)
{
    VKTMedium *shared = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        shared = VKTMedium::insertInManagedObjectContext(c);
        // The medium belongs to two documents of which one is deleted, so documents[1] still needs
        // it at the end.
        documents[0]->setMedium(shared);
        documents[1]->setMedium(shared);
        auto *transcript = VKTSynchroList::insertInManagedObjectContext(c);
        transcript->setProject(project());
        documents[0]->mutableSetValueForKey(u"synchroLists"_s).add(transcript);
    });

    ASSERT_TRUE(
        perform(std::make_shared<VKTDeleteDocumentsAction>(QList { documents[0] }))->isSuccess());

    // The transcript is recorded before its document. No entry for a medium follows, as the shared
    // one stays, and none for the quotations, although they are gone: what the store removes by
    // its own rules gets no tombstone here.
    EXPECT_EQ(tombstones(), (QList<quint64> { 14, 3 }));
    EXPECT_EQ(count(VKTMedium::entityName()), 1);
    EXPECT_EQ(count(VKTSynchroList::entityName()), 0);
    EXPECT_EQ(count(VKTQuotation::entityName()), 0) << "the store's delete rules take them";
    EXPECT_EQ(undoName(), u"Delete Document(s)"_s);
    expectSaves();
}

TEST_F(Deletes, ATranscriptDeletedAloneLeavesItsDocumentAndUndoesWhole)
{
    VKTSynchroList *transcript = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        transcript = VKTSynchroList::insertInManagedObjectContext(c);
        transcript->setProject(project());
        // The same setup as in the test above, but now the transcript alone is deleted and its
        // document must stay.
        documents[0]->mutableSetValueForKey(u"synchroLists"_s).add(transcript);
    });

    ASSERT_TRUE(
        perform(std::make_shared<VKTDeleteSynchroListsAction>(QList { transcript }))->isSuccess());

    EXPECT_EQ(tombstones(), (QList<quint64> { 14 }));
    EXPECT_EQ(count(VKTSynchroList::entityName()), 0);
    EXPECT_FALSE(documents[0]->isDeleted());
    EXPECT_EQ(undoName(), u"Delete Transcript(s)"_s);
    expectSaves();

    undo()->undo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(count(VKTSynchroList::entityName()), 1);
    // The undo takes back the tombstone along with the transcript; the redo below writes it again.
    EXPECT_TRUE(tombstones().isEmpty());
    undo()->redo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(count(VKTSynchroList::entityName()), 0);
    EXPECT_EQ(tombstones(), (QList<quint64> { 14 }));
    expectSaves();
}

TEST_F(Deletes, TheLastDocumentOfAMediumTakesItsEarlierVersions)
{
    // No other document uses the chain. Deleting the newest medium frees the one before it, and so
    // on back to the first.
    giveMediumVersions(documents[0], 3);

    ASSERT_TRUE(
        perform(std::make_shared<VKTDeleteDocumentsAction>(QList { documents[0] }))->isSuccess());

    EXPECT_EQ(count(VKTMedium::entityName()), 0);
    // The document comes first and then the three media: a medium is free to go only once nothing
    // uses it.
    EXPECT_EQ(tombstones(), (QList<quint64> { 3, 2, 2, 2 }));
    expectSaves();
}

TEST_F(Deletes, UndoOfADocumentBringsBackItsMediaAndTranscript)
{
    // Together with the transcript below and a memo in the same run, this gives an undo step that
    // spans several kinds and has links to restore between the rows.
    giveMediumVersions(documents[0], 3);
    stored([&](Platform::ManagedObjectContext *c) {
        auto *transcript = VKTSynchroList::insertInManagedObjectContext(c);
        transcript->setProject(project());
        documents[0]->mutableSetValueForKey(u"synchroLists"_s).add(transcript);
    });
    ASSERT_TRUE(perform(std::make_shared<VKTDeleteEntitiesAction>(
                            QList<VKTEntity *> { documents[0], memos[0] }))
                    ->isSuccess());
    // Transcript, document, three media, then the memo: the work of the document's delete is
    // finished before the memo's starts.
    ASSERT_EQ(tombstones(), (QList<quint64> { 14, 3, 2, 2, 2, 7 }));

    controller->undoManager()->undo();
    EXPECT_EQ(count(VKTDocument::entityName()), 3);
    EXPECT_EQ(count(VKTMedium::entityName()), 3);
    EXPECT_EQ(count(VKTSynchroList::entityName()), 1);
    // The quotations left no tombstones when they went with the document, but the undo brings them
    // back like the rest.
    EXPECT_EQ(count(VKTQuotation::entityName()), 3);
    EXPECT_EQ(count(VKTMemo::entityName()), 2);
    EXPECT_TRUE(tombstones().isEmpty());
    // Counting the media would not notice a broken chain, so this checks that the newest one has
    // its predecessor again. The condition turns a missing medium into a failed check instead of a
    // null access.
    ASSERT_EQ(documents[0]->medium() ? documents[0]->medium()->predecessor() != nullptr : false,
              true);
    expectSaves();

    controller->undoManager()->redo();
    EXPECT_EQ(count(VKTDocument::entityName()), 2);
    EXPECT_EQ(count(VKTMedium::entityName()), 0);
    // The same list in the same order as after the first run, so a redo is recorded just as the
    // delete was.
    EXPECT_EQ(tombstones(), (QList<quint64> { 14, 3, 2, 2, 2, 7 }));
    expectSaves();
}

TEST_F(Deletes, MediaWhosePredecessorsLoopAreDecidedOnce)
{
    stored([&](Platform::ManagedObjectContext *c) {
        auto *first = VKTMedium::insertInManagedObjectContext(c);
        auto *second = VKTMedium::insertInManagedObjectContext(c);
        auto *third = VKTMedium::insertInManagedObjectContext(c);
        // A damaged store: third → second → first → second.
        third->setPredecessor(second);
        // Closed by the next line, this makes first and second each other's predecessor. Following
        // predecessors from third never comes to an end, so the action has to remember which media
        // it has already decided.
        second->setPredecessor(first);
        first->setPredecessor(second);
        documents[0]->setMedium(third);
    });

    ASSERT_TRUE(
        perform(std::make_shared<VKTDeleteDocumentsAction>(QList { documents[0] }))->isSuccess());

    // The loop's media use each other: only the medium of the document goes.
    EXPECT_EQ(tombstones(), (QList<quint64> { 3, 2 }));
    // With the document gone nothing uses third, so it goes. second is still the predecessor of
    // first, and first that of second, so neither becomes free as it would in a straight chain.
    EXPECT_EQ(count(VKTMedium::entityName()), 2);
}

TEST_F(Deletes, MemosGoneBeforeTheRunLeaveNoUndoStep)
{
    // Takes the memos while they still exist; they are deleted before the run so that the action
    // finds none of them.
    const auto action = std::make_shared<VKTDeleteMemosAction>(memos);
    stored([&](Platform::ManagedObjectContext *c) {
        for (VKTMemo *memo : memos)
            c->deleteObject(memo);
    });

    // Nothing to do counts as unchanged, not as a failure. With no change there must be no undo
    // step either, or the user could undo a step that does nothing.
    EXPECT_TRUE(perform(action)->isUnchanged());
    EXPECT_TRUE(undoName().isEmpty());
    EXPECT_TRUE(tombstones().isEmpty());
}

TEST_F(Deletes, UndoAndRedoTakeTheTombstonesWithTheRows)
{
    // Read before the delete, to have a value to compare that does not depend on the deleted row.
    const QByteArray uuid = memos[0]->uuidData();
    ASSERT_TRUE(perform(std::make_shared<VKTDeleteMemosAction>(QList { memos[0] }))->isSuccess());
    // Asserts that there is exactly one tombstone, so findFirst below can return no other.
    ASSERT_EQ(tombstones(), (QList<quint64> { 7 }));
    auto *tombstone = dynamic_cast<VKTDeletedEntity *>(
        Store::findFirst(*projectContext(), VKTDeletedEntity::entityName()));
    EXPECT_EQ(tombstone->uuidData(), uuid);
    EXPECT_EQ(tombstone->userName(), u"Me"_s);

    controller->undoManager()->undo();
    EXPECT_EQ(count(VKTMemo::entityName()), 2);
    // The memo and its tombstone must move together: a tombstone left after the undo would record
    // as deleted a memo that exists again.
    EXPECT_TRUE(tombstones().isEmpty());
    expectSaves();

    controller->undoManager()->redo();
    EXPECT_EQ(count(VKTMemo::entityName()), 1);
    EXPECT_EQ(tombstones(), (QList<quint64> { 7 }));
    expectSaves();
}

TEST_F(Deletes, NodesOfAnAdHocNetworkLeaveItDirtyWithoutTombstones)
{
    VKTTagNode *node = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        // Cleared first, so that the flag found set after the run can come only from the delete.
        network->setDirtyValue(false);
        node = VKTTagNode::insertInManagedObjectContext(c);
        node->setNetwork(network);
        node->setRepresentedEntity(codes[0]);
    });

    ASSERT_TRUE(perform(std::make_shared<VKTDeleteNetworkNodesAction>(QList<VKTNode *> { node }))
                    ->isSuccess());

    EXPECT_TRUE(network->dirtyValue());
    EXPECT_EQ(count(VKTTagNode::entityName()), 0);
    // Nodes are deleted without a trace in this list, unlike the memos, codes and documents of the
    // other tests; the network's dirty flag is what tells of the change.
    EXPECT_TRUE(tombstones().isEmpty());
    EXPECT_EQ(undoName(), u"Delete Node(s)"_s);
}

TEST_F(Deletes, ANodeGoneBeforeTheRunFailsWithoutStopping)
{
    VKTTagNode *node = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        node = VKTTagNode::insertInManagedObjectContext(c);
        node->setNetwork(network);
        node->setRepresentedEntity(codes[0]);
    });
    // The action gets the node while it still exists; the next line removes it from the store.
    const auto action = std::make_shared<VKTDeleteNetworkNodesAction>(QList<VKTNode *> { node });
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(node); });

    // Unlike a memo gone before the run, which gives an unchanged result, a missing node is a
    // failure. It is reported as a result, so the program goes on.
    EXPECT_TRUE(perform(action)->isFailure());
}

// The compound of mixed kinds.

QList<VKTEntity *> entities(std::initializer_list<VKTEntity *> list)
{
    // Lets a test list pointers to different classes: each is converted to VKTEntity * at the
    // call, and one list carries the mixed selection.
    return QList<VKTEntity *>(list);
}

TEST_F(Deletes, TwoKindsAreOneStepNamedDeleteEntities)
{
    // The selection is split into one action per kind as soon as the compound is built, so the
    // parts can be checked before the run.
    const auto action
        = std::make_shared<VKTDeleteEntitiesAction>(entities({ memos[0], documents[2] }));
    ASSERT_EQ(action->actions().size(), 2);
    // The memo was listed first, but the documents' action leads: the order is set by kind and not
    // by the selection.
    EXPECT_EQ(action->actions()[0]->className(), u"VKTDeleteDocumentsAction"_s);

    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_EQ(undoName(), u"Delete Entities"_s);
    EXPECT_EQ(tombstones(), (QList<quint64> { 3, 7 }));
}

TEST_F(Deletes, OneKindKeepsItsOwnUndoName)
{
    const auto action = std::make_shared<VKTDeleteEntitiesAction>(entities({ memos[0], memos[1] }));
    // Two memos share one action. With a single part the undo step takes that part's name instead
    // of the general "Delete Entities".
    ASSERT_EQ(action->actions().size(), 1);

    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_EQ(undoName(), u"Delete Memo(s)"_s);
}

TEST_F(Deletes, ARefusedKindKeepsEveryKind)
{
    useInSmartCode(codes[2], { codes[0] });

    // The memo could be deleted, the code cannot because the smart code uses it. The run must
    // leave both, whichever of the two is handled first.
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTDeleteEntitiesAction>(entities({ memos[0], codes[0] })));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 12));
    EXPECT_EQ(count(VKTMemo::entityName()), 2);
    EXPECT_TRUE(tombstones().isEmpty());
}

TEST_F(Deletes, DocumentGroupsAndCodeGroupsAreTwoKinds)
{
    VKTEntityGroup *sites = group(u"Sites"_s, VKTEntityTypeDocument);
    VKTEntityGroup *feelings = group(u"Feelings"_s, VKTEntityTypeTag);

    const auto action = std::make_shared<VKTDeleteEntitiesAction>(entities({ sites, feelings }));
    // Both entities are groups, but they split by the kind of item they hold.
    ASSERT_EQ(action->actions().size(), 2);
    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_EQ(undoName(), u"Delete Entities"_s);
    // The tombstones do not show that difference: both groups are recorded with the same type.
    EXPECT_EQ(tombstones(), (QList<quint64> { 11, 11 }));
}

TEST_F(Deletes, QuotationsGoBeforeTheirCodes)
{
    code(codes[0], quotations[0]);
    // This handler is a trap: being called at all fails the test, and the Cancel it returns would
    // stop the run as well.
    VKTActionQuestions::setQuestionHandler([](const VKTActionQuestion &) {
        ADD_FAILURE() << "the quotation is gone before its code";
        return VKTActionQuestionAnswer { 2, false };
    });

    // The code is listed before its quotation on purpose, so the right order cannot come from the
    // selection.
    ASSERT_TRUE(
        perform(std::make_shared<VKTDeleteEntitiesAction>(entities({ codes[0], quotations[0] })))
            ->isSuccess());
    // Deletes does not clear the handler by itself, as OrphanQuestion does, so the test removes
    // its own before the next one starts.
    VKTActionQuestions::setQuestionHandler(nullptr);

    EXPECT_EQ(tombstones(), (QList<quint64> { 6, 8 }));
}

TEST_F(Deletes, AKindWithoutDeleteActionRefusesTheRun)
{
    // Hides the fixture's layer of the same name: the run gets this second layer, which carries no
    // quotations.
    VKTLayer *layer = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        layer = VKTLayer::insertInManagedObjectContext(c);
        layer->setDocument(documents[0]);
    });
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTDeleteEntitiesAction>(entities({ memos[0], layer })));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 269));
    // Only the start of the message is fixed; what follows depends on the type that was refused.
    EXPECT_TRUE(result->error().localizedDescription().startsWith(u"No action for result type "_s))
        << result->error().localizedDescription().toStdString();
    EXPECT_EQ(count(VKTMemo::entityName()), 2);
    // The layer still has its document and the memos above are complete, so the refusal came
    // without a partial delete of either kind.
    EXPECT_EQ(layer->document(), documents[0]);
}

// A refused user (the current one) keeps every other kind of the run.
TEST_F(Deletes, ARefusedUserKeepsTheOtherKinds)
{
    // Counted before the run, so the test does not depend on how many users the fixture creates.
    const qint64 users = count(VKTUser::entityName());
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTDeleteEntitiesAction>(entities({ memos[0], me })));

    ASSERT_TRUE(result->isFailure());
    // Another error code than for a kind that has no delete action: users can be deleted in
    // general, it is this one that is refused.
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 160));
    EXPECT_EQ(count(VKTMemo::entityName()), 2);
    EXPECT_EQ(count(VKTUser::entityName()), users);
}

} // namespace
