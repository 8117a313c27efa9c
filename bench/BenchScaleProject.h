#pragma once

// The project of research scale (BenchProjectContents.h: 1,000 documents, 100,000 quotations,
// 5,000 codes, 200,000 links) in a headless library in a temporary folder, made once per run and
// opened through the project controller with its query context valid and the lists of a first
// window fetched.

#include "BenchProjectContents.h"

#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectControllerOptions.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

class ScaleProject
{
public:
    static ScaleProject &shared()
    {
        if (!instance())
            instance().reset(new ScaleProject);
        return *instance();
    }
    // Made on first use, released before the application object goes (the stores' contexts
    // need its main queue while they close).
    static std::unique_ptr<ScaleProject> &instance()
    {
        static std::unique_ptr<ScaleProject> project;
        return project;
    }
    ~ScaleProject()
    {
        VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
        if (library && library->storeManager() && library->storeManager()->isStarted())
            library->storeManager()->shutdown();
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    }

    bool made = false;
    std::shared_ptr<VKTProjectLibraryController> library;
    VKTProjectProxy *proxy = nullptr;
    QUuid uuid;
    QString scratch;

    QString persistentStorePath() const
    {
        const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
        return resources.projectPersistentStoreURLForUUID(uuid, resources.applicationDataURL())
            .toLocalFile();
    }

    // Opens the project through the controller (headless unless \a options say otherwise), with
    // its query context valid and the lists of a first window fetched.
    std::shared_ptr<VKTProjectController> open(VKTProjectControllerOptions options
                                               = VKTProjectControllerOptionHeadless)
    {
        Platform::Error error;
        auto controller = VKTProjectController::make(proxy, options, &error);
        if (!controller)
            return nullptr;
        library->addProjectController(controller);
        const auto context = controller->managedObjectContext();
        context->performAndWait([&] {
            VKTComputationQueries::queryContext(context.get())->synchronousValidate();
            for (const QString &entity :
                 { VKTTag::entityName(), VKTDocument::entityName(), VKTQuotation::entityName() })
                Platform::ObjectStoreConvenience::findAll(*context, entity);
        });
        return controller;
    }

    void close(const std::shared_ptr<VKTProjectController> &controller)
    {
        // Unchanged, so the close saves it; the background check ends first.
        controller->close(true);
    }

private:
    ScaleProject()
        : m_folder(QDir::tempPath() + QStringLiteral("/project-scale-bench-XXXXXX"))
    {
        scratch = m_folder.path() + QStringLiteral("/scratch");
        QDir().mkpath(scratch);
        Platform::UserDefaults::standardUserDefaults().setObject(
            QString(m_folder.path() + QStringLiteral("/Library")),
            VKTResourceManager::applicationFilesPathDefaultsKey());
        const QUrl dataURL = VKTResourceManager::sharedResourceManager().applicationDataURL();
        uuid = QUuid::createUuid();
        library = VKTProjectLibraryController::make(VKTProjectLibraryControllerOptionHeadless);
        VKTProjectLibraryController::setSharedProjectLibraryController(library);
        auto libraryStore
            = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(dataURL, 0);
        if (!libraryStore->startup())
            return;
        library->setStoreManager(std::move(libraryStore));
        VKTModel::setDataURL(library->managedObjectContext().get(), dataURL);
        proxy
            = VKTProjectProxy::insertInManagedObjectContext(library->managedObjectContext().get());
        proxy->setUUID(uuid);
        proxy->setName(QStringLiteral("Scale"));
        library->save();

        auto projectStore
            = VKTRestorableStoreManager::storeManagerForProjectWithUUID(uuid, dataURL, 0);
        if (!projectStore->startup())
            return;
        const auto context = projectStore->managedObjectContext();
        context->performAndWait([&] {
            auto *project = VKTProject::insertInManagedObjectContext(context.get());
            project->setName(QStringLiteral("Scale"));
            project->setProjectProxyUUID(uuid);
            fillBenchProject(context.get());
        });
        made = projectStore->save() && projectStore->shutdown();
    }
    QTemporaryDir m_folder;
};

// The shared project opened for a benchmark, or null with the benchmark skipped and the reason.
inline std::shared_ptr<VKTProjectController> openScaleProject(benchmark::State &state)
{
    ScaleProject &project = ScaleProject::shared();
    if (!project.made) {
        state.SkipWithError("the project could not be made");
        return nullptr;
    }
    auto controller = project.open();
    if (!controller)
        state.SkipWithError("the project did not open");
    return controller;
}

// The project of an open controller.
inline VKTProject *scaleProjectOf(VKTProjectController &controller)
{
    return dynamic_cast<VKTProject *>(Platform::ObjectStoreConvenience::findFirst(
        *controller.managedObjectContext(), VKTProject::entityName()));
}

// The built-in relations codings need; the benchmark project is made without them.
inline void ensureScaleRelations(VKTProjectController &controller)
{
    Platform::ManagedObjectContext &context = *controller.managedObjectContext();
    if (VKTRelation::createDefaultRelationsForManagedObjectContext(&context))
        context.save();
}
