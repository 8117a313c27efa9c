#include "ShellUI/VKTApplication.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Externals/WZFoundation/Views/WZPlatformHooks.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Object.h"
#include "Platform/System/SystemUser.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"
#include "Shell/VKTLogger.h"
#include "Shell/VKTMetricsEvent.h"
#include "ShellUI/VKTAppDelegate.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

VKTApplication::VKTApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

VKTApplication::~VKTApplication() = default;

namespace {
void installBundleInfo()
{
    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    VKTResourceManager::setBundleInfo(
        { bundle.bundleName(), bundle.bundleIdentifier(), bundle.shortVersionString() });
}
} // namespace

void VKTInstallApplicationHooks()
{
    installBundleInfo();
    WZPlatformHooks::install();
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    VKTMetricsEvent::setSenderNameFunction(
        [](const Platform::Object &sender) -> std::optional<QString> {
            if (const auto *naming = dynamic_cast<const VKTMetricsNaming *>(&sender)) {
                const QString name = naming->vkt_nameForMetrics();
                return name.isEmpty() ? QString() : name;
            }
            if (dynamic_cast<const Platform::Responder *>(&sender))
                return QString();
            return std::nullopt;
        });
}

namespace {
// The default library folder, made when it is missing and no other one was chosen.
void prepareDefaultLibraryFolder()
{
    if (Platform::SystemUser::isSuperUser())
        return;
    if (!Platform::UserDefaults::standardUserDefaults()
             .stringForKey(VKTResourceManager::applicationFilesPathDefaultsKey())
             .isEmpty())
        return;
    const QString folder
        = VKTResourceManager::sharedResourceManager().defaultApplicationFilesURL().toLocalFile();
    // A failure shows later: the log says it cannot open its file, the lock step fails.
    Platform::FileSystem::ensureDirectory(folder);
}

// The command line and the superuser's refusal need no display: they run over a core
// application, never make the widget one, and end the process.
int runCommandLineWithoutDisplay(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(Platform::Bundle::mainBundle().bundleName());
    installBundleInfo();
    prepareDefaultLibraryFolder();
    VKTLogger::sharedInstance();
    VKTAppDelegate delegate;
    delegate.announceLaunchAndHandleCommandLine();
    return 0;
}

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    return arguments;
}
} // namespace

int VKTApplicationMain(int argc, char **argv)
{
    if (Platform::SystemUser::isSuperUser()
        || VKTAppDelegate::argumentsHoldOption(argumentsOf(argc, argv)))
        return runCommandLineWithoutDisplay(argc, argv);

    VKTApplication application(argc, argv);
    VKTApplication::setApplicationName(Platform::Bundle::mainBundle().bundleName());
    VKTInstallApplicationHooks();

    prepareDefaultLibraryFolder();
    VKTLogger &logger = VKTLogger::sharedInstance();
    VKTMetricsEvent::installAsUsageEventHandler(logger);

    auto delegate = std::make_unique<VKTAppDelegate>();
    Platform::Application &app = Platform::Application::shared();
    app.setDelegate(delegate.get());
    app.installTerminationSignalHandler();
    const int status = app.run();
    app.setDelegate(nullptr);
    return status;
}
