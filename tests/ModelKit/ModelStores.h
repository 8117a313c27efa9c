#pragma once

// A library store and a project store in the on-disk layout, under a fresh data folder inside
// the suite's sandboxed application-support folder. Each context is a main-queue
// VKTManagedObjectContext over its own coordinator; reopen() drops contexts and coordinators and
// opens the same files again.

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUuid>

#include <memory>
#include <vector>

namespace ModelKitTest {

// A main-queue context over the SQLite store at \a path opened with \a model; the coordinator
// joins \a coordinators, which keeps it for the context's life. Null, with a test failure, when
// the store cannot be added.
inline std::shared_ptr<VKTManagedObjectContext>
openStore(const Platform::ObjectModel &model, const QString &path,
          std::vector<std::shared_ptr<Platform::PersistentStoreCoordinator>> &coordinators)
{
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
    Platform::Error error;
    if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, path, {}, &error)) {
        ADD_FAILURE() << error.localizedDescription().toStdString();
        return {};
    }
    auto context
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    context->setPersistentStoreCoordinator(coordinator);
    coordinators.push_back(coordinator);
    return context;
}

class ModelStores
{
public:
    // \a projectModel / \a libraryModel: the model versions to open with (current when null).
    explicit ModelStores(const Platform::ObjectModel &projectModel = {},
                         const Platform::ObjectModel &libraryModel = {});
    ~ModelStores();

    void reopen();

    VKTManagedObjectContext *project() const { return m_project.get(); }
    VKTManagedObjectContext *library() const { return m_library.get(); }
    // The project store's coordinator, for more contexts over the same store.
    std::shared_ptr<Platform::PersistentStoreCoordinator> projectCoordinator() const
    {
        return m_projectCoordinator;
    }
    QUrl dataURL() const { return m_dataURL; }
    QString projectStorePath() const;
    QString libraryStorePath() const;
    QString contentsPath() const;

private:
    void open();

    Platform::ObjectModel m_projectModel;
    Platform::ObjectModel m_libraryModel;
    QUrl m_dataURL;
    QUuid m_projectUUID;
    std::shared_ptr<Platform::PersistentStoreCoordinator> m_projectCoordinator;
    std::shared_ptr<Platform::PersistentStoreCoordinator> m_libraryCoordinator;
    std::shared_ptr<VKTManagedObjectContext> m_project;
    std::shared_ptr<VKTManagedObjectContext> m_library;
};

} // namespace ModelKitTest
