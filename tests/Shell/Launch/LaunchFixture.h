#pragma once

// A temporary application files folder for launches in this process, a recorder of the headless
// results, a scripted presenter and application delegate for graphical launches, and helpers
// that write the library's small files.

#include "Shell/Launch/VKTApplicationLauncher.h"
#include "Shell/Launch/VKTLaunchPresenter.h"
#include "Shell/Launch/VKTLauncherApplicationDelegate.h"
#include "Shell/VKTTelemetryManager.h"

#include "Platform/Foundation/Error.h"

#include "TestSupport/TavrelTest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace ShellLaunchTest {

class ResultRecorder : public VKTApplicationLauncherDelegate
{
public:
    void launcherResultDidOccur(const QVariantMap &result) override { results.append(result); }
    QList<Platform::Error> errors() const;
    QStringList successes() const;
    bool completed() const;
    QList<QVariantMap> results;
};

// Answers alerts from a script of button indexes (0 = first); an alert beyond the script answers
// the first button. Actions run headless, in an action context of their own.
class ScriptedPresenter : public VKTLaunchPresenter, public VKTTelemetryPresenter
{
public:
    qint64 runCriticalAlert(const VKTLaunchAlert &alert) override;
    VKTActionResultPtr performActionWithProgressWindow(const VKTActionPtr &action) override;
    void presentError(const Platform::Error &error) override { presented.append(error); }
    MissingLibraryChoice missingLibraryChoice(const QString &libraryName) override;
    std::optional<QUrl> chooseLibrary() override { return chosenLibrary; }
    int runModal(const VKTTelemetryAlert &alert) override;

    QList<int> answers;
    QList<VKTLaunchAlert> alerts;
    QList<Platform::Error> presented;
    int actionsRun = 0;
    QStringList missingLibraries;
    MissingLibraryChoice missingLibraryAnswer = MissingLibraryChoice::UseDefaultLocation;
    std::optional<QUrl> chosenLibrary;
    std::function<void()> onAlert;
};

class ScriptedApplicationDelegate : public VKTLauncherApplicationDelegate
{
public:
    explicit ScriptedApplicationDelegate(ScriptedPresenter &presenter)
        : m_presenter(presenter)
    { }
    void createFeedbackMail() override { ++feedbackMails; }
    bool updatesEnabled() const override { return updates; }
    void startUpdater() override { ++updaterStarts; }
    VKTTelemetryPresenter &telemetryPresenter() override { return m_presenter; }
    std::shared_ptr<VKTTelemetryManager> telemetryManager() const override { return manager; }
    void setTelemetryManager(std::shared_ptr<VKTTelemetryManager> value) override
    {
        manager = std::move(value);
    }
    void terminate() override;
    void resetLaunchState() override { ++launchStateResets; }
    void warmUpConverter() override { ++converterWarmUps; }

    int feedbackMails = 0;
    int converterWarmUps = 0;
    int updaterStarts = 0;
    int terminations = 0;
    int launchStateResets = 0;
    bool updates = true;
    std::shared_ptr<VKTTelemetryManager> manager;
    // Asked on terminate(), as the application's quit path asks the launcher.
    VKTApplicationLauncher *launcher = nullptr;
    int approvedTerminations = 0;

private:
    ScriptedPresenter &m_presenter;
};

class LaunchFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString libraryPath() const { return m_root + QStringLiteral("/Lib"); }
    QString dataPath() const { return libraryPath() + QStringLiteral("/Data"); }
    QString lockPath() const { return libraryPath() + QStringLiteral("/Lock.plist"); }
    QString path(const QString &relative) const { return libraryPath() + u'/' + relative; }
    QString root() const { return m_root; }
    void useLibrary(const QString &path);

    static void writeFile(const QString &path, const QByteArray &bytes);
    static QByteArray readFile(const QString &path);
    static bool exists(const QString &path);
    // A lock record of another user (or of \a userID).
    void writeLock(const QString &userID = QStringLiteral("11111111-2222-3333-4444-555555555555"),
                   const QString &computer = QStringLiteral("Other")) const;

    // A headless launcher reporting to the recorder.
    std::unique_ptr<VKTApplicationLauncher> headlessLauncher();
    // A headless launch; answers the launcher.
    std::unique_ptr<VKTApplicationLauncher> launchHeadless(bool repair = false);
    // A launch that completes, followed by a termination: a library with its Data folder.
    void makeLibrary();

    ResultRecorder recorder;

private:
    QTemporaryDir m_folder;
    QString m_root;
};

} // namespace ShellLaunchTest
