// The user dialogs over a real project store: changing the current user asks for the chosen
// user's password (a table of users with and without one and right and wrong entries); adding
// refuses an empty and an exactly equal name with an alert sheet and a beep and takes one that
// differs in case; the merge dialog opens with the current user and keeps OK disabled in a build
// without the merge of users. Every refusal leaves its dialog up; Cancel hands back null.

#include "../Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "../ModelKit/ModelStores.h"
#include "DialogTestSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Presentation/VKTUser+VKTView.h"
#include "ShellUI/VKTAddUserWindowController.h"
#include "ShellUI/VKTChangeUserWindowController.h"
#include "ShellUI/VKTMergeUserWindowController.h"
#include "TestSupport/TavrelTest.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Plays a user against the change, add and merge dialogs. The fixture opens a library store and a
// project store and puts the users Ann and Bob into the project; run() then shows a dialog as a
// sheet on the shared parent window while a script works its fields. The answer lands in handed
// and handlerCalls, which the tests read after run() has returned. A script that meets a refusal
// has to cancel the dialog itself, because run() waits until the handler has been called.
const QString UserDialogSecret = u"ann-Secret"_s;

class UserDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        library = open(VKTLocalLibraryModel::currentManagedObjectModel(), u"Library.sqlite"_s);
        main = open(VKTProjectModel::currentManagedObjectModel(), u"Project.sqlite"_s);
        // A fatal failure in SetUp() makes googletest skip the test body, so no test works on a
        // null context.
        ASSERT_TRUE(library && main);
        VKTModel::setLibraryManagedObjectContext(main.get(), library);
        superUser = VKTUser::superUserForManagedObjectContext(main.get());
        project = VKTProject::insertInManagedObjectContext(main.get());
        project->setName(u"Study"_s);
        ann = addUser(u"Ann"_s);
        // The hash takes in the user's own UUID, so it can be made only once Ann exists. Bob gets
        // none and stands for the user without a password.
        ann->setPasswordHash(VKTUserView::newPasswordHash(ann->UUID(), UserDialogSecret, 1000));
        bob = addUser(u"Bob"_s);
        project->setCurrentUser(ann);
        Platform::Error error;
        // Saving comes last so that each test starts without pending changes; the check of
        // hasChanges() in the password test depends on it.
        ASSERT_TRUE(main->save(&error)) << error.debugDescription().toStdString();
        parent.makeKeyAndOrderFront();
    }
    void TearDown() override { parent.orderOut(); }

    std::shared_ptr<VKTManagedObjectContext> open(const Platform::ObjectModel &model,
                                                  const QString &file)
    {
        return ModelKitTest::openStore(model, folder.filePath(file), coordinators);
    }
    // Needs superUser and project, which SetUp() therefore makes first. The new user stays unsaved
    // in the main context, and a name that is already taken is not refused here.
    VKTUser *addUser(const QString &name)
    {
        VKTUser *user = VKTUser::insertInManagedObjectContext(main.get());
        user->setName(name);
        user->setOwner(superUser);
        user->setCreatingUser(superUser);
        user->setModifyingUser(superUser);
        user->setProject(project);
        return user;
    }
    // Shows \a dialog's sheet with \a script on its first pass; waits for the handler.
    template<typename Dialog> void run(Dialog &dialog, const std::function<void()> &script)
    {
        ShellUIDialogTest::scriptThenShow(script, [&] {
            dialog.showSheetWithProject(project, &parent, [this](VKTUser *user) {
                handed = user;
                ++handlerCalls;
            });
        });
        // The count is not reset here. A test that shows a second dialog must set handlerCalls
        // back to 0 first, or the wait ends at once and the test reads the answer of the earlier
        // dialog.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return handlerCalls > 0; }));
    }
    // Closes the oldest alert sheet and lets its end settle.
    void dismissAlert()
    {
        ASSERT_EQ(alerts.openSheets(), 1);
        alerts.finish(0);
        // The condition never becomes true, so this simply runs the event loop for 20 ms.
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    // Members are destroyed in reverse order, so the folder with the store files goes only after
    // the contexts and coordinators below have been released.
    QTemporaryDir folder;
    std::vector<std::shared_ptr<Platform::PersistentStoreCoordinator>> coordinators;
    std::shared_ptr<VKTManagedObjectContext> library;
    std::shared_ptr<VKTManagedObjectContext> main;
    VKTUser *superUser = nullptr;
    VKTProject *project = nullptr;
    VKTUser *ann = nullptr;
    VKTUser *bob = nullptr;
    Platform::Window parent;
    KitUITest::ScriptedAlertPresenter alerts;
    ShellUIDialogTest::BeepCounter beeps;
    // Null is both the starting value and the answer of a cancelled dialog; handlerCalls tells the
    // two apart.
    VKTUser *handed = nullptr;
    int handlerCalls = 0;
};

// One row of the password table: whom to choose, what to enter, and whether the dialog should take
// it. The name ends up in the test's name, so it must be unique and without spaces.
struct ChangeCase
{
    const char *name;
    bool chooseBob;
    QString entry;
    bool accepted;
};

class ChangeUserTest : public UserDialogTest, public ::testing::WithParamInterface<ChangeCase>
{
protected:
    VKTChangeUserWindowController dialog;
};

TEST_P(ChangeUserTest, TheChosenUsersPasswordDecides)
{
    const ChangeCase &c = GetParam();
    VKTUser *chosen = c.chooseBob ? bob : ann;
    run(dialog, [&] {
        EXPECT_EQ(dialog.user(), ann) << "opens with the current user";
        // The row is looked up in users(), so the list widget has to show the users in that same
        // order.
        dialog.userList()->setCurrentRow(int(dialog.users().indexOf(chosen)));
        EXPECT_EQ(dialog.user(), chosen);
        dialog.setPassword(c.entry);
        dialog.done(nullptr);
        // An accepted entry ends the dialog by itself, which leaves no alert to read and nothing
        // to cancel.
        if (c.accepted)
            return;
        // Guards the indexed reads below. A failure leaves only the script, not the test.
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown[0].message, u"Invalid password"_s);
        EXPECT_EQ(alerts.shown[0].informative,
                  u"The entered password is incorrect. Please reenter the password."_s);
        EXPECT_EQ(alerts.shown[0].buttons, QStringList { u"OK"_s });
        dismissAlert();
        EXPECT_TRUE(dialog.window()->isSheet()) << "a wrong password never closes the dialog";
        dialog.cancelOperation(nullptr);
    });
    EXPECT_EQ(handed, c.accepted ? chosen : nullptr);
    EXPECT_EQ(project->currentUser(), c.accepted ? chosen : ann);
    // Two conditions must meet for a change. Bob with an empty entry is accepted and differs from
    // Ann, so the project is changed; Ann with her right password is accepted too, but the project
    // stays unchanged.
    EXPECT_EQ(project->hasChanges(), c.accepted && chosen != ann)
        << "choosing the current user again changes nothing";
    EXPECT_TRUE(dialog.passwordTextField()->text().isEmpty());
    EXPECT_EQ(dialog.project(), nullptr) << "the dialog lets go of the project";
}

// Ann's three rows show that her password is needed and that its case counts. Bob's two show that
// a user without a password is taken with an empty entry and refused with "x".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeUserTest,
    ::testing::Values(ChangeCase { "SameUserRightPassword", false, UserDialogSecret, true },
                      ChangeCase { "SameUserEmptyEntry", false, {}, false },
                      ChangeCase { "SameUserCaseDiffers", false, u"ANN-SECRET"_s, false },
                      ChangeCase { "NoPasswordEmptyEntry", true, {}, true },
                      ChangeCase { "NoPasswordAnyEntry", true, u"x"_s, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UserDialogTest, ChangeUserListIsSortedAndOkNeedsAChoice)
{
    VKTChangeUserWindowController dialog;
    run(dialog, [&] {
        QStringList names;
        for (VKTUser *user : dialog.users())
            names.append(user->name());
        // The expected order comes from a sorted copy, so the test holds whichever other users are
        // listed. QString's plain comparison goes by character code and puts capitals before small
        // letters.
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(names, sorted);
        EXPECT_TRUE(names.contains(u"Ann"_s) && names.contains(u"Bob"_s));
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        dialog.setUser(nullptr);
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        // Calls the action directly, past the disabled button. Without a choice it beeps and
        // leaves the sheet up for the Cancel that follows.
        dialog.done(nullptr);
        EXPECT_EQ(beeps.count, 1);
        dialog.cancelOperation(nullptr);
    });
    EXPECT_EQ(handed, nullptr);
    EXPECT_EQ(project->currentUser(), ann);
}

class AddUserTest : public UserDialogTest
{
protected:
    void SetUp() override
    {
        UserDialogTest::SetUp();
        // Stands in for the making of a user. It records name and password before it decides, so
        // created counts the failed attempts as well.
        dialog.setUserCreator([this](VKTAddUserWindowController &, VKTProject *,
                                     const QString &name, const QString &password) -> VKTUser * {
            created.append(name);
            passwords.append(password);
            if (failCreation)
                return nullptr;
            return addUser(name);
        });
    }

    VKTAddUserWindowController dialog;
    QStringList created;
    QStringList passwords;
    bool failCreation = false;
};

struct RefusedNameCase
{
    const char *name;
    QString userName;
    QString message;
    QString informative;
};

class AddUserRefusalTest : public AddUserTest, public ::testing::WithParamInterface<RefusedNameCase>
{
};

TEST_P(AddUserRefusalTest, AnswersWithAnAlertAndABeepAndStaysUp)
{
    const RefusedNameCase &c = GetParam();
    run(dialog, [&] {
        dialog.setUserName(c.userName);
        dialog.done(nullptr);
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown[0].message, c.message);
        EXPECT_EQ(alerts.shown[0].informative, c.informative);
        EXPECT_EQ(alerts.shown[0].buttons, QStringList { u"OK"_s });
        EXPECT_EQ(beeps.count, 1);
        dismissAlert();
        EXPECT_TRUE(dialog.window()->isSheet());
        dialog.cancelOperation(nullptr);
    });
    // An empty list proves that the name was refused before the creator was asked.
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(handed, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Names, AddUserRefusalTest,
    ::testing::Values(
        RefusedNameCase {
            "Empty", {}, u"User name is required."_s, u"Please specify a user name."_s },
        RefusedNameCase { "Existing", u"Bob"_s, u"A user with this name already exists."_s,
                          u"Please use a different name."_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AddUserTest, ANameThatDiffersOnlyInCaseIsCreated)
{
    run(dialog, [&] {
        dialog.setUserName(u"bob"_s);
        dialog.setPassword(u"pw"_s);
        // No Cancel follows: were "bob" refused because of Bob, the handler would not be called
        // and run() would fail.
        dialog.done(nullptr);
    });
    EXPECT_EQ(created, QStringList { u"bob"_s });
    EXPECT_EQ(passwords, QStringList { u"pw"_s });
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->name(), u"bob"_s);
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_TRUE(dialog.passwordTextField()->text().isEmpty());
}

TEST_F(AddUserTest, AFailedCreationLeavesTheDialogUp)
{
    failCreation = true;
    run(dialog, [&] {
        dialog.setUserName(u"Carl"_s);
        dialog.done(nullptr);
        // Gives a sheet that wrongly closes after the null answer the time to do so before the
        // check.
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_TRUE(dialog.window()->isSheet());
        dialog.cancelOperation(nullptr);
    });
    EXPECT_EQ(created, QStringList { u"Carl"_s });
    EXPECT_EQ(handed, nullptr);
}

// The merge dialog of a build without the merge of users.
class MergeUnavailableWindowController : public VKTMergeUserWindowController
{
protected:
    bool isMergeOfUsersAvailable() const override { return false; }
};

TEST_F(UserDialogTest, MergeKeepsOkDisabledWithoutTheMergeOfUsers)
{
    MergeUnavailableWindowController dialog;
    run(dialog, [&] {
        EXPECT_EQ(dialog.user(), ann);
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        // Ann is chosen at this point, so the beep comes from the missing merge and not from a
        // missing choice.
        dialog.done(nullptr);
        EXPECT_EQ(beeps.count, 1);
        dialog.cancelOperation(nullptr);
    });
    EXPECT_EQ(handed, nullptr);
}

TEST_F(UserDialogTest, MergeHandsOverTheChosenUser)
{
    for (const bool chooseBob : { false, true }) {
        VKTMergeUserWindowController dialog;
        handlerCalls = 0;
        run(dialog, [&] {
            EXPECT_TRUE(dialog.okButton()->isEnabled());
            if (chooseBob)
                dialog.userList()->setCurrentRow(int(dialog.users().indexOf(bob)));
            // No password is entered although Ann has one; this dialog hands her over without it.
            dialog.done(nullptr);
        });
        EXPECT_EQ(handed, chooseBob ? bob : ann);
    }
}

// The heir of users being deleted is never one of them; a request without project controller
// or window shows nothing and names no heir.
TEST_F(UserDialogTest, MergeLeavesOutTheUsersBeingDeleted)
{
    VKTMergeUserWindowController dialog;
    // Set before the sheet is shown, so the list is already without Bob when the script looks at
    // it.
    dialog.setExcludedUserIDs({ bob->objectID() });
    run(dialog, [&] {
        EXPECT_FALSE(dialog.users().contains(bob));
        EXPECT_TRUE(dialog.users().contains(ann));
        dialog.done(nullptr);
    });
    EXPECT_EQ(handed, ann);

    EXPECT_TRUE(VKTMergeUserWindowController::askForHeir({ nullptr, &parent, {} }).isNull());
}

// A sheet closed from the desktop (its close button, a close shortcut) is a Cancel: the handler
// gets null once, nothing changes, and the parent window has no sheet left.
TEST_F(UserDialogTest, ClosingTheSheetFromTheDesktopCancels)
{
    const auto expectCancelled = [&](const char *name) {
        SCOPED_TRACE(name);
        // run() returns at the first call of the handler; the extra 20 ms let a second, unwanted
        // call show up in the count.
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_EQ(handlerCalls, 1);
        EXPECT_EQ(handed, nullptr);
        EXPECT_EQ(project->currentUser(), ann);
        EXPECT_FALSE(parent.attachedSheet());
        // Clears the answer for the next dialog, whose run() would otherwise not wait.
        handlerCalls = 0;
        handed = nullptr;
    };
    {
        VKTChangeUserWindowController dialog;
        run(dialog, [&] {
            // Choosing Bob first makes the check sharper: a close that took the selection would
            // hand over Bob instead of null.
            dialog.userList()->setCurrentRow(int(dialog.users().indexOf(bob)));
            dialog.window()->close();
        });
        expectCancelled("change");
    }
    {
        VKTMergeUserWindowController dialog;
        run(dialog, [&] { dialog.window()->close(); });
        expectCancelled("merge");
    }
    {
        VKTAddUserWindowController dialog;
        run(dialog, [&] {
            dialog.nameTextField()->setText(u"Carl"_s);
            dialog.window()->close();
        });
        expectCancelled("add");
    }
}

} // namespace
