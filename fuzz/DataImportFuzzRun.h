#pragma once

// Stores for the fuzzers of the data imports (a project with its current user in a project
// store, its library store and data folder in a temporary folder) and one import run over them
// as the pipeline makes it: child contexts that are never saved, then the finish step. The
// converter is a script that answers every file request with a copy of the input, so the bytes
// of each input reach the import's reader as the converter's XML. The export fuzzers fill a
// child context of their own (childProjectContext()) and perform in it.

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

struct DataImportFuzzRun
{
    QTemporaryDir folder;
    QUrl dataURL;
    std::shared_ptr<Platform::PersistentStoreCoordinator> libraryCoordinator;
    std::shared_ptr<Platform::PersistentStoreCoordinator> projectCoordinator;
    std::shared_ptr<VKTManagedObjectContext> library;
    std::shared_ptr<VKTManagedObjectContext> projectContext;
    VKTProject *project = nullptr;

    DataImportFuzzRun()
    {
        if (!folder.isValid())
            std::abort();
        // Request folders go to a temporary folder of this run's own: the check after each run
        // must not see the folders of other programs converting meanwhile.
        const QString temporary = folder.filePath(QStringLiteral("tmp"));
        if (!QDir().mkpath(temporary))
            std::abort();
        qputenv("TMPDIR", QFile::encodeName(temporary));
        dataURL = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Data/")));
        Platform::Error error;
        if (!Platform::FileSystem::ensureDirectory(dataURL.toLocalFile(), &error))
            std::abort();
        const auto open = [&](const Platform::ObjectModel &model, const QString &path,
                              std::shared_ptr<Platform::PersistentStoreCoordinator> &coordinator,
                              std::shared_ptr<VKTManagedObjectContext> &context) {
            coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
            if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, path, {}, &error))
                std::abort();
            context = VKTManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
            context->setPersistentStoreCoordinator(coordinator);
            VKTModel::setDataURL(context.get(), dataURL);
        };
        open(VKTLocalLibraryModel::currentManagedObjectModel(),
             folder.filePath(QStringLiteral("Library.sqlite")), libraryCoordinator, library);
        open(VKTProjectModel::currentManagedObjectModel(),
             folder.filePath(QStringLiteral("Project.sqlite")), projectCoordinator, projectContext);
        VKTModel::setLibraryManagedObjectContext(projectContext.get(), library);
        project = VKTProject::insertInManagedObjectContext(projectContext.get());
        project->setName(QStringLiteral("Fuzz"));
        auto *user = VKTUser::insertInManagedObjectContext(projectContext.get());
        user->setName(QStringLiteral("Fuzzer"));
        project->setCurrentUser(user);
        if (!projectContext->save(&error) || !library->save(&error))
            std::abort();

        const QString script = folder.filePath(QStringLiteral("converter.sh"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(
            "#!/bin/sh\n"
            "case \"$1\" in -showVersion) echo 'VKTConverter 0'; exit 0;; "
            "-buildfontcache) exit 0;; esac\n"
            "cp \"$1\" \"$2/answer.xml\" && echo \"url:$2/answer.xml\" && echo 'return: 0'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(VKTConverterPathEnvironmentVariable, script.toLocal8Bit());
    }

    // The input file of a run holding \a data.
    QUrl input(const uint8_t *data, size_t size, const QString &name) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
        return QUrl::fromLocalFile(path);
    }

    // The files of the library's content folder.
    QStringList contentFiles() const
    {
        QStringList files;
        QDirIterator it(VKTResourceManager::sharedResourceManager()
                            .libraryContentsURLWithDataURL(dataURL)
                            .toLocalFile(),
                        QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        return files;
    }

    // A fresh child context of the project's, on the library's context, for a run whose objects
    // go with it; its copy of the project in \a child.
    std::shared_ptr<VKTManagedObjectContext> childProjectContext(VKTProject **child) const
    {
        auto context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setParentContext(projectContext);
        VKTModel::setLibraryManagedObjectContext(context.get(), library);
        *child = dynamic_cast<VKTProject *>(context->existingObjectWithID(project->objectID()));
        if (!*child)
            std::abort();
        return context;
    }

    // \a action performed in \a context on \a projectContext and \a libraryContext under a
    // progress monitor, as the pipeline performs it.
    static VKTActionResultPtr perform(
        const VKTActionPtr &action, const std::shared_ptr<VKTManagedObjectContext> &projectContext,
        const std::shared_ptr<VKTManagedObjectContext> &libraryContext, VKTActionContext &context)
    {
        context.setLibraryContext(libraryContext);
        context.setProjectContext(projectContext);
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { result = context.performAction(action); });
        return result;
    }

    // Runs \a action in fresh child contexts that are dropped afterwards, and finishes it as a
    // run that did not complete; aborts when it left content files or its request folder.
    VKTActionResultPtr run(const VKTActionPtr &action)
    {
        const QStringList before = contentFiles();
        const QStringList requests
            = QDir(QDir::tempPath()).entryList({ QStringLiteral("VKTConverter*") }, QDir::Dirs);
        auto libraryChild = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        libraryChild->setParentContext(library);
        VKTModel::setDataURL(libraryChild.get(), dataURL);
        auto projectChild = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        projectChild->setParentContext(projectContext);
        VKTModel::setLibraryManagedObjectContext(projectChild.get(), libraryChild);
        VKTActionContext context;
        const VKTActionResultPtr result = perform(action, projectChild, libraryChild, context);
        if (!result)
            std::abort();
        context.setLibraryContext(library);
        context.setProjectContext(projectContext);
        context.finishSuccessfully(false);
        if (contentFiles() != before)
            std::abort();
        if (QDir(QDir::tempPath()).entryList({ QStringLiteral("VKTConverter*") }, QDir::Dirs)
            != requests)
            std::abort();
        return result;
    }
};

// The application object the stores and the converter bridge need, made once.
inline void dataImportFuzzApplication(const char *programName)
{
    static int argc = 1;
    static char *argv[] = { const_cast<char *>(programName), nullptr };
    static QCoreApplication application(argc, argv);
}
