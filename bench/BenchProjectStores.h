#pragma once

// A library store and a project store in a temporary folder, opened as the application opens them:
// main-queue contexts, the folder as the data URL, the library context attached to the project's.

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

struct BenchProjectStores
{
    QTemporaryDir folder;
    std::shared_ptr<Platform::PersistentStoreCoordinator> projectCoordinator;
    std::shared_ptr<Platform::PersistentStoreCoordinator> libraryCoordinator;
    std::shared_ptr<VKTManagedObjectContext> project;
    std::shared_ptr<VKTManagedObjectContext> library;

    bool open()
    {
        using namespace Qt::StringLiterals;
        const auto openOne
            = [this](const Platform::ObjectModel &model, const QString &name,
                     std::shared_ptr<Platform::PersistentStoreCoordinator> &coordinator,
                     std::shared_ptr<VKTManagedObjectContext> &context) {
                  coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
                  Platform::Error error;
                  if (!coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                                       folder.filePath(name), {}, &error))
                      return false;
                  context = VKTManagedObjectContext::make(
                      Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
                  context->setPersistentStoreCoordinator(coordinator);
                  VKTModel::setDataURL(context.get(), QUrl::fromLocalFile(folder.path() + u"/"_s));
                  return true;
              };
        if (!openOne(VKTLocalLibraryModel::currentManagedObjectModel(), u"Library.sqlite"_s,
                     libraryCoordinator, library)
            || !openOne(VKTProjectModel::currentManagedObjectModel(), u"Project.sqlite"_s,
                        projectCoordinator, project))
            return false;
        VKTModel::setLibraryManagedObjectContext(project.get(), library);
        return true;
    }
};

// A fresh context over the project store of \a stores, with its library context.
inline std::shared_ptr<VKTManagedObjectContext> benchFreshContext(const BenchProjectStores &stores)
{
    auto context
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    context->setPersistentStoreCoordinator(stores.projectCoordinator);
    VKTModel::setDataURL(context.get(), VKTModel::dataURL(stores.project.get()));
    VKTModel::setLibraryManagedObjectContext(context.get(), stores.library);
    return context;
}

// A private child of \a parent with the library context, without undo, as a worker makes.
inline std::shared_ptr<VKTManagedObjectContext>
benchWorkerContext(const std::shared_ptr<VKTManagedObjectContext> &parent,
                   const BenchProjectStores &stores)
{
    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(parent);
    child->performAndWait([&] {
        child->setUndoManager(nullptr);
        VKTModel::setLibraryManagedObjectContext(child.get(), stores.library);
    });
    return child;
}
