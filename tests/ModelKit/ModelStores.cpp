/*
 * Builds a project store and a library store on disk for a test and links their contexts. The
 * constructor picks the models and a data folder named after a random project UUID, then open()
 * creates both SQLite stores at paths derived from that folder and UUID. Since these two values
 * stay fixed for the fixture's life, reopen() finds the same files again after dropping the
 * contexts and coordinators.
 */
#include "ModelStores.h"

#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "TestSupport/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ModelKitTest {

ModelStores::ModelStores(const Platform::ObjectModel &projectModel,
                         const Platform::ObjectModel &libraryModel)
    : m_projectModel(projectModel.isNull() ? VKTProjectModel::currentManagedObjectModel()
                                           : projectModel)
    , m_libraryModel(libraryModel.isNull() ? VKTLocalLibraryModel::currentManagedObjectModel()
                                           : libraryModel)
    , m_projectUUID(QUuid::createUuid())
{
    // A data folder of its own per fixture, laid out as the application's.
    const QUrl files = VKTResourceManager::sharedResourceManager().applicationFilesURL();
    // Set in the body because m_dataURL is declared before m_projectUUID and so would be
    // initialised before the UUID it is built from.
    m_dataURL = QUrl::fromLocalFile(files.toLocalFile() + m_projectUUID.toString(QUuid::Id128)
                                    + u"/Data/"_s);
    open();
}

ModelStores::~ModelStores() = default;

QString ModelStores::projectStorePath() const
{
    return VKTResourceManager::sharedResourceManager()
        .projectWorkingCopyStoreURLForUUID(m_projectUUID, m_dataURL)
        .toLocalFile();
}

QString ModelStores::libraryStorePath() const
{
    return VKTResourceManager::sharedResourceManager()
        .libraryWorkingCopyStoreURLWithDataURL(m_dataURL)
        .toLocalFile();
}

QString ModelStores::contentsPath() const
{
    return VKTResourceManager::sharedResourceManager()
        .libraryContentsURLWithDataURL(m_dataURL)
        .toLocalFile();
}

void ModelStores::open()
{
    // A failed ASSERT_TRUE returns from this lambda only: the failure is recorded, the context
    // stays null and the other store is still tried. That is why both contexts are tested before
    // they are linked.
    const auto openOne = [this](const Platform::ObjectModel &model, const QString &path,
                                std::shared_ptr<Platform::PersistentStoreCoordinator> &coordinator,
                                std::shared_ptr<VKTManagedObjectContext> &context) {
        Platform::Error error;
        ASSERT_TRUE(Platform::FileSystem::ensureDirectory(QFileInfo(path).absolutePath(), &error))
            << error.localizedDescription().toStdString();
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
        ASSERT_TRUE(coordinator->addPersistentStore(Platform::SQLiteStoreType, path, {}, &error))
            << error.localizedDescription().toStdString();
        context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(coordinator);
        VKTModel::setDataURL(context.get(), m_dataURL);
    };
    openOne(m_libraryModel, libraryStorePath(), m_libraryCoordinator, m_library);
    openOne(m_projectModel, projectStorePath(), m_projectCoordinator, m_project);
    if (m_project && m_library)
        VKTModel::setLibraryManagedObjectContext(m_project.get(), m_library);
}

void ModelStores::reopen()
{
    // Contexts go before the coordinators they use. Unsaved changes are lost, and objects from the
    // old contexts must be fetched again by ID.
    m_project.reset();
    m_library.reset();
    m_projectCoordinator.reset();
    m_libraryCoordinator.reset();
    open();
}

} // namespace ModelKitTest
