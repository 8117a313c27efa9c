// The rename actions and the creation of codes and quotations performed through the pipeline on
// a temporary library, as the lists and inspectors perform them: a table of single-kind renames
// (the same name, two memos, two documents to one name, the cleaned name, an empty quotation name
// and short name, a code's name in another case, a memo's name, blanks only, 1,001 letters, ad
// hoc and ordinary networks, a user); the compound rename of one kind and of two, with a taken
// code name and with two codes given one name; the undo and redo of a rename and of new codes and
// quotations.

#include "EditingActions/VKTChangeDocumentNameAction.h"
#include "EditingActions/VKTChangeEntityNameAction.h"
#include "EditingActions/VKTChangeMemoNameAction.h"
#include "EditingActions/VKTChangeNetworkNameAction.h"
#include "EditingActions/VKTChangeQuotationNameAction.h"
#include "EditingActions/VKTChangeRelationShortNameAction.h"
#include "EditingActions/VKTChangeTagNameAction.h"
#include "EditingActions/VKTChangeUserNameAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateTagsAction.h"

#include "StoredProjectFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Project/VKTUndoManager.h"

#include "TestSupport/TavrelTest.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace PipelineTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Renames entities and creates codes and quotations on a stored project, then checks the result,
// the entities and the undo stack. A test inserts its entities inside stored(), hands an action to
// perform() after that block has returned, and reads the outcome through the pointers it kept. The
// checks for an empty undo stack rely on stored() leaving no undo step behind, so that whatever
// can be undone afterwards came from the action. Rename runs its table of cases on this fixture;
// the tests below it cover what a single row cannot express, such as error details, undo and redo.
class EditingPipeline : public ::testing::Test, public StoredProjectFixture
{
public:
    // A fatal failure here keeps the test body from running, so the tests use the controller
    // without checking it themselves.
    void SetUp() override { ASSERT_TRUE(controller); }

    // T is an entity class that has a static insertInManagedObjectContext and setters for its name
    // and project. Call it inside stored(), with the context that block is given.
    template<class T> T *named(Platform::ManagedObjectContext *context, const QString &name)
    {
        T *entity = T::insertInManagedObjectContext(context);
        entity->setName(name);
        entity->setProject(project());
        return entity;
    }
    // Goes through the shared entry point with the fixture's controller instead of calling the
    // action itself, so result, undo step and recorded events come about as they do for a list or
    // an inspector.
    VKTActionResultPtr perform(const VKTActionPtr &action)
    {
        return VKTActions::performAction(controller, action);
    }
};

// One rename of one kind: what the fixture holds, the action, and what comes out.
struct RenameCase
{
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique there and hold nothing but ASCII letters, digits and underscores.
    const char *name;
    // Builds the entities and answers the action and the entity whose value is checked.
    std::function<std::pair<VKTActionPtr, VKTEntity *>(EditingPipeline &,
                                                       Platform::ManagedObjectContext *)>
        build;
    // Unchanged and Failure both leave the name as it was; the type is what tells a rename with
    // nothing to do from one that was refused.
    VKTActionResult::Type expected;
    QString value; // the checked entity's name afterwards (null: none)
    QString undoName; // null: no undo step
};

// Each row runs as a test of its own with a new fixture object, so a row builds all the entities
// it needs.
class Rename : public EditingPipeline, public ::testing::WithParamInterface<RenameCase>
{
};

TEST_P(Rename, GivesTheCleanedNameWhereItDiffers)
{
    const RenameCase &row = GetParam();
    // Declared outside the lambda because the action is built inside stored() but performed after
    // it has returned.
    std::pair<VKTActionPtr, VKTEntity *> built;
    stored([&](Platform::ManagedObjectContext *context) { built = row.build(*this, context); });

    const VKTActionResultPtr result = perform(built.first);

    // Stops the row at a wrong result type, since the name and undo checks below would then only
    // repeat the same failure; the description says what the action answered.
    ASSERT_EQ(result->type(), row.expected) << result->description().toStdString();
    EXPECT_EQ(built.second->name(), row.value);
    // Qt compares a null string and an empty one as equal, so the line above cannot tell them
    // apart. This one does: an emptied quotation name has to come back null, not as "".
    EXPECT_EQ(built.second->name().isNull(), row.value.isNull());
    // Neither an unchanged nor a refused rename may leave an undo step, or the user would undo
    // something that never happened.
    if (row.undoName.isNull()) {
        EXPECT_FALSE(undo()->canUndo());
    } else {
        ASSERT_TRUE(undo()->canUndo());
        EXPECT_EQ(undo()->undoActionName(), row.undoName);
    }
}

// The table is evaluated before any fixture exists, so a row cannot hold entities. It holds a
// lambda that captures nothing and makes them once the test runs, from the fixture and context
// passed in.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rename,
    ::testing::Values(
        RenameCase { "MemoToItsOwnName",
                     [](EditingPipeline &f, Platform::ManagedObjectContext *c) {
                         // The comparison is made with the cleaned name: " Minutes " loses its
                         // blanks, equals the stored "Minutes", and the action reports Unchanged.
                         auto *memo = f.named<VKTMemo>(c, u"Minutes"_s);
                         return std::pair<VKTActionPtr, VKTEntity *>(
                             std::make_shared<VKTChangeMemoNameAction>(QList { memo },
                                                                       u" Minutes "_s),
                             memo);
                     },
                     VKTActionResult::Unchanged, u"Minutes"_s, QString() },
        RenameCase { "TwoMemosAtOnce",
                     [](EditingPipeline &f, Platform::ManagedObjectContext *c) {
                         // Given two memos, the memo action renames neither and reports Unchanged,
                         // unlike the document action below, which takes several at once.
                         auto *memo = f.named<VKTMemo>(c, u"Minutes"_s);
                         auto *other = f.named<VKTMemo>(c, u"Notes"_s);
                         return std::pair<VKTActionPtr, VKTEntity *>(
                             std::make_shared<VKTChangeMemoNameAction>(QList { memo, other },
                                                                       u"Both"_s),
                             memo);
                     },
                     VKTActionResult::Unchanged, u"Minutes"_s, QString() },
        RenameCase { "MemoNameCleaned",
                     [](EditingPipeline &f, Platform::ManagedObjectContext *c) {
                         // U+200B, the zero width space, is not white space to Qt, so trimming
                         // alone would leave it after "Joy". The cleaning has to remove it as well
                         // as the blanks around it.
                         auto *memo = f.named<VKTMemo>(c, u"Minutes"_s);
                         return std::pair<VKTActionPtr, VKTEntity *>(
                             std::make_shared<VKTChangeMemoNameAction>(QList { memo },
                                                                       u"  Joy\u200B  "_s),
                             memo);
                     },
                     VKTActionResult::Success, u"Joy"_s, u"Change Memo Name"_s },
        RenameCase { "TwoDocumentsToOneName",
                     [](EditingPipeline &f, Platform::ManagedObjectContext *c) {
                         // Document names need not be unique: a third document already has the
                         // name, and both given ones still get it. The second is the one checked,
                         // so a rename that stopped after the first would be noticed.
                         auto *first = f.named<VKTDocument>(c, u"Interview 1"_s);
                         auto *second = f.named<VKTDocument>(c, u"Interview 2"_s);
                         f.named<VKTDocument>(c, u"Interview"_s);
                         return std::pair<VKTActionPtr, VKTEntity *>(
                             std::make_shared<VKTChangeDocumentNameAction>(QList { first, second },
                                                                           u"Interview"_s),
                             second);
                     },
                     VKTActionResult::Success, u"Interview"_s, u"Change Document Name"_s },
        RenameCase { "QuotationNameEmptied",
                     [](EditingPipeline &, Platform::ManagedObjectContext *c) {
                         // A quotation may go without a name: a blank and a zero width space clean
                         // to nothing, which is stored as null and counts as a change with its own
                         // undo step. The same kind of input fails for a code, further down.
                         auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
                         quotation->setName(u"Opening"_s);
                         return std::pair<VKTActionPtr, VKTEntity *>(
                             std::make_shared<VKTChangeQuotationNameAction>(QList { quotation },
                                                                            u" \u200B"_s),
                             quotation);
                     },
                     VKTActionResult::Success, QString(), u"Change Quotation Name"_s },
        RenameCase { "CodeToAnotherCodesNameInOtherCase",
                     [](EditingPipeline &f, Platform::ManagedObjectContext *c) {
                         // Code names are compared without regard to case, so "anger" collides
                         // with "Anger" and the code stays "Joy".
                         f.named<VKTTag>(c, u"Anger"_s);
                         auto *code = f.named<VKTTag>(c, u"Joy"_s);
                         return std::pair<VKTActionPtr, VKTEntity *>(
                             std::make_shared<VKTChangeTagNameAction>(code, u"anger"_s), code);
                     },
                     VKTActionResult::Failure, u"Joy"_s, QString() },
        RenameCase { "CodeToAMemosName",
                     [](EditingPipeline &f, Platform::ManagedObjectContext *c) {
                         // Uniqueness is checked among codes, not across kinds: the memo "Minutes"
                         // does not stand in the way. The new name keeps the case it was given in.
                         f.named<VKTMemo>(c, u"Minutes"_s);
                         auto *code = f.named<VKTTag>(c, u"Joy"_s);
                         return std::pair<VKTActionPtr, VKTEntity *>(
                             std::make_shared<VKTChangeTagNameAction>(code, u"minutes"_s), code);
                     },
                     VKTActionResult::Success, u"minutes"_s, u"Rename Code"_s },
        RenameCase { "CodeToBlanksOnly",
                     [](EditingPipeline &f, Platform::ManagedObjectContext *c) {
                         // Blanks, a tab and a zero width space clean to nothing, and a code must
                         // have a name, so this is a failure and not an unchanged result.
                         auto *code = f.named<VKTTag>(c, u"Joy"_s);
                         return std::pair<VKTActionPtr, VKTEntity *>(
                             std::make_shared<VKTChangeTagNameAction>(code, u" \t\u200B "_s), code);
                     },
                     VKTActionResult::Failure, u"Joy"_s, QString() },
        RenameCase { "MemoToAThousandAndOneLetters",
                     [](EditingPipeline &f, Platform::ManagedObjectContext *c) {
                         // A name over the limit is cut, not refused: of 1,001 letters the first
                         // 1,000 are stored and the action succeeds.
                         auto *memo = f.named<VKTMemo>(c, u"Minutes"_s);
                         return std::pair<VKTActionPtr, VKTEntity *>(
                             std::make_shared<VKTChangeMemoNameAction>(QList { memo },
                                                                       QString(1001, u'm')),
                             memo);
                     },
                     VKTActionResult::Success, QString(1000, u'm'), u"Change Memo Name"_s },
        RenameCase { "CodeRenamed",
                     [](EditingPipeline &f, Platform::ManagedObjectContext *c) {
                         // The plain case, against which the refused ones above can be read: a
                         // free name is stored as given and leaves one step named "Rename Code".
                         auto *code = f.named<VKTTag>(c, u"Joy"_s);
                         return std::pair<VKTActionPtr, VKTEntity *>(
                             std::make_shared<VKTChangeTagNameAction>(code, u"Delight"_s), code);
                     },
                     VKTActionResult::Success, u"Delight"_s, u"Rename Code"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// The name is cleaned before it is compared and before it is quoted: " anger " appears in the
// message as "anger", without its blanks and in the case typed, not as the stored "Anger".
TEST_F(EditingPipeline, ATakenCodeNameIsRefusedWith514AndItsMessage)
{
    VKTTag *joy = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        named<VKTTag>(c, u"Anger"_s);
        joy = named<VKTTag>(c, u"Joy"_s);
    });

    const VKTActionResultPtr result
        = perform(std::make_shared<VKTChangeTagNameAction>(joy, u" anger "_s));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 514));
    EXPECT_EQ(result->error().localizedDescription(), u"Code \"anger\" has a non unique name"_s);
}

// Blanks alone clear the short name to null, tested with isNull() because an empty string would
// compare equal. The relation's full name is a separate value and must stay.
TEST_F(EditingPipeline, AnEmptyShortNameStoresNone)
{
    VKTRelation *relation = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        relation = named<VKTRelation>(c, u"is cause of"_s);
        relation->setRelationTypeValue(VKTRelationTypeTagTag);
        relation->setShortName(u"cause"_s);
    });

    const VKTActionResultPtr result
        = perform(std::make_shared<VKTChangeRelationShortNameAction>(QList { relation }, u"  "_s));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_TRUE(relation->shortName().isNull());
    EXPECT_EQ(relation->name(), u"is cause of"_s);
    EXPECT_EQ(undo()->undoActionName(), u"Change Relation Short Name"_s);
}

// Both networks go through the same action and both renames succeed; the ad hoc flag set on the
// first is what makes the difference in the dirty flag.
TEST_F(EditingPipeline, OnlyAnAdHocNetworkBecomesDirty)
{
    VKTNetwork *adHoc = nullptr;
    VKTNetwork *ordinary = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        adHoc = named<VKTNetwork>(c, u"Ad hoc"_s);
        adHoc->setAdHocValue(true);
        ordinary = named<VKTNetwork>(c, u"Ordinary"_s);
    });

    ASSERT_TRUE(perform(std::make_shared<VKTChangeNetworkNameAction>(QList { adHoc }, u"Kept"_s))
                    ->isSuccess());
    ASSERT_TRUE(perform(std::make_shared<VKTChangeNetworkNameAction>(QList { ordinary }, u"Map"_s))
                    ->isSuccess());

    EXPECT_TRUE(adHoc->dirtyValue());
    EXPECT_FALSE(ordinary->dirtyValue());
}

TEST_F(EditingPipeline, AUserRenameStampsNothingAndMakesNoCurrentUser)
{
    VKTUser *user = nullptr;
    QDateTime stamped;
    stored([&](Platform::ManagedObjectContext *c) {
        user = named<VKTUser>(c, u"Anna"_s);
        // A fixed date long past, so that a stamp with the present time could not pass unnoticed.
        user->setModificationDate(QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()));
        stamped = user->modificationDate();
    });

    ASSERT_TRUE(
        perform(std::make_shared<VKTChangeUserNameAction>(QList { user }, u"Anne"_s))->isSuccess());

    EXPECT_EQ(user->name(), u"Anne"_s);
    EXPECT_EQ(user->modificationDate(), stamped);
    EXPECT_FALSE(user->modifyingUser());
    // Stamping an entity needs a current user, so a project that still has none shows that the
    // action took no step towards a stamp.
    EXPECT_FALSE(project()->currentUser()) << "the rename makes no current user";
}

// With one kind of entity the compound action leaves the undo name of the rename it wraps, so the
// menu reads the same as after renaming the code directly.
TEST_F(EditingPipeline, ACompoundOfOneKindKeepsTheInnerUndoName)
{
    VKTTag *joy = nullptr;
    stored([&](Platform::ManagedObjectContext *c) { joy = named<VKTTag>(c, u"Joy"_s); });

    const VKTActionResultPtr result = perform(
        std::make_shared<VKTChangeEntityNameAction>(QList<VKTEntity *> { joy }, u"Delight"_s));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(joy->name(), u"Delight"_s);
    EXPECT_EQ(undo()->undoActionName(), u"Rename Code"_s);
}

TEST_F(EditingPipeline, ACompoundOfTwoKindsIsOneStepUndoneWhole)
{
    VKTTag *joy = nullptr;
    VKTMemo *memo = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        joy = named<VKTTag>(c, u"Joy"_s);
        memo = named<VKTMemo>(c, u"Minutes"_s);
    });

    const VKTActionResultPtr result = perform(std::make_shared<VKTChangeEntityNameAction>(
        QList<VKTEntity *> { joy, memo }, u"Summary"_s));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(joy->name(), u"Summary"_s);
    EXPECT_EQ(memo->name(), u"Summary"_s);
    EXPECT_EQ(undo()->undoActionName(), u"Change Entity Names"_s);
    EXPECT_EQ(joy->modifyingUser(), project()->currentUser());

    // One undo has to bring back both names; that nothing is left to undo afterwards shows that
    // the two renames were grouped into a single step.
    undo()->undo();
    // Lets the context take in what the undo changed before the entities are read again.
    projectContext()->processPendingChanges();
    EXPECT_EQ(joy->name(), u"Joy"_s);
    EXPECT_EQ(memo->name(), u"Minutes"_s);
    EXPECT_FALSE(undo()->canUndo());

    undo()->redo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(joy->name(), u"Summary"_s);
    EXPECT_EQ(memo->name(), u"Summary"_s);
}

TEST_F(EditingPipeline, ACompoundWithATakenCodeNameChangesNothing)
{
    VKTTag *joy = nullptr;
    VKTMemo *memo = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        named<VKTTag>(c, u"Summary"_s);
        joy = named<VKTTag>(c, u"Joy"_s);
        memo = named<VKTMemo>(c, u"Minutes"_s);
    });

    // The memo could take "summary" without trouble, but the code cannot, as "Summary" exists. The
    // compound is all or nothing: the memo keeps its name too, and no undo step remains.
    const VKTActionResultPtr result = perform(std::make_shared<VKTChangeEntityNameAction>(
        QList<VKTEntity *> { joy, memo }, u"summary"_s));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 514));
    EXPECT_EQ(joy->name(), u"Joy"_s);
    EXPECT_EQ(memo->name(), u"Minutes"_s);
    EXPECT_FALSE(undo()->canUndo());
}

// Both codes pass the check against the stored names; the second must see the first's new name.
TEST_F(EditingPipeline, TwoCodesRenamedToOneNameFailAndKeepTheirNames)
{
    VKTTag *joy = nullptr;
    VKTTag *hope = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        joy = named<VKTTag>(c, u"Joy"_s);
        hope = named<VKTTag>(c, u"Hope"_s);
    });

    const VKTActionResultPtr result = perform(
        std::make_shared<VKTChangeEntityNameAction>(QList<VKTEntity *> { joy, hope }, u"Calm"_s));

    ASSERT_TRUE(result->isFailure()) << result->description().toStdString();
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 514));
    // No stored code is called "Calm", so the first rename would succeed alone. The failure of the
    // second must also take back the first, or the codes would be left half renamed.
    EXPECT_EQ(joy->name(), u"Joy"_s);
    EXPECT_EQ(hope->name(), u"Hope"_s);
}

TEST_F(EditingPipeline, NewCodesAndQuotationsAreUndoneAndRedone)
{
    VKTLayer *layer = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        auto *document = named<VKTDocument>(c, u"Interview"_s);
        document->setNumberValue(1);
        document->setRendererType(VKTRendererTypeAudio);
        // The quotations action is given a layer to create in, so a document with a layer has to
        // be stored first.
        layer = VKTLayer::insertInManagedObjectContext(c);
        layer->setDocument(document);
    });
    // The action is kept in a variable because the codes it made are read from it after it has
    // been performed.
    const auto codes
        = std::make_shared<VKTCreateTagsAction>(project(), QStringList { u"Joy"_s, u"Anger"_s });
    const auto quotations = std::make_shared<VKTCreateQuotationsAction>(
        layer,
        QList<VKTLocatorPtr> { std::make_shared<VKTTextLocator>(VKTNaturalRangeMake(0, 4)) });

    ASSERT_TRUE(perform(codes)->isSuccess());
    ASSERT_TRUE(perform(quotations)->isSuccess());
    ASSERT_EQ(codes->tags().size(), 2);
    // The codes handed back must belong to the project's main context, since the caller goes on to
    // use them there.
    EXPECT_EQ(codes->tags().first()->managedObjectContext(), projectContext().get())
        << "handed back in the main context";
    ASSERT_EQ(quotations->quotations().size(), 1);
    EXPECT_EQ(undo()->undoActionName(), u"Create Quotation(s)"_s);
    EXPECT_EQ(tags(), 2);

    // Two actions made two steps, undone in reverse: first the quotation, then both codes
    // together. The redo below brings them back in the order they were made.
    undo()->undo();
    undo()->undo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(tags(), 0);
    EXPECT_EQ(Store::countOf(*projectContext(), VKTQuotation::entityName()), 0);

    undo()->redo();
    undo()->redo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(tags(), 2);
    EXPECT_EQ(Store::countOf(*projectContext(), VKTQuotation::entityName()), 1);
    // The event is recorded under the action's class name followed by its outcome.
    EXPECT_TRUE(events->events().contains(u"VKTCreateTagsAction success"_s));
}

} // namespace
