#pragma once

// A library in a folder of its own, as the exchange import's tests and fuzzers make it: a
// main-queue context over its store, the folder's "Data" as the data URL, and the application's
// data folder made beside it (the import migration runs only where that folder exists, as it
// does beside every real library), so an import measured here is the whole import.

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

// The application's files in \a path (its data folder made) while it lives; the chosen folder
// before it restored afterwards.
struct ScopedApplicationFiles
{
    explicit ScopedApplicationFiles(const QString &path)
        : previous(Platform::UserDefaults::standardUserDefaults().stringForKey(key()))
    {
        made = QDir().mkpath(path + QStringLiteral("/Data"))
            && Platform::UserDefaults::standardUserDefaults().setObject(path, key());
    }
    ~ScopedApplicationFiles()
    {
        Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
        if (previous.isEmpty())
            defaults.removeObjectForKey(key());
        else
            defaults.setObject(previous, key());
    }
    ScopedApplicationFiles(const ScopedApplicationFiles &) = delete;
    ScopedApplicationFiles &operator=(const ScopedApplicationFiles &) = delete;
    static QString key() { return VKTResourceManager::applicationFilesPathDefaultsKey(); }

    QString previous;
    bool made = false;
};

struct BenchImportLibrary
{
    QTemporaryDir folder;
    QUrl dataURL;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> context;
    std::optional<ScopedApplicationFiles> applicationFiles;

    bool open()
    {
        using namespace Qt::StringLiterals;
        applicationFiles.emplace(folder.filePath(u"Application"_s));
        if (!applicationFiles->made)
            return false;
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
