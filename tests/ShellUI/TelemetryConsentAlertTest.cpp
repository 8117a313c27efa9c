// The consent alert: the first start asks (with the consent text in a read-only view under the
// texts) and stores the answer, a later start asks nothing, and the menu command asks again.

#include "DialogTestSupport.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/Archiving/UserDefaults.h"
#include "ShellUI/VKTTelemetryAlertPresenter.h"
#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>
#include <QTextBrowser>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Answers every modal alert with a set button and records what it showed, accessory text too.
class ConsentRecordingPresenter : public Platform::AlertPresenter
{
public:
    // The presenter is one process-wide setting, so only one instance can be in charge at a time;
    // the destructor sets it back to null, so no later alert reaches a destroyed object.
    ConsentRecordingPresenter() { Platform::Alert::setPresenter(this); }
    ~ConsentRecordingPresenter() override { Platform::Alert::setPresenter(nullptr); }

    // Copies what the tests need while the alert is still alive. Texts of successive alerts add up
    // in messages, which makes its size the number of alerts asked; the other fields hold the last
    // alert only.
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        messages.append(alert.messageText());
        informative = alert.informativeText();
        buttons = alert.buttonTitles();
        style = alert.alertStyle();
        // An accessory view that is missing or not a QTextBrowser gives null here, recorded as
        // empty text, not read-only and an invalid size.
        auto *text = qobject_cast<QTextBrowser *>(alert.accessoryView());
        accessoryText = text ? text->toPlainText() : QString();
        accessoryReadOnly = text && text->isReadOnly();
        accessorySize = text ? text->size() : QSize();
        return response;
    }
    // Ends a sheet at once with Abort and records nothing, so a question asked as a sheet would be
    // absent from messages.
    void beginSheet(Platform::Alert &, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(Platform::ModalResponseAbort);
    }

    // The button to answer with, counted from the first: FirstButton + 1 presses the second one.
    // Tests may change it between alerts.
    Platform::ModalResponse response = Platform::ModalResponseFirstButton;
    QStringList messages;
    QString informative;
    QStringList buttons;
    // Starts at a value that no test expects, so a matching style shows that an alert really ran.
    Platform::AlertStyle style = Platform::AlertStyle::Critical;
    QString accessoryText;
    bool accessoryReadOnly = false;
    QSize accessorySize;
};

class TelemetryConsentAlertTest : public ::testing::Test
{
protected:
    std::unique_ptr<Platform::UserDefaults> openDefaults()
    {
        return std::make_unique<Platform::UserDefaults>(folder.filePath(u"defaults.ini"_s));
    }
    // One start of the manager over a fresh reading of the defaults file.
    void start()
    {
        // Declared before the manager, so it is destroyed after the manager that was given it.
        auto defaults = openDefaults();
        VKTTelemetryManager manager(*defaults, presenter);
        bool completed = false;
        manager.startWithCompletion([&] { completed = true; });
        // No event loop runs in between, so the completion has to be called before
        // startWithCompletion returns.
        EXPECT_TRUE(completed);
    }

    QTemporaryDir folder;
    VKTTelemetryAlertPresenter presenter;
    // Declared last and so destroyed first: the alert presenter is unset before the other members
    // go.
    ConsentRecordingPresenter alerts;
};

TEST_F(TelemetryConsentAlertTest, FirstRunAsksAndStoresTheAnswer)
{
    alerts.response = Platform::ModalResponseFirstButton + 1;
    start();
    ASSERT_EQ(alerts.messages, QStringList { u"Send Anonymous Usage Data to Tavrel?"_s });
    EXPECT_EQ(alerts.informative,
              u"Please note that a restart of the app may be required for "
              u"the setting to go into effect."_s);
    EXPECT_EQ(alerts.buttons,
              (QStringList { u"Send Usage Data to Tavrel"_s, u"Do Not Send Usage Data"_s }));
    EXPECT_EQ(alerts.style, Platform::AlertStyle::Informational);
    EXPECT_TRUE(alerts.accessoryText.contains(u"Nothing is sent anywhere."_s))
        << "the consent text resource is shown";
    EXPECT_TRUE(alerts.accessoryReadOnly);
    EXPECT_EQ(alerts.accessorySize, QSize(500, 250));

    auto defaults = openDefaults();
    // A false from boolForKey alone would not prove that an answer was stored, so the key's
    // presence is checked first.
    ASSERT_TRUE(defaults->objectForKey(u"VKTTelemetryEnabled"_s).isValid())
        << "the answer reached the defaults file";
    EXPECT_FALSE(defaults->boolForKey(u"VKTTelemetryEnabled"_s));

    start();
    EXPECT_EQ(alerts.messages.size(), 1) << "a later start does not ask again";
}

TEST_F(TelemetryConsentAlertTest, TheMenuCommandAsksAgainAndStoresTheNewAnswer)
{
    // The default response presses the first button, which stores true.
    start();
    auto defaults = openDefaults();
    EXPECT_TRUE(defaults->boolForKey(u"VKTTelemetryEnabled"_s));
    // This manager is never started, so the second message can only come from the menu command.
    VKTTelemetryManager manager(*defaults, presenter);
    alerts.response = Platform::ModalResponseFirstButton + 1;
    manager.showTelemetryOptInDialog();
    EXPECT_EQ(alerts.messages.size(), 2);
    EXPECT_FALSE(manager.isTelemetryEnabled());
}

TEST_F(TelemetryConsentAlertTest, CrashPromptHasNoAccessoryAndATypographicApostrophe)
{
    auto defaults = openDefaults();
    VKTTelemetryManager manager(*defaults, presenter);
    alerts.response = Platform::ModalResponseFirstButton + 2;
    EXPECT_EQ(manager.confirmCrashReports(),
              VKTTelemetryManager::CrashReportConfirmation::DoNotSend);
    EXPECT_EQ(alerts.buttons, (QStringList { u"Always Send"_s, u"Send"_s, u"Don\u2019t Send"_s }));
    EXPECT_EQ(alerts.style, Platform::AlertStyle::Warning);
    EXPECT_TRUE(alerts.accessoryText.isEmpty());
}

} // namespace
