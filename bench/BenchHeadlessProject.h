#pragma once

// A headless library in an application files folder of its own with one project, filled by the
// caller in the project store's context before the project is opened, and opened through its
// project controller as the pipeline opens it (headless unless other options are given: with the
// windowed controllers installed, a project that can show its windows).

#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectControllerOptions.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <memory>

class BenchHeadlessProject
{
public:
    // \a folderStem names the temporary folder; \a fill runs inside the project store's context
    // before its first save; \a options open the project.
    BenchHeadlessProject(const QString &folderStem, const QString &projectName,
                         const std::function<void(Platform::ManagedObjectContext &)> &fill,
                         VKTProjectControllerOptions options = VKTProjectControllerOptionHeadless)
        : m_folder(QDir::tempPath() + QLatin1Char('/') + folderStem + QStringLiteral("-XXXXXX"))
    {
        Platform::UserDefaults::standardUserDefaults().setObject(
            m_folder.path(), VKTResourceManager::applicationFilesPathDefaultsKey());
        const QUrl dataURL = VKTResourceManager::sharedResourceManager().applicationDataURL();
        const QUuid uuid = QUuid::createUuid();
        library = VKTProjectLibraryController::make(VKTProjectLibraryControllerOptionHeadless);
        VKTProjectLibraryController::setSharedProjectLibraryController(library);
        auto libraryStore
            = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(dataURL, 0);
        libraryStore->startup();
        library->setStoreManager(std::move(libraryStore));
        // What the library's start-up attaches to its main context.
        VKTModel::setDataURL(library->managedObjectContext().get(), dataURL);
        VKTProjectProxy *proxy
            = VKTProjectProxy::insertInManagedObjectContext(library->managedObjectContext().get());
        proxy->setUUID(uuid);
        proxy->setName(projectName);
        library->save();

        auto projectStore
            = VKTRestorableStoreManager::storeManagerForProjectWithUUID(uuid, dataURL, 0);
        projectStore->startup();
        const auto context = projectStore->managedObjectContext();
        context->performAndWait([&] {
            auto *project = VKTProject::insertInManagedObjectContext(context.get());
            project->setName(projectName);
            project->setProjectProxyUUID(uuid);
            if (fill)
                fill(*context);
        });
        projectStore->save();
        projectStore->shutdown();
        controller = VKTProjectController::make(proxy, options);
        if (controller)
            library->addProjectController(controller);
    }
    ~BenchHeadlessProject()
    {
        if (controller)
            controller->closeImmediately();
        VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
        if (VKTRestorableStoreManager *manager = library->storeManager())
            manager->shutdown();
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    }
    BenchHeadlessProject(const BenchHeadlessProject &) = delete;
    BenchHeadlessProject &operator=(const BenchHeadlessProject &) = delete;

    std::shared_ptr<VKTProjectLibraryController> library;
    std::shared_ptr<VKTProjectController> controller;

private:
    QTemporaryDir m_folder;
};
