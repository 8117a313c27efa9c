#include "LaunchFixture.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace ShellLaunchTest {

QList<Platform::Error> ResultRecorder::errors() const
{
    QList<Platform::Error> list;
    for (const QVariantMap &result : results) {
        if (result.contains(VKTApplicationLauncherErrorKey))
            list.append(result.value(VKTApplicationLauncherErrorKey).value<Platform::Error>());
    }
    return list;
}

QStringList ResultRecorder::successes() const
{
    QStringList list;
    for (const QVariantMap &result : results) {
        if (result.contains(VKTApplicationLauncherSuccessKey))
            list.append(result.value(VKTApplicationLauncherSuccessKey).toString());
    }
    return list;
}

// Searches all recorded results, so a success from an earlier launch also counts. Clear the
// results between launches, as makeLibrary does.
bool ResultRecorder::completed() const
{
    return successes().contains(u"Application launch procedure completed."_s);
}

qint64 ScriptedPresenter::runCriticalAlert(const VKTLaunchAlert &alert)
{
    alerts.append(alert);
    // Runs before the answer is taken, so a test can change files, or the script itself, before
    // the launcher acts on the answer.
    if (onAlert)
        onAlert();
    // Answers are used up from the front. With { 1, 0 } the first alert returns the first button's
    // code plus 1, the second the code itself, and so does every later one.
    const int index = answers.isEmpty() ? 0 : answers.takeFirst();
    return VKTLaunchAlertFirstButtonReturn + index;
}

VKTActionResultPtr ScriptedPresenter::performActionWithProgressWindow(const VKTActionPtr &action)
{
    ++actionsRun;
    VKTActionContext context;
    if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
        context.setLibraryContext(library->managedObjectContext());
    VKTActionResultPtr result;
    VKTProgressMonitor monitor;
    monitor.performBlock([&] { result = context.performAction(action); });
    return result;
}

VKTLaunchPresenter::MissingLibraryChoice
ScriptedPresenter::missingLibraryChoice(const QString &libraryName)
{
    missingLibraries.append(libraryName);
    return missingLibraryAnswer;
}

int ScriptedPresenter::runModal(const VKTTelemetryAlert &)
{
    return 1001; // "Don't Send"
}

// Counts the request before asking the launcher. A refused request, or one made with no launcher
// set, therefore raises only the first counter.
void ScriptedApplicationDelegate::terminate()
{
    ++terminations;
    if (launcher && launcher->terminateApplication())
        ++approvedTerminations;
}

void LaunchFixture::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    // The canonical form resolves symbolic links, so paths built from it compare equal to resolved
    // ones.
    m_root = QDir(m_folder.path()).canonicalPath();
    useLibrary(libraryPath());
}

void LaunchFixture::TearDown()
{
    if (const auto controller = VKTProjectLibraryController::sharedProjectLibraryController()) {
        // Projects are dropped before the shutdown, so one that a test left refusing to close is
        // no longer registered by then.
        controller->setProjectControllers({});
        if (controller->isStarted())
            controller->shutdown();
    }
    VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
}

void LaunchFixture::useLibrary(const QString &path)
{
    Platform::UserDefaults::standardUserDefaults().setObject(
        path, VKTResourceManager::applicationFilesPathDefaultsKey());
}

void LaunchFixture::writeFile(const QString &path, const QByteArray &bytes)
{
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that is missing or cannot be opened reads as empty bytes; use exists() to tell the cases
// apart.
QByteArray LaunchFixture::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool LaunchFixture::exists(const QString &path)
{
    return Platform::FileSystem::exists(path);
}

void LaunchFixture::writeLock(const QString &userID, const QString &computer) const
{
    // A fixed moment in the past, so that a renewed lock can be recognised by its later dates.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QVariantMap lock = {
        { u"CreationDate"_s, date }, { u"ModificationDate"_s, date }, { u"Computer"_s, computer },
        { u"User"_s, u"Someone"_s }, { u"UserID"_s, userID },
    };
    ASSERT_TRUE(
        Platform::PropertyList::writeToFile(lock, lockPath(), Platform::PropertyList::Format::XML));
}

std::unique_ptr<VKTApplicationLauncher> LaunchFixture::headlessLauncher()
{
    auto launcher = std::make_unique<VKTApplicationLauncher>(true);
    launcher->setDelegate(&recorder);
    return launcher;
}

std::unique_ptr<VKTApplicationLauncher> LaunchFixture::launchHeadless(bool repair)
{
    auto launcher = headlessLauncher();
    launcher->setTestsShouldRepair(repair);
    launcher->launchApplication();
    return launcher;
}

// The first launch leaves no lock, and clearing the results makes completed() speak only of
// launches that follow.
void LaunchFixture::makeLibrary()
{
    auto launcher = launchHeadless();
    ASSERT_TRUE(recorder.completed());
    ASSERT_TRUE(launcher->terminateApplication());
    recorder.results.clear();
}

} // namespace ShellLaunchTest
