// Coding through the pipeline on a temporary library, as the editors and the coding commands
// perform it: existing codings reused or not by the duplicate setting, codes and quotations
// given twice, a pair coded twice in one run (the main save must take it), a coding deleted
// earlier in the run, a quotation deleted before the run, a run cancelled midway, smart codes;
// coding a new selection by names (reuse of codes in another case, in-vivo coding, a zero-size
// locator) and existing quotations by names; undo and redo after the save.

#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTCreateTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"

#include "StoredProjectFixture.h"

#include "Actions/VKTCompoundAction.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Project/VKTUndoManager.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;
using namespace PipelineTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Gives each test a stored project with two users, one audio document with a single layer, two
// quotations and the codes "Anger" and "Joy". Actions run through the pipeline of the stored
// project's controller, and the tests then count objects in the project context and save it.
class Coding : public ::testing::Test, public StoredProjectFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        // The objects are made outside any action and leave nothing to undo, which the tests rely
        // on when they expect an empty undo stack after an unchanged or cancelled run.
        stored([&](Platform::ManagedObjectContext *c) {
            // New codings point to the default relation between codes and quotations, so the
            // relations must exist before the first action runs.
            VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
            me = VKTUser::insertInManagedObjectContext(c);
            me->setName(u"Me"_s);
            me->setProject(project());
            // The current user is the one new codings are credited to. "Other" exists so that a
            // coding can belong to somebody else.
            project()->setCurrentUser(me);
            other = VKTUser::insertInManagedObjectContext(c);
            other->setName(u"Other"_s);
            other->setProject(project());
            auto *document = VKTDocument::insertInManagedObjectContext(c);
            document->setNumberValue(1);
            document->setRendererType(VKTRendererTypeAudio);
            document->setProject(project());
            layer = VKTLayer::insertInManagedObjectContext(c);
            layer->setDocument(document);
            // The quotations are numbered 1 and 2 and lie at 0 and 10, each with size 5. The tests
            // place new selections at 30 and 40, clear of both.
            for (int i = 0; i < 2; ++i) {
                auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
                quotation->setLayer(layer);
                quotation->setNumberValue(i + 1);
                quotation->setLocatorObject(locator(i * 10, 5).get());
                quotations.append(quotation);
            }
            // The order matters: codes[0] is "Anger" and codes[1] is "Joy" throughout the tests.
            for (const QString &name : { u"Anger"_s, u"Joy"_s }) {
                auto *code = VKTTag::insertInManagedObjectContext(c);
                code->setName(name);
                code->setProject(project());
                codes.append(code);
            }
        });
    }

    qint64 codings() const
    {
        return Store::countOf(*projectContext(), VKTTagQuotationLink::entityName());
    }
    // The project's changes reach its store: the extended validations of the save pass.
    void expectSaves()
    {
        // Uses a non-fatal check, so a test that goes on after a refused save still reports its
        // other results.
        Platform::Error error;
        EXPECT_TRUE(projectContext()->save(&error)) << error.debugDescription().toStdString();
    }
    VKTActionResultPtr perform(const VKTActionPtr &action)
    {
        return VKTActions::performAction(controller, action);
    }

    // These pointers refer to objects in the project context; the fixture does not own them. A
    // test that deletes one must not read it afterwards.
    VKTUser *me = nullptr;
    VKTUser *other = nullptr;
    VKTLayer *layer = nullptr;
    QList<VKTQuotation *> quotations;
    QList<VKTTag *> codes;
};

TEST_F(Coding, APairCodedAlreadyIsUnchangedAndHandsBackItsCoding)
{
    // The coding belongs to the other user. While duplicates are not allowed, a coding by anyone
    // settles the pair.
    VKTTagQuotationLink *existing = coding(codes[0], quotations[0], other);
    const auto action = std::make_shared<VKTLinkTagsToQuotationsAction>(QList { codes[0] },
                                                                        QList { quotations[0] });

    ASSERT_TRUE(perform(action)->isUnchanged());
    EXPECT_EQ(action->links(), QList { existing });
    // An unchanged run must not put an empty step on the undo stack.
    EXPECT_FALSE(controller->undoManager()->canUndo());
    EXPECT_EQ(codings(), 1);
}

TEST_F(Coding, TwoCodesOneCodedAlreadyGiveOneNewCodingInCodeOrder)
{
    VKTTagQuotationLink *existing = coding(codes[0], quotations[0], other);
    const auto action = std::make_shared<VKTLinkTagsToQuotationsAction>(
        QList { codes[0], codes[1] }, QList { quotations[0] });

    ASSERT_TRUE(perform(action)->isSuccess());
    ASSERT_EQ(action->links().size(), 2);
    // The links follow the order of the codes and mix found and new codings, so the first is the
    // other user's coding, untouched, and the second is made by this run.
    EXPECT_EQ(action->links().at(0), existing);
    VKTTagQuotationLink *made = action->links().at(1);
    EXPECT_EQ(made->source(), codes[1]);
    EXPECT_EQ(made->target(), quotations[0]);
    EXPECT_EQ(made->creatingUser(), me);
    EXPECT_EQ(made->relation(),
              VKTRelation::tagQuotationRelationForManagedObjectContext(projectContext().get()));
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Assign Code(s) to Quotation"_s);
    // The names last used include "Anger" as well, although its coding existed before.
    EXPECT_EQ(VKTLinkTagsToQuotationsAction::lastUsedTagNames(),
              (QStringList { u"Anger"_s, u"Joy"_s }));
    // Counts the codes handed to the action, not the one coding it had to make.
    EXPECT_EQ(action->metricMeasurements().value(u"NumSourceItems"_s).toInt(), 2);
    expectSaves();
}

// Duplicate codings allowed: another user's coding gets one of the acting user's beside it; the
// acting user's own coding is enough.
TEST_F(Coding, WithDuplicatesAllowedOnlyTheActingUsersCodingCounts)
{
    // The setting belongs to the project, so it is changed there before the actions run.
    stored([&](Platform::ManagedObjectContext *) {
        project()->setAllowsDuplicateTagQuotationLinksValue(true);
    });
    VKTTagQuotationLink *theirs = coding(codes[0], quotations[0], other);
    const auto first = std::make_shared<VKTLinkTagsToQuotationsAction>(QList { codes[0] },
                                                                       QList { quotations[0] });

    ASSERT_TRUE(perform(first)->isSuccess());
    // For the one pair both codings come back, the acting user's new one ahead of the other
    // user's.
    ASSERT_EQ(first->links().size(), 2);
    EXPECT_EQ(first->links().at(0)->creatingUser(), me);
    EXPECT_EQ(first->links().at(1), theirs);
    EXPECT_EQ(codings(), 2);

    // The same request again finds the acting user's coding from the first run. Nothing is added,
    // yet both codings are still handed back.
    const auto again = std::make_shared<VKTLinkTagsToQuotationsAction>(QList { codes[0] },
                                                                       QList { quotations[0] });
    ASSERT_TRUE(perform(again)->isUnchanged());
    EXPECT_EQ(again->links().size(), 2);
    expectSaves();
}

TEST_F(Coding, RepeatedCodesAndQuotationsCodeEachPairOnce)
{
    // Two codes times two quotations would be four combinations, but they all name the same pair.
    // Repeats must be dropped before the codings are made, since the store has none yet that could
    // reveal them.
    const auto action = std::make_shared<VKTLinkTagsToQuotationsAction>(
        QList { codes[0], codes[0] }, QList { quotations[0], quotations[0] });

    ASSERT_TRUE(perform(action)->isSuccess());
    EXPECT_EQ(codings(), 1);
    EXPECT_EQ(action->links().size(), 1);
    expectSaves();
}

// Two steps of one run coding the same pair: the second sees the first's coding, so the project
// never holds two codings of one pair and its save succeeds.
TEST_F(Coding, APairCodedTwiceInOneRunIsCodedOnce)
{
    // The second step repeats the first step's pair and adds "Joy". Two codings are right; three
    // would mean that the second step looked only at what was stored before the run.
    const VKTActionResultPtr result = perform(std::make_shared<VKTCompoundAction>(
        QList<VKTActionPtr> { std::make_shared<VKTLinkTagsToQuotationsAction>(
                                  QList { codes[0] }, QList { quotations[0] }),
                              std::make_shared<VKTLinkTagsToQuotationsAction>(
                                  QList { codes[0], codes[1] }, QList { quotations[0] }) },
        false, u"Code Twice"_s));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(codings(), 2);
    expectSaves();
    EXPECT_EQ(autosaves, 1) << "the autosave after the run succeeded";
}

// A coding deleted (with its tombstone) by an earlier step of the run: the coding step makes a
// new one.
TEST_F(Coding, ACodingDeletedEarlierInTheRunDoesNotCount)
{
    // Made by the acting user, so it would count for the pair if it were not deleted first.
    VKTTagQuotationLink *existing = coding(codes[0], quotations[0], me);
    // The identifiers are read now because the object is gone after the run. The step below
    // captures the object ID by value and looks the coding up again in the context of the run.
    const Platform::ObjectID id = existing->objectID();
    const QByteArray uuid = existing->uuidData();
    const auto unlink
        = scripted(u"Unlink"_s, ScriptedAction::Needs::Project, [id](VKTActionContext &context) {
              Platform::ManagedObjectContext &c = *context.projectContext();
              auto *link = dynamic_cast<VKTEntity *>(c.existingObjectWithID(id));
              VKTProjectActionSupport::deleteWithTombstone(*link, QDateTime::currentDateTimeUtc(),
                                                           nullptr);
              return VKTActionResult::success();
          });
    // Built while the old coding still exists. The action therefore has to look for codings when
    // it is performed, not when it is made.
    const auto link = std::make_shared<VKTLinkTagsToQuotationsAction>(QList { codes[0] },
                                                                      QList { quotations[0] });

    const VKTActionResultPtr result = perform(std::make_shared<VKTCompoundAction>(
        QList<VKTActionPtr> { unlink, link }, false, u"Recode"_s));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(codings(), 1);
    ASSERT_EQ(link->links().size(), 1);
    // The count alone proves nothing, since it is one before and after. The differing UUID shows
    // that the coding was made anew.
    EXPECT_NE(link->links().first()->uuidData(), uuid);
    // The tombstone keeps the UUID of the deleted coding; making a new coding for the same pair
    // must not remove or change it.
    auto *tombstone = dynamic_cast<VKTDeletedEntity *>(
        Store::findFirst(*projectContext(), VKTDeletedEntity::entityName()));
    ASSERT_TRUE(tombstone);
    EXPECT_EQ(tombstone->entityTypeValue(), 9u);
    EXPECT_EQ(tombstone->uuidData(), uuid);
    expectSaves();
}

// The margin's drop holds the quotation it was given; the quotation is deleted before the run.
TEST_F(Coding, AQuotationDeletedBeforeTheRunIsLeftOut)
{
    const auto action = std::make_shared<VKTLinkTagsToQuotationsAction>(
        QList { codes[0] }, QList { quotations[0], quotations[1] });
    // The action already holds this quotation when it is deleted. The run must skip it and still
    // code the second one, not fail as a whole.
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(quotations[0]); });

    const VKTActionResultPtr result = perform(action);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    ASSERT_EQ(action->links().size(), 1);
    EXPECT_EQ(action->links().first()->target(), quotations[1]);
    EXPECT_EQ(codings(), 1);
    expectSaves();
}

// Cancelled after codes were made and before the coding: the stores are as before the run.
TEST_F(Coding, ARunCancelledMidwayStoresNothing)
{
    // The step sets the cancel flag on the monitor of the current run but reports success itself,
    // so the run can end as cancelled only if the pipeline heeds the flag.
    const auto cancel
        = scripted(u"Cancel"_s, ScriptedAction::Needs::Project, [](VKTActionContext &) {
              VKTProjectActionSupport::currentMonitor()->setCancelled(true);
              return VKTActionResult::success();
          });
    const auto byNames = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
        layer, QList { locator(30, 4) }, QStringList { u"Hope"_s });

    // "Calm" is created before the cancel step, and the coding by names comes after it. The run
    // has a finished change to take back and a step that must leave no trace.
    const VKTActionResultPtr result = perform(std::make_shared<VKTCompoundAction>(
        QList<VKTActionPtr> {
            std::make_shared<VKTCreateTagsAction>(project(), QStringList { u"Calm"_s }), cancel,
            byNames },
        false, u"Cancelled"_s));

    ASSERT_TRUE(result->isCancelled()) << result->description().toStdString();
    // Only "Anger" and "Joy" remain: "Calm" was taken back and "Hope" was not kept.
    EXPECT_EQ(tags(), 2);
    EXPECT_EQ(codings(), 0);
    EXPECT_EQ(Store::countOf(*projectContext(), VKTQuotation::entityName()), 2);
    // The action must not hand out objects that are not in the store.
    EXPECT_TRUE(byNames->quotations().isEmpty());
    EXPECT_TRUE(byNames->tags().isEmpty());
    EXPECT_FALSE(controller->undoManager()->canUndo());
    expectSaves();
}

TEST_F(Coding, SmartCodesAreLeftOut)
{
    stored([&](Platform::ManagedObjectContext *c) {
        // A code with a query term is a smart code, and even an empty term is enough.
        codes[1]->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(c));
    });

    EXPECT_TRUE(perform(std::make_shared<VKTLinkTagsToQuotationsAction>(QList { codes[1] },
                                                                        QList { quotations[0] }))
                    ->isUnchanged());
    // Beside an ordinary code the smart one is passed over without failing the run: one coding is
    // made, for codes[0].
    const auto mixed = std::make_shared<VKTLinkTagsToQuotationsAction>(QList { codes[0], codes[1] },
                                                                       QList { quotations[0] });
    ASSERT_TRUE(perform(mixed)->isSuccess());
    EXPECT_EQ(codings(), 1);
    EXPECT_EQ(mixed->links().first()->source(), codes[0]);
}

// ------------------------------------------------------------------------------------------
// Coding by names

TEST_F(Coding, TwoLocatorsAndThreeNamesGiveSixCodings)
{
    // Two new quotations times three codes give six codings. "anger" finds the existing "Anger",
    // so only "Hope" and "Calm" are new codes, and the preexisting count is 1.
    const auto action = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
        layer, QList { locator(30, 4), locator(40, 4) },
        QStringList { u"anger"_s, u"Hope"_s, u"Calm"_s });

    const VKTActionResultPtr result = perform(action);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    ASSERT_EQ(action->quotations().size(), 2);
    ASSERT_EQ(action->tags().size(), 3);
    EXPECT_EQ(action->tags().first(), codes[0]) << "another case reuses the code";
    EXPECT_EQ(action->preexistingTagsCount(), 1u);
    EXPECT_EQ(codings(), 6);
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Create and Assign Code(s)"_s);
    const QVariantMap measurements = action->metricMeasurements();
    EXPECT_EQ(measurements.value(u"ItemCount"_s).toInt(), 3);
    EXPECT_EQ(measurements.value(u"NumQuotations"_s).toInt(), 2);
    EXPECT_EQ(measurements.value(u"PreexistingItemCount"_s).toInt(), 1);
    // With two quotations there is no single length or type to report, so the measurement is left
    // out and the properties are empty. The in-vivo test below has one quotation and does get a
    // type.
    EXPECT_FALSE(measurements.contains(u"QuotationLength"_s));
    EXPECT_TRUE(action->metricProperties().isEmpty());
    expectSaves();

    // One undo takes back the whole run, codings and quotations together, and leaves the two
    // quotations of the set-up.
    controller->undoManager()->undo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(codings(), 0);
    EXPECT_EQ(Store::countOf(*projectContext(), VKTQuotation::entityName()), 2);
}

TEST_F(Coding, InVivoCodingWithAnExistingCodesName)
{
    const auto action = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
        layer, QList { locator(30, 3) }, QStringList { u"Joy"_s });
    // Has to be set before the run, because the undo name and the metric event are both expected
    // to differ for in-vivo coding.
    action->setInVivoCoding(true);

    ASSERT_TRUE(perform(action)->isSuccess());
    // An existing code of that name is used for in-vivo coding too; no second "Joy" is made.
    EXPECT_EQ(action->tags(), QList { codes[1] });
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"In Vivo Coding"_s);
    EXPECT_EQ(action->metricEventName(),
              u"VKTCreateQuotationAndTagsInVivoAndLinkToQuotationsAction"_s);
    // The type comes from the document, which the set-up makes an audio document.
    EXPECT_EQ(action->metricProperties().value(u"QuotationType"_s).toString(), u"Audio"_s);
    EXPECT_TRUE(events->events().contains(
        u"VKTCreateQuotationAndTagsInVivoAndLinkToQuotationsAction success"_s));
}

// Undo and redo after the run's save, each saved again: the next runs see the store as it is then.
TEST_F(Coding, UndoAndRedoAfterTheSaveAreSeenByTheNextRuns)
{
    const auto byNames = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
        layer, QList { locator(30, 4) }, QStringList { u"Hope"_s, u"Joy"_s });
    ASSERT_TRUE(perform(byNames)->isSuccess());
    // Kept for the run after the redo, which is given these same quotation objects once they are
    // back in the store.
    const QList<VKTQuotation *> made = byNames->quotations();

    // Undo is possible although the run has been saved. Saving after each undo and redo brings the
    // store in line with the context before the next run looks at it.
    controller->undoManager()->undo();
    expectSaves();
    EXPECT_EQ(codings(), 0);
    controller->undoManager()->redo();
    expectSaves();
    EXPECT_EQ(codings(), 2);
    // Both names differ in case from the stored codes. If the redone codes or codings were missed,
    // this run would create something and not be unchanged.
    const auto again = std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(
        project(), QStringList { u"HOPE"_s, u"joy"_s }, made);
    EXPECT_TRUE(perform(again)->isUnchanged()) << "the redone codings count";

    // The unchanged run added no undo step, so this takes back the coding by names once more and
    // "Hope" disappears with it.
    controller->undoManager()->undo();
    expectSaves();
    EXPECT_EQ(tags(), 2);
    // A leftover of the undone "Hope" would make this name count as taken. It is created anew,
    // which brings the codes from two to three.
    const auto hope = std::make_shared<VKTCreateTagsAction>(project(), QStringList { u"hope"_s });
    ASSERT_TRUE(perform(hope)->isSuccess()) << "the undone code's name is free again";
    EXPECT_EQ(tags(), 3);
    EXPECT_EQ(codings(), 0);
}

TEST_F(Coding, AZeroSizeLocatorStoresNothing)
{
    // The first locator is good and the second has size 0. One bad locator fails the whole action,
    // so neither the good quotation nor the code "Hope" may be left in the store.
    const auto action = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
        layer, QList { locator(30, 3), locator(40, 0) }, QStringList { u"Hope"_s });

    const VKTActionResultPtr result = perform(action);

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 180));
    EXPECT_EQ(Store::countOf(*projectContext(), VKTQuotation::entityName()), 2);
    EXPECT_EQ(tags(), 2);
    EXPECT_TRUE(action->quotations().isEmpty());
    // The measurement reports what was stored, not the one name that was asked for.
    EXPECT_EQ(action->metricMeasurements().value(u"ItemCount"_s).toInt(), 0);
}

TEST_F(Coding, ExistingQuotationsCodedByNames)
{
    // One of the four pairs is coded beforehand. Two names times two quotations then need three
    // new codings, which makes four in total.
    coding(codes[1], quotations[0], me);
    const auto action = std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(
        project(), QStringList { u"joy"_s, u"Hope"_s }, QList { quotations[0], quotations[1] });

    ASSERT_TRUE(perform(action)->isSuccess());
    ASSERT_EQ(action->tags().size(), 2);
    EXPECT_EQ(action->tags().first(), codes[1]);
    EXPECT_EQ(codings(), 4);
    EXPECT_EQ(action->metricMeasurements().value(u"NumQuotations"_s).toInt(), 2);

    // The second request names codes that exist by now, and all four pairs are coded. Unlike the
    // action that links given codes, which hands back existing codings when unchanged, this one
    // reports no codes and a preexisting count of zero.
    const auto again = std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(
        project(), QStringList { u"Joy"_s, u"Hope"_s }, QList { quotations[0], quotations[1] });
    ASSERT_TRUE(perform(again)->isUnchanged());
    EXPECT_TRUE(again->tags().isEmpty()) << "nothing was performed";
    EXPECT_EQ(again->preexistingTagsCount(), 0u);
    EXPECT_EQ(codings(), 4);
}

// The names offered as last used are the process's: before it has coded anything there are
// none, not an empty list. The suite's other tests code, so the check runs in a process of its
// own (the test binary started again for this test alone).
TEST(LastUsedCodes, NoneBeforeAnyCodingInAFreshProcess)
{
    // In this style the child process starts the test binary again and runs only this test, so
    // codings made earlier in this process cannot be seen. The default style may fork and inherit
    // them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child turns the answer into its exit code: 0 when there is no value and 3 when there is
    // one, even an empty list.
    EXPECT_EXIT(std::exit(VKTLinkTagsToQuotationsAction::lastUsedTagNames().has_value() ? 3 : 0),
                ::testing::ExitedWithCode(0), "");
}

} // namespace
