// Merging users through the pipeline: the target takes over what absorbed users created,
// changed and own, their comments and, with duplicate codings, their codings of pairs the
// target coded; the refusals; the password question; merging by folded name.

#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTMergeUsersAction.h"
#include "EditingActions/VKTMergeUsersByNameAction.h"
#include "EditingActionsUI/VKTActionQuestionAlert.h"

#include "LinkFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTComment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace LinkTest;

namespace {

// Stores users with known records, merges them and checks who holds the records afterwards. user()
// and stamp() write the starting data, merge() takes the target first and the absorbed users
// second, and users() is compared with a count taken earlier, because the fixture already has a
// user of its own. AskingMergingUsers runs the same helpers with headless off to reach the
// password question. The question handler is shared by the whole program, so a test that sets one
// has to see it cleared before its local variables go.
class MergingUsers : public Links
{
protected:
    // Headless unless a derived fixture asks otherwise, as AskingMergingUsers does.
    explicit MergingUsers(bool headless = true)
        : Links(headless)
    { }
    // The bytes are stored as given and nothing is hashed here; tests concerned with the password
    // question pass some, the others leave them out.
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
    // Codes[0] created by \a creator, modified by \a modifier, memos[0] owned by \a owner.
    void stamp(VKTUser *creator, VKTUser *modifier, VKTUser *owner)
    {
        stored([&](Platform::ManagedObjectContext *) {
            codes[0]->setCreatingUser(creator);
            codes[0]->setModifyingUser(modifier);
            memos[0]->setOwner(owner);
        });
    }
    qint64 users() const { return count(VKTUser::entityName()); }
    std::shared_ptr<VKTMergeUsersAction> merge(VKTUser *target, const QList<VKTUser *> &absorbed)
    {
        return std::make_shared<VKTMergeUsersAction>(target, absorbed);
    }
};

TEST_F(MergingUsers, TheTargetTakesOverRecordsAndComment)
{
    const qint64 before = users();
    VKTUser *anna = user(u"Anna"_s);
    VKTUser *ben = user(u"Ben"_s);
    stamp(ben, ben, ben);
    // Read after stamp(), so the date compared below is the one that held just before the merge.
    const QDateTime changed = codes[0]->modificationDate();
    VKTComment *note = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        note = VKTComment::insertInManagedObjectContext(c);
        note->setPlainText(u"Ben's note"_s);
        // Ben is both the creator of the comment and the user it hangs on; the merge has to change
        // the two separately, and both are checked.
        note->setCreatingUser(ben);
        ben->commentsSet().add(note);
    });

    const VKTActionResultPtr result = perform(merge(anna, { ben }));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(codes[0]->creatingUser(), anna);
    EXPECT_EQ(codes[0]->modifyingUser(), anna);
    EXPECT_EQ(memos[0]->owner(), anna);
    EXPECT_EQ(codes[0]->modificationDate(), changed) << "dates are not touched";
    // Compares the pointer: the comment itself moves to Anna and is not replaced by a copy.
    EXPECT_EQ(anna->comments(), QList { note });
    EXPECT_EQ(note->creatingUser(), anna);
    // Two users were added and one was absorbed: 2 - 1 = 1.
    EXPECT_EQ(users(), before + 1);
    // Exactly one tombstone, that of the absorbed user, so the run deleted nothing else that
    // leaves one.
    EXPECT_EQ(tombstones(), QList<quint64> { VKTEntityTypeUser });
    EXPECT_EQ(undoName(), u"Merge Users"_s);
    expectSaves();
}

TEST_F(MergingUsers, DuplicateCodingsOfOnePairBecomeTheTargetsOne)
{
    VKTUser *anna = user(u"Anna"_s);
    VKTUser *ben = user(u"Ben"_s);
    // Set before the codings are made, since Anna and Ben are both to code quotations[0] with
    // codes[0].
    stored([&](Platform::ManagedObjectContext *) {
        project()->setAllowsDuplicateTagQuotationLinksValue(true);
    });
    VKTTagQuotationLink *annas = coding(codes[0], quotations[0], anna);
    comment(coding(codes[0], quotations[0], ben), u"Ben's reading"_s);
    // Anna has no coding of this pair, so Ben's has nothing to give way to: it stays and changes
    // its creator.
    VKTTagQuotationLink *bensOnly = coding(codes[0], quotations[1], ben);
    coding(codes[1], quotations[1], me);

    const VKTActionResultPtr result = perform(merge(anna, { ben }));

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // The list holds Anna's own link object, which shows that hers stays and Ben's goes, not the
    // other way round.
    EXPECT_EQ(quotations[0]->linksFromTags(), QList { annas });
    // The comment of the coding that went is carried to the one that remains.
    ASSERT_EQ(commentsOf(annas).size(), 1);
    EXPECT_EQ(commentsOf(annas).first()->plainText(), u"Ben's reading"_s);
    EXPECT_EQ(bensOnly->creatingUser(), anna);
    // Ben's former coding with codes[0] and the one by me with codes[1]: same passage, different
    // codes, so no duplicates.
    EXPECT_EQ(quotations[1]->linksFromTags().size(), 2);
    expectSaves();
}

TEST_F(MergingUsers, WithoutDuplicateCodingsNoCodingIsRemoved)
{
    VKTUser *anna = user(u"Anna"_s);
    VKTUser *ben = user(u"Ben"_s);
    coding(codes[0], quotations[0], anna);
    // Another code on the same passage, so the two codings stay distinct once Anna owns both.
    coding(codes[1], quotations[0], ben);

    ASSERT_TRUE(perform(merge(anna, { ben }))->isSuccess());

    EXPECT_EQ(quotations[0]->linksFromTags().size(), 2);
    for (VKTTagQuotationLink *c : quotations[0]->linksFromTags())
        EXPECT_EQ(c->creatingUser(), anna);
    expectSaves();
}

TEST_F(MergingUsers, RefusalsChangeNothing)
{
    const qint64 before = users();
    VKTUser *anna = user(u"Anna"_s);
    const VKTActionResultPtr itself = perform(merge(anna, { anna }));
    // Asserted, not just expected, because the lines after it read the error of a failed result.
    ASSERT_TRUE(itself->isFailure());
    EXPECT_TRUE(itself->error().hasDomainAndCode(VKTErrorDomain, 272));
    EXPECT_EQ(itself->error().localizedDescription(), u"Cannot merge user with itself"_s);

    const VKTActionResultPtr current = perform(merge(anna, { me }));
    ASSERT_TRUE(current->isFailure());
    EXPECT_TRUE(current->error().hasDomainAndCode(VKTErrorDomain, 160));
    EXPECT_EQ(current->error().localizedDescription(), u"Merging current user is not possible"_s);
    EXPECT_EQ(current->error().localizedRecoverySuggestion(), u"Please change current user."_s);
    // Only Anna was added; neither refused run removed a user.
    EXPECT_EQ(users(), before + 1);
}

// Anna, anna (the current user) and Änna fold to one name: anna takes over the others' records,
// with no question although they have passwords; Ben alone is left alone.
TEST_F(MergingUsers, ByNameTheCurrentUserOfAGroupRemains)
{
    const qint64 before = users();
    VKTUser *upper = user(u"Anna"_s, "hash");
    VKTUser *current = user(u"anna"_s);
    VKTUser *umlaut = user(u"Änna"_s, "hash");
    user(u"Ben"_s);
    stored([&](Platform::ManagedObjectContext *) { project()->setCurrentUser(current); });
    // All three records start with the users that are to go, so each of them has to change hands.
    stamp(upper, umlaut, upper);
    int asked = 0;
    VKTActionQuestions::setQuestionHandler([&](const VKTActionQuestion &) {
        // Answer 1 is Cancel in the question's button list, so an unwanted question would also
        // stop the merge, not only raise the count.
        ++asked;
        return VKTActionQuestionAnswer { 1, false };
    });

    const VKTActionResultPtr result = perform(std::make_shared<VKTMergeUsersByNameAction>());
    // The handler refers to the local counter, so it is cleared before the first assertion that
    // could leave the test early.
    VKTActionQuestions::setQuestionHandler(nullptr);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(asked, 0);
    // Four users were added and two of them absorbed: 4 - 2 = 2.
    EXPECT_EQ(users(), before + 2) << "anna and Ben added";
    EXPECT_EQ(project()->currentUser(), current);
    EXPECT_EQ(codes[0]->creatingUser(), current);
    EXPECT_EQ(codes[0]->modifyingUser(), current);
    EXPECT_EQ(memos[0]->owner(), current);
    EXPECT_EQ(undoName(), u"Merge Users"_s);
    expectSaves();

    // After the first run no two names fold alike any more, so a second one finds nothing to
    // merge.
    EXPECT_TRUE(perform(std::make_shared<VKTMergeUsersByNameAction>())->isUnchanged());
}

class AskingMergingUsers : public MergingUsers
{
protected:
    AskingMergingUsers()
        : MergingUsers(false)
    { }
    // Clears the handler even when an assertion ends a test early; the handlers set below refer to
    // that test's locals.
    void TearDown() override { VKTActionQuestions::setQuestionHandler(nullptr); }
};

// Two absorbed users with passwords: one question; Cancel keeps everything.
TEST_F(AskingMergingUsers, PasswordsAskOnceAndCancelKeepsEverything)
{
    const qint64 before = users();
    VKTUser *anna = user(u"Anna"_s);
    VKTUser *ben = user(u"Ben"_s, "hash");
    VKTUser *cleo = user(u"Cleo"_s, "hash");
    QStringList asked;
    // The handler sees this variable by reference, so setting it later changes the answer without
    // installing a new handler. It is an index into the buttons: 0 is OK, 1 is Cancel.
    qsizetype answer = 1;
    VKTActionQuestions::setQuestionHandler([&](const VKTActionQuestion &question) {
        asked.append(question.messageText + u" / "_s + question.informativeText + u" / "_s
                     + question.buttons.join(u','));
        return VKTActionQuestionAnswer { answer, false };
    });

    EXPECT_TRUE(perform(merge(anna, { ben, cleo }))->isCancelled());
    EXPECT_EQ(asked,
              QStringList { u"The users have passwords / Do you want to continue? / OK,Cancel"_s });
    EXPECT_EQ(users(), before + 3);

    answer = 0;
    // The same users are merged again, so the cancelled run must have left them fit for use; 3
    // added - 2 absorbed leaves 1.
    EXPECT_TRUE(perform(merge(anna, { ben, cleo }))->isSuccess());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(users(), before + 1);
    expectSaves();
}

// The password question as the application shows it (the installed alert, offscreen): Cancel
// clicked keeps every user, OK clicked merges.
TEST_F(AskingMergingUsers, ThePasswordAlertAnswersTheButtonClicked)
{
    VKTActionQuestionAlert::install();
    const qint64 before = users();
    VKTUser *anna = user(u"Anna"_s);
    VKTUser *ben = user(u"Ben"_s, "hash");
    QStringList seen;
    QString click = u"Cancel"_s;
    // perform() does not return while the modal box is open, so the click has to come from a timer
    // served by the box's own event loop. It is started beforehand for the same reason.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Ticks before the box is up, or after it has closed, do nothing.
        if (!box || !box->isVisible())
            return;
        // The same tick records the text and closes the box, which is why one question leaves one
        // entry.
        seen.append(box->text() + u" / "_s + box->informativeText());
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == click) {
                button->click();
                return;
            }
        }
        // Reached when no button has the wanted text: closing the box lets the test fail on its
        // checks instead of waiting for ever.
        box->reject();
    });
    poll.start(20);

    EXPECT_TRUE(perform(merge(anna, { ben }))->isCancelled());
    EXPECT_EQ(seen, QStringList { u"The users have passwords / Do you want to continue?"_s });
    EXPECT_EQ(users(), before + 2);

    click = u"OK"_s;
    EXPECT_TRUE(perform(merge(anna, { ben }))->isSuccess());
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(users(), before + 1);
    expectSaves();
}

} // namespace
