#pragma once

// A library store and a project store in the on-disk layout, under a fresh data folder inside
// the suite's sandboxed application-support folder. Each context is a main-queue
// VKTManagedObjectContext over its own coordinator; reopen() drops contexts and coordinators and
// opens the same files again.

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"

#include <QUrl>
#include <QUuid>

#include <memory>

namespace Platform {
class PersistentStoreCoordinator;
}

namespace ModelKitTest {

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
