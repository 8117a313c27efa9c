// The process the store manager's kill test starts and kills: it autosaves a project store in
// a loop and reports each autosave (and each save) on its standard output after it returned,
// while the work of its round runs beside it: backup refreshes on a thread of their own, the
// full check of the persistent copy on a thread of its own, or a save after every autosave.
//
// Arguments: <refresh|check|save> <data folder> <project UUID>.

#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: helper <refresh|check|save> <data folder> <uuid>\n");
        return 2;
    }
    const QString scenario = arguments.at(1);
    auto manager = VKTRestorableStoreManager::storeManagerForProjectWithUUID(
        QUuid(arguments.at(3)), QUrl::fromLocalFile(arguments.at(2) + QStringLiteral("/")),
        VKTRestorableStoreManagerOptionBackgroundQueue);
    Platform::Error error;
    if (!manager->startup(&error)) {
        std::fprintf(stderr, "startup: %s\n", qPrintable(error.debugDescription()));
        return 3;
    }
    std::atomic<bool> running { true };
    std::thread beside;
    if (scenario == QLatin1String("refresh")) {
        const VKTRestorableStoreManager::BackupRefresh refresh = manager->backupRefresh();
        beside = std::thread([&running, refresh] {
            while (running.load())
                refresh();
        });
    } else if (scenario == QLatin1String("check")) {
        const VKTRestorableStoreManager::PersistentCopyCheck check = manager->persistentCopyCheck();
        beside = std::thread([&running, check] {
            while (running.load()) {
                Platform::Error checkError;
                if (!check(&checkError)) {
                    std::printf("damaged %s\n", qPrintable(checkError.debugDescription()));
                    std::fflush(stdout);
                }
            }
        });
    }
    const auto context = manager->managedObjectContext();
    for (qint64 tags = 0;;) {
        bool inserted = false;
        context->performAndWait([&] {
            for (int i = 0; i < 25; ++i)
                inserted = context->insertNewObject(QStringLiteral("Tag")) != nullptr;
        });
        if (!inserted || !manager->autosave(&error)) {
            std::fprintf(stderr, "autosave: %s\n", qPrintable(error.debugDescription()));
            break;
        }
        context->performAndWait([&] {
            tags = context->count(Platform::FetchRequest(QStringLiteral("Tag"))).value_or(-1);
        });
        std::printf("autosaved %lld\n", static_cast<long long>(tags));
        std::fflush(stdout);
        if (scenario == QLatin1String("save")) {
            if (!manager->save(&error)) {
                std::fprintf(stderr, "save: %s\n", qPrintable(error.debugDescription()));
                break;
            }
            std::printf("saved %lld\n", static_cast<long long>(tags));
            std::fflush(stdout);
        }
    }
    running = false;
    if (beside.joinable())
        beside.join();
    return 4;
}
