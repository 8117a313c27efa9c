/*
 * Builds a library on disk for one test and takes it down again. The constructor directs the
 * application files to a temporary folder, starts the library store there and saves one project
 * record; the destructor closes whatever is still open while the folder exists. The make functions
 * write the project's files through store managers of their own and have to run before open()
 * gives the record to a controller. All of them find the same files through m_uuid and dataURL().
 * The functions that read stores open the files separately and read-only, so they report what is
 * on disk and not what a live context holds.
 */
#include "ProjectControllerFixture.h"

#include "TestSupport/TavrelTest.h"

#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Project/VKTUndoManager.h"

#include <QFile>

using namespace Qt::StringLiterals;
using Platform::Error;
namespace Store = Platform::ObjectStoreConvenience;

namespace ProjectControllerTest {

namespace {

// Drops trailing slashes, so that a file name can be appended with exactly one: /a/b/ becomes
// /a/b. A lone / stays as it is.
QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed assertion returns from this function only; the calling test runs on unless it checks
// for fatal failures.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

ProjectControllerFixture::ProjectControllerFixture()
    : m_folder(TavrelTest::sandboxPath() + u"/library-XXXXXX"_s)
    , m_uuid(QUuid::createUuid())
{
    // Must come before the first use of dataURL() below, so that the library is created in the
    // temporary folder.
    Platform::UserDefaults::standardUserDefaults().setObject(
        m_folder.path(), VKTResourceManager::applicationFilesPathDefaultsKey());
    library = VKTProjectLibraryController::make(VKTProjectLibraryControllerOptionHeadless);
    // The function holds this fixture's address, so the destructor has to replace it.
    VKTProjectLibraryController::setQuitFunction([this] { ++quits; });
    VKTProjectLibraryController::setSharedProjectLibraryController(library);

    auto manager
        = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(dataURL(), 0);
    Error error;
    // Expectations are used here because the fatal assertions return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    // The library owns the store manager from here on and the local pointer is empty, so the
    // context is taken from the library.
    library->setStoreManager(std::move(manager));
    const auto context = library->managedObjectContext();
    context->performAndWait([&] {
        // The record belongs to the library's context. m_proxy only points at it and is never
        // deleted here.
        m_proxy = VKTProjectProxy::insertInManagedObjectContext(context.get());
        m_proxy->setUUID(m_uuid);
        m_proxy->setName(u"Interviews"_s);
    });
    EXPECT_TRUE(library->save(&error)) << error.debugDescription().toStdString();
}

ProjectControllerFixture::~ProjectControllerFixture()
{
    // A copy of the list, because closing a controller removes it from the library during the
    // loop.
    const VKTProjectLibraryController::ProjectControllers open = library->projectControllers();
    for (const auto &controller : open) {
        if (auto *project = dynamic_cast<VKTProjectController *>(controller.get()))
            project->closeImmediately();
    }
    VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
    VKTProjectLibraryController::setQuitFunction({});
    // The store is shut down here and not left to the library's destruction: library is declared
    // before m_folder, so it is destroyed after the folder has been removed. The manager is not
    // started when the constructor's startup failed.
    if (VKTRestorableStoreManager *manager = library->storeManager()) {
        if (manager->isStarted())
            manager->shutdown();
    }
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
}

QUrl ProjectControllerFixture::dataURL() const
{
    return VKTResourceManager::sharedResourceManager().applicationDataURL();
}

// Each call makes a new manager for the same project files. The caller owns it and has to start
// it.
std::unique_ptr<VKTRestorableStoreManager>
ProjectControllerFixture::storeManager(unsigned options) const
{
    return VKTRestorableStoreManager::storeManagerForProjectWithUUID(m_uuid, dataURL(), options);
}

QString ProjectControllerFixture::persistentStorePath() const
{
    return pathOf(VKTResourceManager::sharedResourceManager().projectPersistentURLForUUID(
               m_uuid, dataURL()))
        + u"/Project.sqlite"_s;
}

QString ProjectControllerFixture::workingCopyPath() const
{
    return pathOf(VKTResourceManager::sharedResourceManager().projectWorkingCopyURLForUUID(
        m_uuid, dataURL()));
}

// Both copies use the same file name and differ only in their folder.
QString ProjectControllerFixture::workingCopyStorePath() const
{
    return workingCopyPath() + u"/Project.sqlite"_s;
}

// Uses a manager of its own and shuts it down before returning, so that the project's files are
// free for the next one to open.
void ProjectControllerFixture::makeSavedProject(int tags, const QString &name)
{
    auto manager = storeManager();
    Error error;
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    const auto context = manager->managedObjectContext();
    context->performAndWait([&] {
        VKTProject *project = VKTProject::insertInManagedObjectContext(context.get());
        project->setName(name);
        // Ties the project entity to the library record, which carries the same UUID.
        project->setProjectProxyUUID(m_uuid);
        for (int i = 0; i < tags; ++i)
            VKTTag::insertInManagedObjectContext(context.get())->setName(u"Code %1"_s.arg(i));
    });
    ASSERT_TRUE(manager->save(&error)) << error.debugDescription().toStdString();
    // Without the shutdown the working copy would stay behind and the project would look like a
    // crashed one.
    ASSERT_TRUE(manager->shutdown(&error)) << error.debugDescription().toStdString();
}

// With saved 1 and autosaved 1, the persistent copy ends up with one code and the working copy
// with two.
void ProjectControllerFixture::makeCrashedProject(int saved, int autosaved)
{
    makeSavedProject(saved);
    auto manager = storeManager();
    Error error;
    ASSERT_TRUE(manager->startup(&error)) << error.debugDescription().toStdString();
    const auto context = manager->managedObjectContext();
    context->performAndWait([&] {
        for (int i = 0; i < autosaved; ++i)
            VKTTag::insertInManagedObjectContext(context.get())->setName(u"Later %1"_s.arg(i));
    });
    // An autosave writes the working copy only, so the persistent copy keeps the saved count.
    ASSERT_TRUE(manager->autosave(&error)) << error.debugDescription().toStdString();
    // Dropped without shutdown: the working copy stays as a crash leaves it.
}

std::shared_ptr<VKTProjectController>
ProjectControllerFixture::open(VKTProjectControllerOptions options)
{
    Error error;
    auto controller = VKTProjectController::make(m_proxy, options, &error);
    EXPECT_TRUE(controller) << error.debugDescription().toStdString();
    // Registered with the library, the controller is found and closed by the destructor if the
    // test leaves it open.
    if (controller)
        library->addProjectController(controller);
    return controller;
}

std::shared_ptr<VKTProjectController> ProjectControllerFixture::openSavedProject(int tags)
{
    makeSavedProject(tags);
    auto controller = open();
    // A failed open() has already been reported; the null pointer is passed on for the test to
    // check.
    if (controller)
        VKTModel::setDataURL(
            VKTModel::libraryManagedObjectContext(controller->managedObjectContext().get()).get(),
            dataURL());
    return controller;
}

void ProjectControllerFixture::addTag(VKTProjectController &controller, const QString &name)
{
    const auto context = controller.managedObjectContext();
    VKTUndoManager *undo = controller.undoManager();
    undo->beginUndoGrouping();
    context->performAndWait([&] {
        VKTTag::insertInManagedObjectContext(context.get())->setName(name);
        // Makes the context register the insertion for undo while the group is still open. Left to
        // a later turn of the run loop, it would fall outside this group.
        context->processPendingChanges();
    });
    undo->endUndoGrouping();
}

qint64 ProjectControllerFixture::tagsInContext(VKTProjectController &controller)
{
    const auto context = controller.managedObjectContext();
    // Stays -1 if the block does not run, which no real count can be.
    qint64 tags = -1;
    context->performAndWait([&] { tags = Store::countOf(*context, VKTTag::entityName()); });
    return tags;
}

std::optional<qint64> ProjectControllerFixture::tagsInStore(const QString &path)
{
    Platform::SQLiteStoreOptions options;
    // Read-only and without creating, so that looking at a store does not change it and a missing
    // file gives no value instead of a new empty store with zero codes.
    options.readOnly = true;
    options.createIfMissing = false;
    auto store
        = Platform::SQLiteStore::open(path, VKTProjectModel::currentManagedObjectModel(), options);
    if (!store)
        return std::nullopt;
    return store->countForFetchRequest(Platform::FetchRequest(VKTTag::entityName()));
}

std::optional<ProjectControllerFixture::StoredRecord> ProjectControllerFixture::storedRecord() const
{
    const QString path
        = pathOf(VKTResourceManager::sharedResourceManager().libraryPersistentStoreURLWithDataURL(
            dataURL()));
    // A separate coordinator and context read the record from the file; the library's own context
    // would answer with values that may not be saved yet.
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
        VKTLocalLibraryModel::currentManagedObjectModel());
    Platform::SQLiteStoreOptions options;
    options.readOnly = true;
    options.createIfMissing = false;
    if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, path, options))
        return std::nullopt;
    auto context = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    context->setPersistentStoreCoordinator(coordinator);
    std::optional<StoredRecord> record;
    context->performAndWait([&] {
        // Looked up by UUID, because m_proxy belongs to another context and cannot be used in this
        // one.
        auto *proxy = dynamic_cast<VKTProjectProxy *>(Store::findFirstByAttribute(
            *context, VKTProjectProxy::entityName(), u"uuidData"_s, m_proxy->uuidData()));
        if (!proxy)
            return;
        // The values are copied out inside the block, as the object belongs to a context that goes
        // when this function returns.
        record = StoredRecord { proxy->name(), proxy->numberOfTagsValue(),
                                proxy->lastSaved().isValid() };
    });
    return record;
}

} // namespace ProjectControllerTest
