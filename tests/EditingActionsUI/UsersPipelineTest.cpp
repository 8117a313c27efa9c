// Creating and deleting users through the pipeline: names chosen and reused, stored passwords,
// direct deletes with tombstones, the refusals, the heir for users still referenced and the
// password question.

#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTCreateUserAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EditingActions/VKTDeleteUsersAction.h"

#include "LinkFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTComment.h"
#include "Presentation/VKTUser+VKTView.h"
#include "Shell/VKTMetricsEvent.h"

using namespace LinkTest;

namespace {

// Base fixture for the user tests, with short helpers to make users directly, through the action,
// and to delete them. The question handler and the heir prompt are static, and tests install
// lambdas that capture their local variables by reference.
class Users : public Links
{
protected:
    // Passes the mode on to Links: headless by default, while AskingUsers turns it off to reach
    // the prompts.
    explicit Users(bool headless = true)
        : Links(headless)
    { }
    // Both callbacks are removed after each test, because the locals they refer to are gone by
    // then.
    void TearDown() override
    {
        VKTActionQuestions::setQuestionHandler(nullptr);
        VKTDeleteUsersAction::setHeirPrompt(nullptr);
    }
    // Writes the user straight into the project without the create action, so no name is trimmed
    // or numbered. The password argument is stored as the hash itself; it is not hashed here.
    VKTUser *user(const QString &name, const QByteArray &password = {})
    {
        VKTUser *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = VKTUser::insertInManagedObjectContext(c);
            made->setName(name);
            made->setPasswordHash(password);
            made->setProject(project());
        });
        return made;
    }
    qint64 users() const { return count(VKTUser::entityName()); }
    // No name and a blank name are different inputs: std::nullopt lets the action choose a name,
    // whereas a blank one is refused.
    std::shared_ptr<VKTCreateUserAction> create(std::optional<QString> name,
                                                std::optional<QString> password = std::nullopt)
    {
        return std::make_shared<VKTCreateUserAction>(project(), std::move(name),
                                                     std::move(password));
    }
    std::shared_ptr<VKTDeleteUsersAction> remove(const QList<VKTUser *> &list)
    {
        return std::make_shared<VKTDeleteUsersAction>(list);
    }
    static void expect160(const VKTActionResultPtr &result)
    {
        // A fatal assertion in a helper leaves the helper and not the test, but it does keep
        // error() from being read on a result that is no failure.
        ASSERT_TRUE(result->isFailure());
        EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 160));
        EXPECT_EQ(result->error().localizedDescription(),
                  u"Deleting current user is not possible"_s);
        EXPECT_EQ(result->error().localizedRecoverySuggestion(),
                  u"Please switch user before deleting."_s);
    }
};

TEST_F(Users, UnnamedUsersAreNumberedAndANameBorneIsReused)
{
    // Counts are compared with this starting value, so the tests do not depend on how many users
    // the fixture brings along.
    const qint64 before = users();
    const auto first = create(std::nullopt);
    ASSERT_TRUE(perform(first)->isSuccess());
    ASSERT_TRUE(first->user());
    EXPECT_EQ(first->user()->managedObjectContext(), projectContext().get());
    EXPECT_EQ(first->user()->name(), u"User"_s);
    EXPECT_EQ(first->user()->creatingUser(), me);
    EXPECT_EQ(first->user()->owner(), me);
    EXPECT_EQ(first->user()->creationDate(), first->user()->modificationDate());
    // The length of the name the action chose, "User", and not of the name given, which was none.
    EXPECT_EQ(first->metricMeasurements().value(VKTMetricsNameLengthMeasurementsKey).toLongLong(),
              4);
    EXPECT_EQ(undoName(), u"Create User"_s);

    const auto second = create(std::nullopt);
    ASSERT_TRUE(perform(second)->isSuccess());
    // The first run took "User", so the second has to move on to the next free name.
    EXPECT_EQ(second->user()->name(), u"User (2)"_s);

    // A name borne exactly: that user, nothing made, its password kept whatever was given.
    VKTUser *anna = user(u"Anna"_s);
    // The surrounding spaces are trimmed before the comparison, so this finds the existing "Anna".
    const auto again = create(u"  Anna "_s, u"secret"_s);
    EXPECT_TRUE(perform(again)->isUnchanged());
    EXPECT_EQ(again->user(), anna);
    EXPECT_TRUE(anna->passwordHash().isEmpty());
    // Three new users: "User", "User (2)" and the "Anna" made by the helper. The repeated "Anna"
    // adds none.
    EXPECT_EQ(users(), before + 3);
    expectSaves();
}

TEST_F(Users, BlankNamesAreRefused)
{
    const qint64 before = users();
    // Invisible characters count as blank too: the last name is a zero-width space and a tab.
    for (const QString &name : { u""_s, u"   "_s, u"\u200B\t"_s }) {
        const auto action = create(name);
        const VKTActionResultPtr result = perform(action);
        ASSERT_TRUE(result->isFailure()) << name.toStdString();
        EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 515));
        EXPECT_EQ(result->error().localizedDescription(), u"No user name given."_s);
        // A refused action has no user to offer, so callers must look at the result before using
        // user().
        EXPECT_FALSE(action->user());
    }
    EXPECT_EQ(users(), before);
}

TEST_F(Users, PasswordsAreStoredAsSaltedVerifiers)
{
    struct Case
    {
        std::optional<QString> password;
        bool stored;
    };
    const QList<Case> cases { { std::nullopt, false }, { u""_s, false }, { u"secret"_s, true } };
    int i = 0;
    for (const Case &c : cases) {
        // The counter gives every case a name of its own. With a repeated name the action would
        // return the existing user and ignore the password, and the case would test nothing.
        const auto action = create(u"Person %1"_s.arg(++i), c.password);
        ASSERT_TRUE(perform(action)->isSuccess());
        VKTUser *made = action->user();
        EXPECT_EQ(!made->passwordHash().isEmpty(), c.stored) << i;
        if (!c.stored) {
            // A user without a stored hash accepts a null password and refuses a real one, so a
            // missing password does not match everything.
            EXPECT_TRUE(VKTUserView::checkPassword(*made, QString()));
            EXPECT_FALSE(VKTUserView::checkPassword(*made, u"secret"_s));
            continue;
        }
        // 16 bytes is the length of the older digest checked at the end of this test, so a new
        // password must not be stored in that form.
        EXPECT_NE(made->passwordHash().size(), 16);
        EXPECT_TRUE(VKTUserView::checkPassword(*made, u"secret"_s));
        EXPECT_FALSE(VKTUserView::checkPassword(*made, u"Secret"_s));
        EXPECT_FALSE(VKTUserView::checkPassword(*made, QString()));
    }
    // Two users with the same password must get different stored values, which a hash without a
    // salt would not give.
    const auto other = create(u"Person 4"_s, u"secret"_s);
    ASSERT_TRUE(perform(other)->isSuccess());
    const auto same = create(u"Person 5"_s, u"secret"_s);
    ASSERT_TRUE(perform(same)->isSuccess());
    EXPECT_NE(other->user()->passwordHash(), same->user()->passwordHash());

    // Projects of earlier versions hold the 16-byte digest.
    VKTUser *older = user(u"Older"_s, VKTUserView::storedMD5PasswordHash(u"secret"_s));
    EXPECT_TRUE(VKTUserView::checkPassword(*older, u"secret"_s));
    EXPECT_FALSE(VKTUserView::checkPassword(*older, u"other"_s));
    expectSaves();
}

TEST_F(Users, AnUnreferencedUserIsDeletedWithATombstoneUndoably)
{
    const qint64 before = users();
    VKTUser *ben = user(u"Ben"_s);
    const auto action = remove({ ben });

    ASSERT_TRUE(perform(action)->isSuccess());
    // The count was taken before Ben was made, so deleting him brings it back to that value and
    // undo raises it to one more.
    EXPECT_EQ(users(), before);
    EXPECT_EQ(tombstones(), QList<quint64> { VKTEntityTypeUser });
    EXPECT_EQ(undoName(), u"Delete User(s)"_s);
    EXPECT_EQ(action->metricMeasurements().value(VKTMetricsItemCountMeasurementsKey).toLongLong(),
              1);
    expectSaves();

    controller->undoManager()->undo();
    EXPECT_EQ(users(), before + 1);
    EXPECT_TRUE(tombstones().isEmpty());
    controller->undoManager()->redo();
    EXPECT_EQ(users(), before);
    EXPECT_EQ(tombstones(), QList<quint64> { VKTEntityTypeUser });
}

TEST_F(Users, TheCurrentUserAndTheSuperUserAreNeverDeleted)
{
    VKTUser *ben = user(u"Ben"_s);
    VKTUser *super = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        // The super user is obtained before the count below, so the count stays valid even if a
        // row is added for it here.
        super = VKTUser::superUserForManagedObjectContext(c);
    });
    ASSERT_TRUE(super);
    const qint64 before = users();
    // Ben alone could be deleted, but one forbidden user refuses the whole list. The count
    // afterwards shows that he is still there.
    expect160(perform(remove({ ben, me })));
    expect160(perform(remove({ super })));
    // The same error has to come through the compound delete, so the rule cannot be passed by on
    // that route.
    expect160(perform(std::make_shared<VKTDeleteEntitiesAction>(QList<VKTEntity *> { ben, me })));
    EXPECT_EQ(users(), before);
    EXPECT_TRUE(tombstones().isEmpty());
}

// A user who coded, or who only wrote a comment, keeps the run from deleting without an heir.
TEST_F(Users, HeadlessRunsWithReferencedUsersAreCancelled)
{
    VKTUser *coder = user(u"Coder"_s);
    VKTUser *writer = user(u"Writer"_s);
    VKTUser *idle = user(u"Idle"_s);
    // Each kind of reference gets a user of its own: the coder is held by a coding and the writer
    // by a comment alone, while the idle one is held by nothing.
    coding(codes[0], quotations[0], coder);
    stored([&](Platform::ManagedObjectContext *c) {
        auto *note = VKTComment::insertInManagedObjectContext(c);
        note->setPlainText(u"A note"_s);
        note->setCreatingUser(writer);
        codes[1]->commentsSet().add(note);
    });
    const qint64 before = users();
    for (VKTUser *referenced : { coder, writer }) {
        // The idle user is in both lists and would be free to go. That the count does not change
        // shows that a cancelled run deletes nobody, not even part of the list.
        EXPECT_TRUE(perform(remove({ idle, referenced }))->isCancelled())
            << referenced->name().toStdString();
        EXPECT_EQ(users(), before);
    }
    EXPECT_TRUE(tombstones().isEmpty());
}

class AskingUsers : public Users
{
protected:
    AskingUsers()
        : Users(false)
    { }
};

TEST_F(AskingUsers, ReferencedUsersAreMergedIntoTheHeirChosenOnce)
{
    VKTUser *anna = user(u"Anna"_s);
    VKTUser *coder = user(u"Coder"_s);
    VKTUser *idle = user(u"Idle"_s);
    VKTTagQuotationLink *coded = coding(codes[0], quotations[0], coder);
    const qint64 before = users();
    QList<QList<Platform::ObjectID>> offered;
    Platform::ObjectID answer;
    // The lambda reads answer when it is called, so assigning to the variable later changes the
    // reply without installing a new prompt. It starts as an empty ID, which means that no heir
    // was chosen.
    VKTDeleteUsersAction::setHeirPrompt([&](const VKTDeleteUsersAction::HeirRequest &request) {
        EXPECT_EQ(request.projectController, controller);
        offered.append(request.deletedUserIDs);
        return answer;
    });

    EXPECT_TRUE(perform(remove({ coder, idle }))->isCancelled()) << "no heir chosen";
    EXPECT_EQ(users(), before);

    answer = anna->objectID();
    const VKTActionResultPtr result = perform(remove({ coder, idle }));
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // Two runs and two prompts: the heir is asked for once per run and not once per user.
    ASSERT_EQ(offered.size(), 2);
    // The request lists all users to be deleted, including the idle one who has no work to hand
    // over.
    EXPECT_EQ(offered.last(), (QList<Platform::ObjectID> { coder->objectID(), idle->objectID() }));
    // The coding itself survives the merge and changes its creating user.
    EXPECT_EQ(coded->creatingUser(), anna);
    EXPECT_EQ(users(), before - 2);
    // Merged users leave tombstones just like users deleted directly, and the idle one goes in the
    // same run.
    EXPECT_EQ(tombstones(), (QList<quint64> { VKTEntityTypeUser, VKTEntityTypeUser }));
    // With an heir involved, the undo step carries the name of the merge instead of "Delete
    // User(s)".
    EXPECT_EQ(undoName(), u"Merge Users"_s);
    expectSaves();
}

TEST_F(AskingUsers, UsersWithPasswordsAreDeletedOnlyAfterOK)
{
    // Any non-empty bytes will do as a hash here, since the test never checks the password.
    VKTUser *ben = user(u"Ben"_s, "hash");
    VKTUser *cleo = user(u"Cleo"_s);
    const qint64 before = users();
    QStringList asked;
    // The handler reads this variable at each call; 1 is "Cancel" and 0 is "OK".
    qsizetype answer = 1;
    VKTActionQuestions::setQuestionHandler([&](const VKTActionQuestion &question) {
        asked.append(question.messageText + u" / "_s + question.informativeText + u" / "_s
                     + question.buttons.join(u','));
        return VKTActionQuestionAnswer { answer, false };
    });

    EXPECT_TRUE(perform(remove({ ben, cleo }))->isCancelled());
    // One question for the whole list, although Ben is the only one of the two with a password.
    EXPECT_EQ(asked,
              QStringList { u"The users have passwords / Do you want to continue? / OK,Cancel"_s });
    EXPECT_EQ(users(), before);

    answer = 0;
    // Neither user is referenced, so the run needs no heir and no heir prompt is installed in this
    // test.
    ASSERT_TRUE(perform(remove({ ben, cleo }))->isSuccess());
    EXPECT_EQ(users(), before - 2);

    asked.clear();
    VKTUser *dora = user(u"Dora"_s);
    ASSERT_TRUE(perform(remove({ dora }))->isSuccess());
    EXPECT_TRUE(asked.isEmpty()) << "no password, no question";
    expectSaves();
}

// An heir among the users being deleted is refused by the merge; undoing a merge gives the work
// back to the deleted user.
TEST_F(AskingUsers, AnHeirBeingDeletedIsRefusedAndAMergeUndoesWhole)
{
    VKTUser *anna = user(u"Anna"_s);
    VKTUser *coder = user(u"Coder"_s);
    VKTTagQuotationLink *coded = coding(codes[0], quotations[0], coder);
    const qint64 before = users();
    // The first reply names the user who is being deleted as the heir.
    Platform::ObjectID answer = coder->objectID();
    VKTDeleteUsersAction::setHeirPrompt(
        [&](const VKTDeleteUsersAction::HeirRequest &) { return answer; });

    // A bad heir is a failure, unlike no heir at all, which cancels the run. The checks that
    // follow make sure nothing was moved or deleted on the way.
    EXPECT_TRUE(perform(remove({ coder }))->isFailure());
    EXPECT_EQ(users(), before);
    EXPECT_EQ(coded->creatingUser(), coder);
    EXPECT_TRUE(tombstones().isEmpty());

    answer = anna->objectID();
    ASSERT_TRUE(perform(remove({ coder }))->isSuccess());
    // The same prompt now returns Anna, because the lambda reads the changed variable.
    EXPECT_EQ(coded->creatingUser(), anna);
    controller->undoManager()->undo();
    EXPECT_EQ(users(), before);
    ASSERT_TRUE(coded->creatingUser());
    // The user is compared by name, so the check does not depend on undo bringing back the same
    // object.
    EXPECT_EQ(coded->creatingUser()->name(), u"Coder"_s);
    EXPECT_TRUE(tombstones().isEmpty());
    controller->undoManager()->redo();
    EXPECT_EQ(users(), before - 1);
    // Redo has to repeat both halves of the merge: the user goes and the coding passes to Anna
    // again.
    EXPECT_EQ(coded->creatingUser(), anna);
}

} // namespace
