// The password prompt of a protected document being imported: asked from the import's
// background thread, shown on the main thread through the progress window's hand-over, with its
// texts, its password field and the answer of each button.

#include "ActionsUI/VKTConverterPasswordAlert.h"

#include "ActionsUI/VKTProgressWindowController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A key pressed and released where the keyboard focus is.
void press(int key, const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget(), &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    if (QApplication::focusWidget())
        QApplication::sendEvent(QApplication::focusWidget(), &up);
}

struct PasswordAlertCase
{
    const char *name;
    QString typed;
    QString button;
    std::optional<QString> answer;
};

class ConverterPasswordAlert : public ::testing::TestWithParam<PasswordAlertCase>
{
protected:
    void SetUp() override
    {
        // The progress panel never comes up: the clock stands still.
        Platform::Clock::setCurrent(clock);
        controller.setSleepFunction(
            [this](Platform::Clock::Duration duration) { clock->advance(duration); });
    }
    void TearDown() override { Platform::Clock::setCurrent(nullptr); }

    std::shared_ptr<Platform::ManualClock> clock = std::make_shared<Platform::ManualClock>();
    VKTProgressWindowController controller;
};

TEST_P(ConverterPasswordAlert, AsksOnTheMainThreadAndAnswersTheButton)
{
    const PasswordAlertCase &row = GetParam();
    VKTConverterPasswordAlert prompter(controller);
    QString message;
    QString informative;
    QStringList buttons;
    QSize fieldSize;
    bool secure = false;
    bool onMain = false;
    bool focused = false;
    int polls = 0;
    // Answers the alert once it is up, as a user would.
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        auto *field = box->findChild<QLineEdit *>(u"passwordField"_s);
        // The keys go to the field once the alert is up (a bounded wait for it).
        if (!field || (QApplication::focusWidget() != field && ++polls < 400))
            return;
        user.stop();
        focused = QApplication::focusWidget() == field;
        onMain = Platform::isMainThread();
        message = box->text();
        informative = box->informativeText();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        fieldSize = field->size();
        secure = field->echoMode() == QLineEdit::Password;
        for (const QChar character : row.typed)
            press(0, QString(character));
        press(row.button == u"Continue"_s ? Qt::Key_Return : Qt::Key_Escape);
    });
    user.start();
    std::optional<QString> answer = u"unanswered"_s;
    controller.performBlock([&] { answer = prompter.promptForPassword(u"interview.odt"_s); });
    user.stop();

    EXPECT_TRUE(onMain);
    EXPECT_TRUE(focused) << "the password is typed into the field at once";
    EXPECT_EQ(message, u"Password Protected Document"_s);
    EXPECT_EQ(informative, u"Please give the valid password for interview.odt"_s);
    EXPECT_TRUE(buttons.contains(u"Continue"_s) && buttons.contains(u"Cancel"_s))
        << buttons.join(u", "_s).toStdString();
    EXPECT_EQ(fieldSize, QSize(300, 24));
    EXPECT_TRUE(secure) << "the password shows as dots";
    EXPECT_EQ(answer, row.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ConverterPasswordAlert,
    ::testing::Values(PasswordAlertCase { "Continue", u"s3cret ö"_s, u"Continue"_s, u"s3cret ö"_s },
                      PasswordAlertCase { "ContinueEmpty", QString(), u"Continue"_s, QString() },
                      PasswordAlertCase { "Cancel", u"typed"_s, u"Cancel"_s, std::nullopt }),
    [](const ::testing::TestParamInfo<PasswordAlertCase> &info) {
        return std::string(info.param.name);
    });

TEST(ConverterPasswordAlertInstall, TheSharedProgressWindowsPrompterIsInstalled)
{
    VKTConverterPasswordPrompting *before = VKTConverterPasswordPrompting::installed();
    VKTConverterPasswordAlert::installForSharedProgressWindow();
    EXPECT_NE(dynamic_cast<VKTConverterPasswordAlert *>(VKTConverterPasswordPrompting::installed()),
              nullptr);
    VKTConverterPasswordPrompting::install(before);
}

} // namespace
