// The application delegate's own commands: their validation as one table (which items show,
// which are enabled, hidden or ticked), the help address (only an http or https address from the
// defaults is opened), the support-data export's overwrite question (Cancel writes nothing), and
// an entry point whose work throws: the exception is caught, logged and presented instead of
// crossing the event handler.

#include "TestSupport/TavrelTest.h"

#include "Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "ShellUI/VKTAboutWindowController.h"
#include "ShellUI/VKTAppDelegate.h"
#include "ShellUI/VKTPreferencesWindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Calls the delegate directly, without a launch, and observes it from the outside. Action names go
// in through validateUserInterfaceItem or performAction; what comes back is read from an item that
// records its hidden flag and state, from scripted alerts, from a file panel that answers at once
// and from captured log lines. Validation and the help address run as parameter tables, one test
// for each row. The user defaults and the panel presenter are shared by the whole process, so the
// code that sets them also clears them.
class AppDelegateRecordingItem : public Platform::UserInterfaceItem
{
public:
    explicit AppDelegateRecordingItem(QString action)
        : m_action(std::move(action))
    { }
    QString action() const override { return m_action; }
    void setHidden(bool hidden) override { this->hidden = hidden; }
    void setState(Platform::ControlState state) override { this->state = state; }

    bool hidden = false;
    // Empty means that validation set no state at all, which the table keeps apart from a state
    // set to Off.
    std::optional<Platform::ControlState> state;

private:
    QString m_action;
};

struct AppDelegateValidationCase
{
    const char *name;
    const char *action;
    bool enabled;
    bool hidden;
    // Rows that leave this out expect the state to stay untouched.
    std::optional<Platform::ControlState> state = std::nullopt;
};

// Found by googletest through argument-dependent lookup, so a failure names the case instead of
// dumping the struct's bytes.
void PrintTo(const AppDelegateValidationCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppDelegateValidationTest : public ::testing::TestWithParam<AppDelegateValidationCase>
{
};

TEST_P(AppDelegateValidationTest, ValidatesItsItems)
{
    const AppDelegateValidationCase &c = GetParam();
    VKTAppDelegate delegate;
    AppDelegateRecordingItem item(QString::fromLatin1(c.action));
    // Validation reports in two ways: the return value says whether the item is enabled, while
    // hiding and ticking are written into the item. The call therefore has to come before the
    // fields are read.
    EXPECT_EQ(delegate.validateUserInterfaceItem(item), c.enabled);
    EXPECT_EQ(item.hidden, c.hidden);
    EXPECT_EQ(item.state, c.state);
}

// An action can be refused in two ways. "pinWindow:" returns false and also hides its item, while
// the unknown "someoneElses:" returns false and leaves its item showing. The consent row is the
// one that expects a state.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppDelegateValidationTest,
    ::testing::Values(
        AppDelegateValidationCase { "About", "showAbout:", true, false },
        AppDelegateValidationCase { "Preferences", "showPreferences:", true, false },
        AppDelegateValidationCase { "NoUpdaterHidesTheUpdateCheck", "checkForUpdates:", false,
                                    true },
        AppDelegateValidationCase { "TextEditingOff", "newTextDocument:", false, true },
        AppDelegateValidationCase { "JumpBarFallback", "toggleJumpBar:", false, true },
        AppDelegateValidationCase { "PinFallback", "pinWindow:", false, true },
        AppDelegateValidationCase { "Help", "showTAVRELHelp:", true, false },
        AppDelegateValidationCase { "Feedback", "showFeedbackWindow:", true, false },
        AppDelegateValidationCase { "SupportData", "exportTechSupportInformation:", true, false },
        AppDelegateValidationCase { "ConsentWithoutTelemetryIsOff", "showTelemetryOptInDialog:",
                                    true, false, Platform::ControlState::Off },
        AppDelegateValidationCase { "Unknown", "someoneElses:", false, false }),
    [](const ::testing::TestParamInfo<AppDelegateValidationCase> &info) {
        // This becomes part of the test's name, so each row's name must be unique and made of
        // letters and digits.
        return std::string(info.param.name);
    });

TEST(AppDelegateWindows, PreferencesAreMadeOnceAndShown)
{
    VKTAppDelegate delegate;
    // Made before anything is shown, so the comparison below proves that showPreferences used this
    // controller and did not replace it.
    VKTPreferencesWindowController *preferences = delegate.createPreferencesWindowController();
    ASSERT_NE(preferences, nullptr);
    delegate.showPreferences(nullptr);
    EXPECT_EQ(delegate.createPreferencesWindowController(), preferences);
    EXPECT_TRUE(preferences->window()->isVisible());
    preferences->close();
}

struct AppDelegateHelpCase
{
    const char *name;
    const char *stored; // null: no default stored
    // True when the stored address must come back unchanged, false when the fallback must be used.
    bool taken;
};

void PrintTo(const AppDelegateHelpCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppDelegateHelpAddressTest : public ::testing::TestWithParam<AppDelegateHelpCase>
{
protected:
    // Runs even after a failed check, so a stored address cannot leak into the next case, which
    // reads its fallback with the key absent.
    void TearDown() override
    {
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            VKTAppDelegate::helpURLDefaultsKey());
    }
};

TEST_P(AppDelegateHelpAddressTest, OpensOnlyWebAddresses)
{
    const AppDelegateHelpCase &c = GetParam();
    Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    // Read before the case stores anything; afterwards the same call would answer with the stored
    // address if that is accepted.
    const QUrl fallback = VKTAppDelegate::helpURL();
    // Null leaves the key absent, while "" stores an empty string. These are different inputs, and
    // both must end at the fallback.
    if (c.stored)
        defaults.setObject(QString::fromUtf8(c.stored), VKTAppDelegate::helpURLDefaultsKey());
    const QUrl url = VKTAppDelegate::helpURL();
    EXPECT_TRUE(url.scheme() == u"https"_s || url.scheme() == u"http"_s);
    if (c.taken)
        EXPECT_EQ(url, QUrl(QString::fromUtf8(c.stored)));
    else
        EXPECT_EQ(url, fallback);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppDelegateHelpAddressTest,
    ::testing::Values(AppDelegateHelpCase { "Unset", nullptr, false },
                      AppDelegateHelpCase { "Https", "https://help.example.org/tavrel", true },
                      AppDelegateHelpCase { "Http", "http://intranet/help", true },
                      AppDelegateHelpCase { "LocalFile", "file:///etc/passwd", false },
                      AppDelegateHelpCase { "Script", "javascript:alert(1)", false },
                      AppDelegateHelpCase { "Empty", "", false }),
    [](const ::testing::TestParamInfo<AppDelegateHelpCase> &info) {
        return std::string(info.param.name);
    });

// A file panel that chooses one folder, or throws when asked to.
class AppDelegateChoosingPanel : public Platform::FilePanelPresenter
{
public:
    // The presenter is a plain pointer shared by all save panels. The destructor clears it, so it
    // never points at a panel object that has gone.
    AppDelegateChoosingPanel() { Platform::SavePanel::setPresenter(this); }
    ~AppDelegateChoosingPanel() override { Platform::SavePanel::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::SavePanel &panel) override
    {
        titles.append(panel.title());
        if (fail)
            throw std::runtime_error("the panel broke");
        panel.setPaths({ folder });
        return Platform::ModalResponseOK;
    }
    void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        // Answers before returning, so a caller that uses a sheet gets its result in the same
        // call.
        done(runModal(panel));
    }
    QString folder;
    bool fail = false;
    QStringList titles;
};

// Members are destroyed in reverse order, so the delegate goes first, while the panel, the alerts
// and the folder still exist.
class AppDelegateSupportDataTest : public ::testing::Test
{
protected:
    QTemporaryDir m_folder;
    KitUITest::ScriptedAlertPresenter m_alerts;
    AppDelegateChoosingPanel m_panel;
    VKTAppDelegate m_delegate;
};

TEST_F(AppDelegateSupportDataTest, CancelledOverwriteWritesNothing)
{
    ASSERT_TRUE(m_folder.isValid());
    m_panel.folder = m_folder.path();
    // One of the export's two files is enough to raise the question; the projects archive is left
    // absent so that its creation would be noticed.
    const QString info = m_folder.path() + u"/General.vrqinfo"_s;
    QFile existing(info);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier");
    existing.close();
    // Buttons count from zero: 0 is "OK" and 1 is "Cancel", matching the list checked below.
    m_alerts.modalResponse = Platform::Alert::responseForButton(1); // "Cancel"

    // A command the user cancels still counts as performed.
    EXPECT_TRUE(m_delegate.performAction(u"exportTechSupportInformation:"_s, nullptr));

    EXPECT_EQ(m_panel.titles, QStringList { u"Choose a directory to store the support data"_s });
    ASSERT_EQ(m_alerts.shown.size(), 1);
    EXPECT_EQ(m_alerts.shown.first().message,
              u"Support tech data files already exist in that directory."_s);
    EXPECT_EQ(m_alerts.shown.first().buttons, (QStringList { u"OK"_s, u"Cancel"_s }));
    EXPECT_FALSE(QFileInfo::exists(m_folder.path() + u"/Projects.vrqinfo"_s));
    QFile kept(info);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
}

TEST_F(AppDelegateSupportDataTest, AThrowingCommandIsCaughtLoggedAndPresented)
{
    Platform::CapturingDiagnosticsSink log(Platform::LogLevel::Error);
    m_panel.fail = true;
    bool performed = false;
    // The flag starts as false and is assigned inside the guarded statement, so an exception that
    // got through would leave it false and fail the next check too.
    EXPECT_NO_THROW(performed
                    = m_delegate.performAction(u"exportTechSupportInformation:"_s, nullptr));
    EXPECT_TRUE(performed);
    ASSERT_EQ(m_alerts.shown.size(), 1);
    EXPECT_EQ(m_alerts.shown.first().message, u"Unable to perform action."_s);
    // The exception's own text becomes the alert's informative text, under a general message, and
    // the same text is looked for in the log.
    EXPECT_EQ(m_alerts.shown.first().informative, u"the panel broke"_s);
    bool logged = false;
    for (const auto &line : log.lines())
        logged = logged || line.message.contains(u"the panel broke"_s);
    EXPECT_TRUE(logged);
}

// The about and preferences windows are opened from the main menu and may still show when the
// process ends: the delegate's end puts them away before their controllers go.
TEST(AppDelegateWindows, ShownWindowsGoOutOfSightWithTheDelegate)
{
    Platform::CapturingDiagnosticsSink log(Platform::LogLevel::Verbose);
    {
        // The inner scope ends the delegate before the log is read; lines written during its
        // destruction would otherwise be missed.
        VKTAppDelegate delegate;
        ASSERT_TRUE(delegate.performAction(u"showAbout:"_s, nullptr));
        ASSERT_TRUE(delegate.performAction(u"showPreferences:"_s, nullptr));
        // Both windows must really be on screen here, or the search of the log below would pass
        // without testing anything.
        ASSERT_TRUE(delegate.createAboutWindowController()->window()->isVisible());
        ASSERT_TRUE(delegate.createPreferencesWindowController()->window()->isVisible());
    }
    for (const auto &line : log.lines())
        EXPECT_FALSE(line.message.contains(u"still visible"_s)) << line.message.toStdString();
}

} // namespace
