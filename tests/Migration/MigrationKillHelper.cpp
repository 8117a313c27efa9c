// The process the migration kill test starts and kills: the headless launch of the library in
// the application files folder it is given, as the program runs it at start.
//
//   MigrationKillHelper <application files folder> [count | kill <step> <occurrence>] [renames]
//     runs the headless launch and prints each step's outcome ("ok <message>" or
//     "error <code> <message>"). With "count" it prints "count <step> <n>" for every named file
//     step of the run at its end; with "kill" the process kills itself (SIGKILL) when the named
//     step comes for the <occurrence>th time, after printing "killed <step> <occurrence> <path>".
//     With "renames" the replacements take their three renames (the exchange is refused).
//     With "projects" the steps counted and killed are those after the launch alone: the
//     projects' openings and closings and the library's termination.
//     Once the launch completed it opens every project of the library headless and prints
//     "project <record UUID> <codes> <users> <memos>" (or "project <record UUID> failed
//     <error>"), then terminates the library. Exits 0 when the launch completed and every
//     project opened, 2 otherwise.

#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectControllerOptions.h"
#include "Shell/Launch/VKTApplicationLauncher.h"

#include <QGuiApplication>
#include <QMap>

#include <csignal>
#include <cstdio>
#include <mutex>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

class Printer : public VKTApplicationLauncherDelegate
{
public:
    void launcherResultDidOccur(const QVariantMap &result) override
    {
        if (result.contains(VKTApplicationLauncherSuccessKey)) {
            say(u"ok "_s + result.value(VKTApplicationLauncherSuccessKey).toString());
            return;
        }
        const auto error = result.value(VKTApplicationLauncherErrorKey).value<Platform::Error>();
        say(u"error %1 %2"_s.arg(error.code()).arg(error.localizedDescription()));
    }
};

int countOf(const QList<Platform::ManagedObject *> &objects)
{
    int count = 0;
    for (const Platform::ManagedObject *object : objects)
        count += object->isDeleted() ? 0 : 1;
    return count;
}

// Opens every project of the started library headless; false when one did not open.
bool openEveryProject(VKTProjectLibraryController &library)
{
    bool opened = true;
    for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
             *library.managedObjectContext(), VKTProjectProxy::entityName())) {
        auto *proxy = static_cast<VKTProjectProxy *>(object);
        const QString uuid = proxy->UUID().toString(QUuid::WithoutBraces);
        Platform::Error error;
        const auto controller
            = VKTProjectController::make(proxy, VKTProjectControllerOptionHeadless, &error);
        if (!controller) {
            say(u"project %1 failed %2"_s.arg(uuid, error.debugDescription()));
            opened = false;
            continue;
        }
        const auto context = controller->managedObjectContext();
        int codes = 0, users = 0, memos = 0;
        context->performAndWait([&] {
            namespace Store = Platform::ObjectStoreConvenience;
            codes = countOf(Store::findAll(*context, VKTTag::entityName()));
            users = countOf(Store::findAll(*context, VKTUser::entityName()));
            memos = countOf(Store::findAll(*context, VKTMemo::entityName()));
        });
        say(u"project %1 %2 %3 %4"_s.arg(uuid).arg(codes).arg(users).arg(memos));
        controller->close(true);
    }
    return opened;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr,
                     "usage: MigrationKillHelper <folder> [count | kill <step> <n>] "
                     "[renames] [projects]\n");
        return 1;
    }
    Platform::UserDefaults::standardUserDefaults().setObject(
        arguments.at(0), VKTResourceManager::applicationFilesPathDefaultsKey());
    const bool counting = arguments.value(1) == u"count"_s;
    const bool killing = arguments.value(1) == u"kill"_s;
    const QString killStep = killing ? arguments.value(2) : QString();
    const int killOccurrence = killing ? arguments.value(3).toInt() : 0;
    const bool renames = arguments.contains(u"renames"_s);
    const bool afterLaunch = arguments.contains(u"projects"_s);

    std::mutex mutex;
    QMap<QString, int> seen;
    bool steps = !afterLaunch; // whether the steps that come are counted
    std::optional<FS::ScopedFaultHook> hook;
    if (counting || killing || renames) {
        hook.emplace([&](FS::FaultStep step, const QString &path) {
            const QString name = FS::faultStepName(step);
            int occurrence = 0;
            {
                std::lock_guard lock(mutex);
                if (!steps)
                    return renames && step == FS::FaultStep::ExchangeItems ? EINVAL : 0;
                occurrence = ++seen[name];
            }
            if (killing && name == killStep && occurrence == killOccurrence) {
                say(u"killed %1 %2 %3"_s.arg(name).arg(occurrence).arg(path));
                std::raise(SIGKILL);
            }
            return renames && step == FS::FaultStep::ExchangeItems ? EINVAL : 0;
        });
    }

    Printer printer;
    bool opened = false;
    bool completed = false;
    {
        VKTApplicationLauncher launcher(true);
        launcher.setDelegate(&printer);
        launcher.launchApplication();
        completed = launcher.finishedLaunching();
        if (completed) {
            // The launch's own file steps are counted, or with "projects" those that follow.
            if (afterLaunch) {
                std::lock_guard lock(mutex);
                steps = true;
            } else {
                hook.reset();
            }
            if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
                opened = openEveryProject(*library);
            launcher.terminateApplication();
        }
        launcher.setDelegate(nullptr);
    }
    VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
    if (counting) {
        for (const FS::FaultStep step : FS::allFaultSteps)
            say(u"count %1 %2"_s.arg(FS::faultStepName(step))
                    .arg(seen.value(FS::faultStepName(step))));
    }
    return completed && opened ? 0 : 2;
}
