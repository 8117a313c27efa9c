// The password dialogs: every wrong or missing entry is answered in the error field with a beep
// and leaves the dialog up; only a matching entry (enter) or an accepted pair (set) ends it with
// OK, and Cancel always hands back "no". The checks of the set dialog are one table in their
// order of precedence. Return follows the OK button's validation. The typed passwords never
// reach the log and the fields are empty once the dialog has ended.

#include "DialogTestSupport.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "ShellUI/VKTEnterPasswordWindowController.h"
#include "ShellUI/VKTSetPasswordWindowController.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// passwordTestHash passes this count to each digest it makes. The dialogs get only the finished
// digest and the UUID, so no test hands them the count.
constexpr quint32 PasswordTestIterations = 1000;
// The refusal entries are built around this phrase: "s3cret-phrase" differs in the case of one
// letter and "s3cret" is its beginning. The set table repeats the phrase as a literal in
// RightOldAccepted and SameAsOldAccepted, so a change here has to be made there too.
const QString PasswordTestSecret = u"s3cret-Phrase"_s;

// The UUID goes into the digest together with the password, so a test has to give the dialog the
// same uuid it used here. An empty password is valid input and gives the digest of a project
// without one.
QByteArray passwordTestHash(const QUuid &uuid, const QString &password)
{
    return VKTProjectProxy::projectPasswordHashForProjectUUID(uuid, password,
                                                              PasswordTestIterations);
}

// sendEvent delivers synchronously, so the effects of the key can be checked on the next line, and
// the event may live on the stack. The widget is addressed directly, so it needs no keyboard
// focus.
void pressReturn(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    QCoreApplication::sendEvent(widget, &press);
}

// The parent window is put on screen in the constructor because the sheets are attached to it.
// Dialogs held by the derived fixtures are destroyed before this destructor body runs, so the
// parent is ordered out after they are gone.
class PasswordDialogTest : public ::testing::Test
{
protected:
    PasswordDialogTest() { parent.makeKeyAndOrderFront(); }
    ~PasswordDialogTest() override { parent.orderOut(); }

    // Goes through every captured line with a case-sensitive search. The secrets must not be
    // empty, because contains() is true for an empty string and each line would then fail.
    void expectSecretNeverLogged(const QStringList &secrets) const
    {
        for (const auto &line : sink.lines())
            for (const QString &secret : secrets)
                EXPECT_FALSE(line.message.contains(secret)) << line.message.toStdString();
    }

    // Members are built in this order and destroyed in reverse, so the sink and the beep counter
    // exist before the parent window and before any dialog of a derived fixture, and outlive them.
    Platform::CapturingDiagnosticsSink sink;
    ShellUIDialogTest::BeepCounter beeps;
    Platform::Window parent;
    const QUuid uuid = QUuid::createUuid();
};

// The enter dialog as a sheet: the script types and presses, the handler's answer is kept.
class EnterPasswordTest : public PasswordDialogTest
{
protected:
    // The script is handed over before the sheet is shown and has to end the dialog itself, by an
    // accepted entry or by Cancel; otherwise no answer arrives and the wait fails. An ASSERT here
    // leaves only this helper, so the calling test still runs its own checks afterwards.
    void runSheet(const std::function<void()> &script)
    {
        ShellUIDialogTest::scriptThenShow(script, [&] {
            dialog.showSheetWithPasswordHash(passwordTestHash(uuid, PasswordTestSecret), uuid,
                                             &parent, [this](bool ok) { answer = ok; });
        });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return answer.has_value(); }));
    }
    // isWindowLoaded() is asked first, so window() is reached only for a window that has been
    // loaded.
    bool isUp() { return dialog.isWindowLoaded() && dialog.window()->isSheet(); }

    VKTEnterPasswordWindowController dialog;
    // Empty until the handler runs. This keeps "answered no" apart from "not answered": comparing
    // an empty optional with false fails, so a handler that was not called cannot pass for a
    // Cancel.
    std::optional<bool> answer;
};

struct EnterCase
{
    // Becomes the suffix of the test's name, so it has to be unique within the table and made of
    // letters, digits or underscores.
    const char *name;
    QString entry;
    QString message;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one inherited through EnterPasswordTest.
class EnterPasswordRefusalTest : public EnterPasswordTest,
                                 public ::testing::WithParamInterface<EnterCase>
{
};

// Calls done() directly instead of pressing the button, which is how the Empty case reaches the
// validation at all: with an empty field the OK button is disabled. One sheet takes both the
// refused and the right entry, so the test also shows that a refusal does not block a later
// success.
TEST_P(EnterPasswordRefusalTest, AnswersBeepsAndStaysUpUntilTheRightEntry)
{
    const EnterCase &c = GetParam();
    runSheet([&] {
        dialog.passwordTextField()->setText(c.entry);
        dialog.done(nullptr);
        EXPECT_TRUE(dialog.errorTextField()->isVisibleTo(dialog.window()));
        EXPECT_EQ(dialog.errorTextField()->text(), c.message);
        EXPECT_EQ(beeps.count, 1);
        EXPECT_EQ(dialog.passwordTextField()->text(), c.entry) << "the entry stays in place";
        // The condition is never true, so events are processed for the full 20 ms and a close that
        // was merely queued would have taken effect before isUp() is asked. The false result is
        // expected and ignored.
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_TRUE(isUp()) << "a wrong entry never closes the dialog";

        dialog.passwordTextField()->setText(PasswordTestSecret);
        dialog.done(nullptr);
        EXPECT_FALSE(dialog.errorTextField()->isVisibleTo(dialog.window()));
    });
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(dialog.passwordTextField()->text().isEmpty()) << "wiped after use";
    // For the Empty case the secret takes the place of the entry, since searching for an empty
    // string would match every line.
    expectSecretNeverLogged(
        { PasswordTestSecret, c.entry.isEmpty() ? PasswordTestSecret : c.entry });
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EnterPasswordRefusalTest,
    ::testing::Values(EnterCase { "Empty", QString(), u"Please enter password"_s },
                      EnterCase { "Wrong", u"s3cret-phrase"_s, u"Password is incorrect"_s },
                      EnterCase { "Prefix", u"s3cret"_s, u"Password is incorrect"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// The refused entry must not reach the handler. If done() had answered, the result could not be
// told from the Cancel that follows, so both are run in one sheet.
TEST_F(EnterPasswordTest, CancelAnswersNoEvenAfterAWrongEntry)
{
    runSheet([&] {
        dialog.passwordTextField()->setText(u"nope"_s);
        dialog.done(nullptr);
        dialog.cancelOperation(nullptr);
    });
    EXPECT_EQ(answer, false);
    EXPECT_TRUE(dialog.passwordTextField()->text().isEmpty());
}

// Return and done() differ on an empty field: Return beeps without any error text, while done()
// shows "Please enter password". The count stays at 1 to the end because the accepted entry adds
// no beep.
TEST_F(EnterPasswordTest, OkFollowsTheFieldAndReturnInAnEmptyFieldOnlyBeeps)
{
    runSheet([&] {
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        pressReturn(dialog.passwordTextField());
        EXPECT_EQ(beeps.count, 1);
        EXPECT_FALSE(dialog.errorTextField()->isVisibleTo(dialog.window()))
            << "Return in an empty field does not try the entry";
        dialog.passwordTextField()->setText(PasswordTestSecret);
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        pressReturn(dialog.passwordTextField());
    });
    EXPECT_EQ(answer, true) << "Return with text is OK";
    EXPECT_EQ(beeps.count, 1);
}

// The key goes to the text field and not to the window, so this covers Escape pressed while
// typing.
TEST_F(EnterPasswordTest, EscapeCancels)
{
    runSheet([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.passwordTextField(), &press);
    });
    EXPECT_EQ(answer, false);
}

// The legacy digest is made without an iteration count, yet goes through the same
// showSheetWithPasswordHash call as the newer one. runSheet is not used because it builds its own
// digest from passwordTestHash.
TEST_F(EnterPasswordTest, OlderDigestOfAnExchangedProjectStillOpens)
{
    const QByteArray legacy
        = VKTProjectProxy::legacyProjectPasswordHashForProjectUUID(uuid, PasswordTestSecret);
    ShellUIDialogTest::scriptThenShow(
        [&] {
            dialog.passwordTextField()->setText(PasswordTestSecret);
            dialog.done(nullptr);
        },
        [&] {
            dialog.showSheetWithPasswordHash(legacy, uuid, &parent,
                                             [this](bool ok) { answer = ok; });
        });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, true);
}

// There is no event loop between the show call and the check of got, so the window form has to
// block until the dialog ends. Each round has its own controller and result, so the first answer
// cannot stand in for the second.
TEST_F(EnterPasswordTest, WindowFormHasRunTheHandlerWhenItReturns)
{
    for (const bool right : { true, false }) {
        std::optional<bool> got;
        VKTEnterPasswordWindowController windowDialog;
        ShellUIDialogTest::scriptThenShow(
            [&] {
                windowDialog.passwordTextField()->setText(right ? PasswordTestSecret : u"other"_s);
                windowDialog.done(nullptr);
                // A wrong entry leaves the dialog up, so without this Cancel the blocking call
                // would not return. It also makes the expected answer equal to the value of right
                // in both rounds.
                if (!right)
                    windowDialog.cancelOperation(nullptr);
            },
            [&] {
                windowDialog.showWindowWithPasswordHash(passwordTestHash(uuid, PasswordTestSecret),
                                                        uuid, [&](bool ok) { got = ok; });
            });
        EXPECT_EQ(got, right);
        EXPECT_FALSE(windowDialog.window()->isVisible());
    }
    expectSecretNeverLogged({ PasswordTestSecret });
}

// The set dialog.
struct SetCase
{
    const char *name;
    // Picks the digest given to the dialog and, with it, whether the old-password field and its
    // label are expected to show.
    bool projectHasPassword;
    QString oldPassword;
    QString newPassword;
    QString confirmation;
    QString message; // empty: accepted
};

class SetPasswordTest : public PasswordDialogTest, public ::testing::WithParamInterface<SetCase>
{
protected:
    // A project without a password still has a digest, that of the empty string. The dialog is
    // given just this and the UUID, so it has to find out from them whether to ask for an old
    // password.
    QByteArray previousHash(bool hasPassword) const
    {
        return passwordTestHash(uuid, hasPassword ? PasswordTestSecret : QString());
    }
    // Works like the runSheet of the enter dialog, but the handler also receives the new password.
    // It is kept in the fixture because the dialog's own copy is expected to be empty once the
    // sheet has ended.
    void runSheet(bool hasPassword, const std::function<void()> &script)
    {
        ShellUIDialogTest::scriptThenShow(script, [&] {
            dialog.showSheetWithProjectUUID(uuid, previousHash(hasPassword), &parent,
                                            [this](bool ok, const QString &password) {
                                                answer = ok;
                                                handedPassword = password;
                                            });
        });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return answer.has_value(); }));
    }
    // Fills the old-password field even when it is hidden, which lets NoPasswordAccepted put
    // "ignored" there and still expect success.
    void type(const SetCase &c)
    {
        dialog.oldPasswordTextField()->setText(c.oldPassword);
        dialog.passwordTextField()->setText(c.newPassword);
        dialog.confirmPasswordTextField()->setText(c.confirmation);
    }

    VKTSetPasswordWindowController dialog;
    std::optional<bool> answer;
    QString handedPassword;
};

TEST_P(SetPasswordTest, ChecksInOrder)
{
    const SetCase &c = GetParam();
    runSheet(c.projectHasPassword, [&] {
        EXPECT_EQ(dialog.oldPasswordTextField()->isVisibleTo(dialog.window()),
                  c.projectHasPassword);
        EXPECT_EQ(dialog.oldPassWordLabel()->isVisibleTo(dialog.window()), c.projectHasPassword);
        type(c);
        dialog.done(nullptr);
        // An accepted pair has already ended the dialog, so the checks of a refusal and the
        // closing Cancel are skipped.
        if (c.message.isEmpty())
            return;
        EXPECT_EQ(dialog.errorTextField()->text(), c.message);
        EXPECT_TRUE(dialog.errorTextField()->isVisibleTo(dialog.window()));
        EXPECT_EQ(beeps.count, 1);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_TRUE(dialog.window()->isSheet()) << "a refused entry never closes the dialog";
        // The refusal left the sheet up. Without this Cancel no answer would arrive and the wait
        // in runSheet would fail.
        dialog.cancelOperation(nullptr);
    });
    if (c.message.isEmpty()) {
        EXPECT_EQ(answer, true);
        EXPECT_EQ(handedPassword, c.newPassword);
        EXPECT_EQ(beeps.count, 0);
    } else {
        EXPECT_EQ(answer, false) << "Cancel after a refusal";
        EXPECT_TRUE(handedPassword.isEmpty());
    }
    EXPECT_TRUE(dialog.password().isEmpty()) << "the password is wiped once handed over";
    for (QLineEdit *field : { dialog.oldPasswordTextField(), dialog.passwordTextField(),
                              dialog.confirmPasswordTextField() })
        EXPECT_TRUE(field->text().isEmpty());
    expectSecretNeverLogged({ PasswordTestSecret, u"n3w-Secret"_s });
}

// Rows with several mistakes fix the precedence. With old "wrong", new "a" and confirmation "b"
// both the old password and the pair are bad, and the mismatch is reported; the old password is
// found incorrect only once the pair matches. An empty old password comes before either.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPasswordTest,
    ::testing::Values(
        SetCase { "NoPasswordNewEmpty", false, {}, {}, {}, u"Please enter new password"_s },
        SetCase { "NoPasswordConfirmationEmpty",
                  false,
                  {},
                  u"n3w-Secret"_s,
                  {},
                  u"Please confirm password"_s },
        SetCase { "NoPasswordMismatch",
                  false,
                  {},
                  u"n3w-Secret"_s,
                  u"n3w-secret"_s,
                  u"Confirmation password doesn't match"_s },
        // The old-password field is hidden and never consulted.
        SetCase { "NoPasswordAccepted", false, u"ignored"_s, u"n3w-Secret"_s, u"n3w-Secret"_s, {} },
        SetCase { "OldEmptyComesFirst", true, {}, {}, {}, u"Please enter old password"_s },
        SetCase {
            "OldEmptyBeforeMismatch", true, {}, u"a"_s, u"b"_s, u"Please enter old password"_s },
        SetCase { "WrongOldAfterMismatch", true, u"wrong"_s, u"a"_s, u"b"_s,
                  u"Confirmation password doesn't match"_s },
        SetCase { "WrongOldLast", true, u"wrong"_s, u"n3w-Secret"_s, u"n3w-Secret"_s,
                  u"Old password is incorrect"_s },
        SetCase {
            "RightOldAccepted", true, u"s3cret-Phrase"_s, u"n3w-Secret"_s, u"n3w-Secret"_s, {} },
        SetCase { "SameAsOldAccepted",
                  true,
                  u"s3cret-Phrase"_s,
                  u"s3cret-Phrase"_s,
                  u"s3cret-Phrase"_s,
                  {} }),
    [](const auto &info) { return std::string(info.param.name); });

// A TEST_F on a parameterised fixture has no parameter, so GetParam() must not be used here. The
// old field stays empty throughout: "a" with "b" keeps OK disabled and Return only beeps, while
// "a" with "a" enables OK and Return runs the validation, which then asks for the old password.
TEST_F(SetPasswordTest, OkAndReturnFollowTheNewPasswordPairOnly)
{
    runSheet(true, [&] {
        dialog.passwordTextField()->setText(u"a"_s);
        dialog.confirmPasswordTextField()->setText(u"b"_s);
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        pressReturn(dialog.confirmPasswordTextField());
        EXPECT_EQ(beeps.count, 1);
        EXPECT_FALSE(dialog.errorTextField()->isVisibleTo(dialog.window()));
        dialog.confirmPasswordTextField()->setText(u"a"_s);
        EXPECT_TRUE(dialog.okButton()->isEnabled()) << "the old password is not part of it";
        pressReturn(dialog.confirmPasswordTextField());
        EXPECT_EQ(dialog.errorTextField()->text(), u"Please enter old password"_s);
        dialog.cancelOperation(nullptr);
    });
    EXPECT_EQ(answer, false);
}

// The handler stores both arguments during the blocking call, so got is filled as soon as the call
// returns. The password must be taken there, because password() is empty afterwards.
TEST_F(SetPasswordTest, WindowFormHasRunTheHandlerWhenItReturns)
{
    std::optional<std::pair<bool, QString>> got;
    VKTSetPasswordWindowController windowDialog;
    ShellUIDialogTest::scriptThenShow(
        [&] {
            windowDialog.passwordTextField()->setText(u"n3w-Secret"_s);
            windowDialog.confirmPasswordTextField()->setText(u"n3w-Secret"_s);
            windowDialog.done(nullptr);
        },
        [&] {
            windowDialog.showWindowWithProjectUUID(
                uuid, previousHash(false),
                [&](bool ok, const QString &password) { got = std::pair(ok, password); });
        });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, std::pair(true, u"n3w-Secret"_s));
    EXPECT_TRUE(windowDialog.password().isEmpty());
}

} // namespace
