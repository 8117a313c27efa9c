// The memo and comment actions performed through an action context over a library and a project
// store. The cases are the ways a commit could store the wrong text or lose one: the same text
// again (nothing stored), a new text (handle, composed plain text, user, undo name), a text that
// cannot be converted (nothing stored), a comment whose name alone changed, a cleared name, a new
// comment and what its finish hands back, an entity kind without comments, and deletions of a
// list with a comment already gone, an empty list and a cancelled run.

#include "Library/VKTCreateCommentAction.h"
#include "Library/VKTDeleteCommentsAction.h"
#include "Library/VKTUpdateCommentAction.h"
#include "Library/VKTUpdateMemoAction.h"

#include "../ModelKit/ModelStores.h"
#include "ActionPerforming.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Accepts every text as it is.
class IdentityConverter : public VKTQHTML2Converting
{
public:
    // Writes both flags without checking the pointers, so a caller has to pass them. The error is
    // left untouched because this conversion cannot fail.
    QString QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                         bool *contentsAreEqual, quint64,
                                         Platform::Error *) override
    {
        *isValid = true;
        *contentsAreEqual = true;
        return string;
    }
};

// Builds a project with a current user and one memo, and installs a converter that accepts all
// text. Tests perform actions on the memo, then read the result, the model and the action context.
class MemoCommentActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory is set through a static function and not on an object of this fixture, so it
        // outlasts the test unless TearDown clears it.
        VKTProjectAction::setQHTML2ConverterFactory(
            [] { return std::make_unique<IdentityConverter>(); });
        project = VKTProject::insertInManagedObjectContext(stores.project());
        project->setName(u"Project"_s);
        user = VKTUser::insertInManagedObjectContext(stores.project());
        user->setName(u"Reader"_s);
        // The actions are given no user; the one they record as creating or modifying user comes
        // from here.
        project->setCurrentUser(user);
        memo = VKTMemo::insertInManagedObjectContext(stores.project());
        memo->setName(u"Memo"_s);
        memo->setProject(project);
        stores.project()->processPendingChanges();
    }
    void TearDown() override { VKTProjectAction::setQHTML2ConverterFactory(nullptr); }

    // For tests that read the context after the action, for its undo name or to finish it. The
    // overload below uses a context that ends with the call, so only the result is left.
    VKTActionResultPtr perform(const VKTActionPtr &action, VKTActionContext &context,
                               bool cancelled = false)
    {
        return LibraryTest::performAction(stores, action, context, cancelled);
    }
    VKTActionResultPtr perform(const VKTActionPtr &action, bool cancelled = false)
    {
        VKTActionContext context;
        return perform(action, context, cancelled);
    }
    // Makes a comment through the create action itself, with one string as both the formatted and
    // the plain text. The EXPECT does not stop the caller, so the pointer may be null after a
    // failure.
    VKTComment *comment(const QString &name, const QString &text)
    {
        const auto create
            = std::make_shared<VKTCreateCommentAction>(memo, text, name, text, project);
        EXPECT_TRUE(perform(create)->isSuccess());
        return create->comment();
    }
    QStringList contentFiles() const
    {
        return QDir(stores.contentsPath()).entryList(QDir::Files | QDir::Hidden);
    }

    ModelKitTest::ModelStores stores;
    VKTProject *project = nullptr;
    VKTUser *user = nullptr;
    VKTMemo *memo = nullptr;
};

TEST_F(MemoCommentActions, NewMemoTextIsStoredAndTheSameTextAgainIsUnchanged)
{
    // An "e" followed by a combining accent: five UTF-16 units for a word that has four when
    // composed. The difference shows which form is stored and which is measured.
    const QString decomposed = u"Cafe\u0301"_s;
    VKTActionContext context;
    const auto update = std::make_shared<VKTUpdateMemoAction>(memo, u"<p>Café</p>"_s, decomposed);
    ASSERT_TRUE(perform(update, context)->isSuccess());
    VKTContentHandle *handle = memo->contentHandle();
    ASSERT_TRUE(handle);
    EXPECT_EQ(Platform::FileSystem::readFile(handle->mainContent()->currentURL().toLocalFile()),
              u"<p>Café</p>"_s.toUtf8());
    EXPECT_EQ(handle->mainContent()->type(), u"com.tavrel.qhtml2"_s);
    // The five units passed in come back as four, with the accent joined to its letter.
    EXPECT_EQ(memo->plainText(), u"Caf\u00e9"_s) << "stored composed";
    EXPECT_EQ(memo->modifyingUser(), user);
    EXPECT_EQ(context.undoActionName(), u"Change Memo"_s);
    // The measured length is that of the plain text as it was passed, five units. The composed
    // text would give 4 and the formatted text 11.
    EXPECT_EQ(update->metricMeasurements().value(u"DocumentLength"_s).toLongLong(), 5);

    VKTActionContext again;
    // The plain text is passed decomposed again while the memo holds it composed, and the action
    // must still see no change. The handle stays the same object.
    const auto same = std::make_shared<VKTUpdateMemoAction>(memo, u"<p>Café</p>"_s, decomposed);
    EXPECT_TRUE(perform(same, again)->isUnchanged());
    EXPECT_EQ(memo->contentHandle(), handle);
}

TEST_F(MemoCommentActions, TextWithoutAConverterFailsAndStoresNothing)
{
    // Takes away the converter that SetUp installed, so the conversion fails before anything is
    // stored.
    VKTProjectAction::setQHTML2ConverterFactory(nullptr);
    const auto update = std::make_shared<VKTUpdateMemoAction>(memo, u"<p>x</p>"_s, u"x"_s);
    const VKTActionResultPtr result = perform(update);
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 142));
    EXPECT_FALSE(memo->contentHandle());
    // Null and not merely empty: the text was never set, so the failed action did not write even
    // an empty string.
    EXPECT_TRUE(memo->plainText().isNull());
    EXPECT_TRUE(contentFiles().isEmpty());
}

TEST_F(MemoCommentActions, CommentUpdateOfTheNameAloneIsUnchangedAndANullNameClearsIt)
{
    VKTComment *note = comment(u"Old"_s, u"text"_s);
    ASSERT_TRUE(note);
    // Formatted and plain text equal the stored ones and only the name differs. The text decides
    // whether there is anything to do, so the new name is dropped with the rest.
    const auto rename
        = std::make_shared<VKTUpdateCommentAction>(note, u"text"_s, u"New"_s, u"text"_s, project);
    EXPECT_TRUE(perform(rename)->isUnchanged());
    EXPECT_EQ(note->name(), u"Old"_s);

    VKTActionContext context;
    // The changed text makes the action go through, and the name is then written as given. A null
    // name therefore removes "Old" and does not mean "leave it as it is".
    const auto clear = std::make_shared<VKTUpdateCommentAction>(note, u"other"_s, QString(),
                                                                u"other"_s, project);
    ASSERT_TRUE(perform(clear, context)->isSuccess());
    EXPECT_TRUE(note->name().isNull());
    EXPECT_EQ(note->plainText(), u"other"_s);
    EXPECT_EQ(note->modifyingUser(), user);
    EXPECT_EQ(context.undoActionName(), u"Change Comment"_s);
}

TEST_F(MemoCommentActions, NewCommentIsAttachedAndItsFinishHandsItBack)
{
    VKTActionContext context;
    const auto create
        = std::make_shared<VKTCreateCommentAction>(memo, u"<p>n</p>"_s, u"Note"_s, u"n"_s, project);
    ASSERT_TRUE(perform(create, context)->isSuccess());
    VKTComment *note = create->comment();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->memo(), memo);
    EXPECT_EQ(note->typeValue(), 0u);
    EXPECT_EQ(note->creatingUser(), user);
    EXPECT_EQ(note->modifyingUser(), user);
    EXPECT_TRUE(note->contentHandle());
    EXPECT_EQ(context.undoActionName(), u"Add Comment"_s);
    // The finish has nothing further to change, hence the unchanged answer, and the new comment
    // can still be asked for afterwards.
    EXPECT_TRUE(context.finishSuccessfully(true)->isUnchanged());
    EXPECT_EQ(create->comment(), note) << "found again in the same context";

    // Performing this one succeeds; what fails is the finish, which is told false below. After
    // that the action no longer hands out its comment.
    const auto failed
        = std::make_shared<VKTCreateCommentAction>(memo, u"<p>m</p>"_s, u"Note"_s, u"m"_s, project);
    VKTActionContext other;
    ASSERT_TRUE(perform(failed, other)->isSuccess());
    other.finishSuccessfully(false);
    EXPECT_FALSE(failed->comment());
}

TEST_F(MemoCommentActions, ACommentOnAKindWithoutCommentsFailsTheAssertion)
{
    auto *color = VKTColor::insertInManagedObjectContext(stores.project());
    // The constructor itself throws, so such an action never reaches a context.
    EXPECT_THROW(VKTCreateCommentAction(color, u"x"_s, QString(), u"x"_s, project),
                 Platform::InternalInconsistency);
    // A memo does take comments; what differs from the call above, besides the entity, is the null
    // plain text.
    EXPECT_THROW(VKTCreateCommentAction(memo, u"x"_s, QString(), QString(), project),
                 Platform::InternalInconsistency);
}

TEST_F(MemoCommentActions, DeletionSkipsCommentsGoneAndAnEmptyListIsUnchanged)
{
    VKTComment *first = comment(u"1"_s, u"one"_s);
    VKTComment *gone = comment(u"2"_s, u"two"_s);
    VKTComment *third = comment(u"3"_s, u"three"_s);
    // The pointer still goes into the list below. Processing the pending changes first makes the
    // deletion take effect before the action meets the comment.
    stores.project()->deleteObject(gone);
    stores.project()->processPendingChanges();

    VKTActionContext context;
    const auto deletion
        = std::make_shared<VKTDeleteCommentsAction>(QList<VKTComment *> { first, gone, third });
    // A comment already gone in the middle neither fails the action nor ends it: the third one is
    // deleted as well.
    ASSERT_TRUE(perform(deletion, context)->isSuccess());
    EXPECT_TRUE(first->isDeleted());
    EXPECT_TRUE(third->isDeleted());
    EXPECT_EQ(context.undoActionName(), u"Delete Comment(s)"_s);

    VKTActionContext empty;
    EXPECT_TRUE(perform(std::make_shared<VKTDeleteCommentsAction>(QList<VKTComment *> {}), empty)
                    ->isUnchanged());
    // An unchanged run sets no undo name, so it leaves no "Delete Comment(s)" entry for work that
    // was not done.
    EXPECT_TRUE(empty.undoActionName().isEmpty());
}

TEST_F(MemoCommentActions, CancelledDeletionStopsAfterTheFirstComment)
{
    VKTComment *first = comment(u"1"_s, u"one"_s);
    VKTComment *second = comment(u"2"_s, u"two"_s);
    const auto deletion
        = std::make_shared<VKTDeleteCommentsAction>(QList<VKTComment *> { first, second });
    // The run is cancelled from the start, yet the first comment goes: cancellation is looked at
    // after a deletion, not before it. A cancelled answer thus does not mean that nothing was
    // deleted, and here the first deletion is not taken back.
    EXPECT_TRUE(perform(deletion, true)->isCancelled());
    EXPECT_TRUE(first->isDeleted());
    EXPECT_FALSE(second->isDeleted());
}

} // namespace
