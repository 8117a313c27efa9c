/*
 * Builds a library store and one project store in a temporary folder, opens the project through a
 * controller and records what later runs post. The constructor writes the same UUID into the
 * project and its library record, then saves and shuts down the project store before the
 * controller opens it again. Observers are registered last, so the saves of the set-up are not
 * recorded. The defaults path, shared library controller and analytics client are process-wide and
 * are reset by the destructor, so two fixtures must not be alive at once.
 */
#include "PipelineFixture.h"

#include "TestSupport/TavrelTest.h"

#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"

#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace PipelineTest {

void EventRecorder::trackEvent(const QString &name, const QVariantMap &properties)
{
    QMutexLocker locker(&m_mutex);
    // An event without a "Result" property is recorded as its name and a trailing space, because
    // the missing value converts to an empty string.
    m_events.append(name + u' ' + properties.value(u"Result"_s).toString());
}

QStringList EventRecorder::events() const
{
    QMutexLocker locker(&m_mutex);
    // The copy is made while the lock is still held, so the caller's list does not change when
    // further events arrive.
    return m_events;
}

PipelineFixture::PipelineFixture(bool headlessLibrary)
    : m_folder(TavrelTest::sandboxPath() + u"/pipeline-XXXXXX"_s)
{
    // The path has to be in the defaults before the data URL is read below; both stores are placed
    // by that URL.
    Platform::UserDefaults::standardUserDefaults().setObject(
        m_folder.path(), VKTResourceManager::applicationFilesPathDefaultsKey());
    // The recorder already exists here, since default member initializers run before the
    // constructor body.
    VKTMetricsEvent::setAnalyticsClient(events);
    const QUrl dataURL = VKTResourceManager::sharedResourceManager().applicationDataURL();
    const QUuid uuid = QUuid::createUuid();

    library = VKTProjectLibraryController::make(
        headlessLibrary ? VKTProjectLibraryControllerOptionHeadless : 0);
    VKTProjectLibraryController::setSharedProjectLibraryController(library);
    Platform::Error error;
    auto libraryStore
        = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(dataURL, 0);
    EXPECT_TRUE(libraryStore->startup(&error)) << error.debugDescription().toStdString();
    library->setStoreManager(std::move(libraryStore));
    const auto libraryMain = library->managedObjectContext();
    // What the library's start-up attaches to its main context.
    VKTModel::setDataURL(libraryMain.get(), dataURL);
    m_proxy = VKTProjectProxy::insertInManagedObjectContext(libraryMain.get());
    m_proxy->setUUID(uuid);
    m_proxy->setName(u"Pipeline"_s);
    EXPECT_TRUE(library->save(&error)) << error.debugDescription().toStdString();

    auto projectStore = VKTRestorableStoreManager::storeManagerForProjectWithUUID(uuid, dataURL, 0);
    EXPECT_TRUE(projectStore->startup(&error)) << error.debugDescription().toStdString();
    const auto projectMain = projectStore->managedObjectContext();
    projectMain->performAndWait([&] {
        VKTProject *project = VKTProject::insertInManagedObjectContext(projectMain.get());
        project->setName(u"Pipeline"_s);
        project->setProjectProxyUUID(uuid);
    });
    // A failed save skips the shutdown, so the error printed is the one from the save.
    EXPECT_TRUE(projectStore->save(&error) && projectStore->shutdown(&error))
        << error.debugDescription().toStdString();

    controller = VKTProjectController::make(m_proxy, VKTProjectControllerOptionHeadless, &error);
    EXPECT_TRUE(controller) << error.debugDescription().toStdString();
    // A constructor cannot use the fatal ASSERT macros, so a failed open leaves the controller
    // null with no observers registered. Test classes check the pointer in SetUp.
    if (!controller)
        return;
    library->addProjectController(controller);

    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    m_tokens.append(center.addObserver(VKTManagedObjectWillSaveNotification, controller.get(),
                                       [this](const Platform::Notification &) { ++autosaves; }));
    // With no object given, saves of every context are heard, child contexts included. They may
    // come from background threads, hence the mutex around the list.
    m_tokens.append(center.addObserver(
        Platform::NSManagedObjectContextDidSaveNotification, nullptr,
        [this](const Platform::Notification &notification) {
            const auto *context
                = static_cast<const Platform::ManagedObjectContext *>(notification.object);
            QMutexLocker locker(&m_savedMutex);
            m_saved.append(context ? context->name() : QString());
        }));
}

PipelineFixture::~PipelineFixture()
{
    // The observers capture this fixture, so they go first; closing the controller below can then
    // no longer call into it.
    for (const auto token : std::as_const(m_tokens))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The controller is null after a failed open, and a test may have closed it already.
    if (controller && !controller->isClosed())
        controller->closeImmediately();
    VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
    if (VKTRestorableStoreManager *manager = library->storeManager();
        manager && manager->isStarted())
        manager->shutdown();
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    VKTMetricsEvent::setAnalyticsClient(nullptr);
}

std::shared_ptr<Platform::ManagedObjectContext> PipelineFixture::projectContext() const
{
    return controller->managedObjectContext();
}

std::shared_ptr<Platform::ManagedObjectContext> PipelineFixture::libraryContext() const
{
    return library->managedObjectContext();
}

qint64 PipelineFixture::tags() const
{
    const auto context = projectContext();
    // A result of -1 means that no count was stored, which an empty project's 0 cannot be mistaken
    // for.
    qint64 count = -1;
    context->performAndWait(
        [&] { count = Platform::ObjectStoreConvenience::countOf(*context, VKTTag::entityName()); });
    return count;
}

void PipelineFixture::addTag(const QString &name)
{
    const auto context = projectContext();
    VKTUndoManager *undo = controller->undoManager();
    undo->beginUndoGrouping();
    context->performAndWait([&] {
        VKTTag::insertInManagedObjectContext(context.get())->setName(name);
        // Pending changes are processed before the group ends, so that the insertion's undo
        // registration falls into this group and not a later one.
        context->processPendingChanges();
    });
    undo->endUndoGrouping();
}

QStringList PipelineFixture::savedContexts() const
{
    QMutexLocker locker(&m_savedMutex);
    return m_saved;
}

std::shared_ptr<ScriptedAction> scripted(const QString &name, ScriptedAction::Needs needs,
                                         ScriptedAction::Step perform)
{
    return std::make_shared<ScriptedAction>(name, needs, std::move(perform));
}

} // namespace PipelineTest
