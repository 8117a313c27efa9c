#pragma once

// A library in a temporary folder for the fuzzers of the exchange import: its store, its data
// folder and what an import leaves in it (the projects folder, the library's stored contents).

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

struct ImportFuzzLibrary
{
    QTemporaryDir folder;
    QUrl dataURL;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> context;

    ImportFuzzLibrary()
    {
        if (!folder.isValid())
            std::abort();
        dataURL = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Data")));
        Platform::Error error;
        if (!Platform::FileSystem::ensureDirectory(dataURL.toLocalFile(), &error))
            std::abort();
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTLocalLibraryModel::currentManagedObjectModel());
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                             folder.filePath(QStringLiteral("Library.sqlite")), {},
                                             &error))
            std::abort();
        context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(coordinator);
        VKTModel::setDataURL(context.get(), dataURL);
    }
    QStringList projects() const
    {
        return QDir(VKTResourceManager::sharedResourceManager()
                        .projectsURLWithDataURL(dataURL)
                        .toLocalFile())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    }
    QStringList contentFiles() const
    {
        QStringList files = QDir(VKTResourceManager::sharedResourceManager()
                                     .libraryContentsURLWithDataURL(dataURL)
                                     .toLocalFile())
                                .entryList(QDir::Files | QDir::Hidden | QDir::System);
        files.sort();
        return files;
    }
};
