#pragma once

// A library in a folder of its own, as the exchange import's tests and fuzzers make it: a
// main-queue context over its store, the folder's "Data" as the data URL.

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

struct BenchImportLibrary
{
    QTemporaryDir folder;
    QUrl dataURL;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> context;

    bool open()
    {
        using namespace Qt::StringLiterals;
        dataURL = QUrl::fromLocalFile(folder.filePath(u"Data"_s));
        Platform::Error error;
        if (!Platform::FileSystem::ensureDirectory(dataURL.toLocalFile(), &error))
            return false;
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTLocalLibraryModel::currentManagedObjectModel());
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                             folder.filePath(u"Library.sqlite"_s), {}, &error))
            return false;
        context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(coordinator);
        VKTModel::setDataURL(context.get(), dataURL);
        return true;
    }
};
