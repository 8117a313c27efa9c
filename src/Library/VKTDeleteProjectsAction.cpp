#include "Library/VKTDeleteProjectsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTProjectControlling.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 deleteProjectsErrorCodeProjectOpen = 267;

QString deleteProjectsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The UUIDs of the records of the open projects. Main thread.
QSet<QUuid> deleteProjectsOpenRecords(const VKTProjectLibraryController *library)
{
    QSet<QUuid> open;
    if (!library)
        return open;
    for (const auto &controller : library->projectControllers()) {
        if (VKTProjectProxy *proxy = controller ? controller->projectProxy() : nullptr)
            open.insert(proxy->UUID());
    }
    return open;
}

// The first free "<name> - Deleted[-n]" beside \a path.
QString deleteProjectsAsideName(const QString &path)
{
    const QString base = path + u" - Deleted"_s;
    QString candidate = base;
    for (int n = 1; Platform::FileSystem::exists(candidate) || QFileInfo(candidate).isSymLink();
         ++n)
        candidate = base + u'-' + QString::number(n);
    return candidate;
}

} // namespace

VKTDeleteProjectsAction::VKTDeleteProjectsAction(const QList<VKTProjectProxy *> &projectProxies)
{
    for (VKTProjectProxy *proxy : projectProxies) {
        if (proxy)
            m_projectProxies.append(proxy->objectID());
    }
}

VKTDeleteProjectsAction::~VKTDeleteProjectsAction() = default;

QString VKTDeleteProjectsAction::className() const
{
    return u"VKTDeleteProjectsAction"_s;
}

VKTActionResultPtr VKTDeleteProjectsAction::validateWithContext(VKTActionContext &context)
{
    if (m_projectProxies.isEmpty())
        return VKTActionResult::unchanged();
    // The open projects are the library controller's, read on the main thread.
    const std::shared_ptr<VKTProjectLibraryController> library = context.projectLibraryController()
        ? context.projectLibraryController()
        : VKTProjectLibraryController::sharedProjectLibraryController();
    QSet<QUuid> open;
    if (Platform::isMainThread())
        open = deleteProjectsOpenRecords(library.get());
    else
        context.performUserInteraction([&] { open = deleteProjectsOpenRecords(library.get()); });
    if (open.isEmpty())
        return VKTActionResult::success();
    Platform::ManagedObjectContext *libraryContext = context.libraryContext().get();
    for (const Platform::ObjectID &id : std::as_const(m_projectProxies)) {
        auto *proxy = dynamic_cast<VKTProjectProxy *>(libraryContext->existingObjectWithID(id));
        if (proxy && open.contains(proxy->UUID())) {
            return VKTActionResult::failureWithError(Platform::Error::make(
                VKTErrorDomain, deleteProjectsErrorCodeProjectOpen,
                deleteProjectsLocalized("Project must be closed before it can be deleted.")));
        }
    }
    return VKTActionResult::success();
}

VKTActionResultPtr VKTDeleteProjectsAction::performWithContext(VKTActionContext &context)
{
    if (m_projectProxies.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(VKTProgressMonitor::hasCurrentProgressMonitor()
                                   ? VKTProgressMonitor::currentProgressMonitor()
                                   : nullptr,
                               3 * quint64(m_projectProxies.size()),
                               deleteProjectsLocalized("Deleting project(s)…"));
    Platform::ManagedObjectContext *library = context.libraryContext().get();
    const QUrl dataURL = VKTModel::dataURL(library);
    TAVREL_ASSERT(!dataURL.isEmpty(), u"Missing data URL"_s);
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QString projects
        = QDir::cleanPath(resources.projectsURLWithDataURL(dataURL).toLocalFile());

    // Moves the item at \a url aside; false (everything of this run moved back) on failure.
    const auto setAside = [&](const QUrl &url, Platform::Error *error) {
        const QString path = QDir::cleanPath(url.toLocalFile());
        // Only items directly inside "Projects"; a link is moved as the link.
        if (QFileInfo(path).absolutePath() != projects)
            return true;
        if (!Platform::FileSystem::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        const QString aside = deleteProjectsAsideName(path);
        if (!Platform::FileSystem::moveItem(path, aside, error)) {
            TAVREL_LOG(lcLibrary, Info).noquote()
                << u"Failed to remove previous directory: %1"_s.arg(error->debugDescription());
            moveBack();
            return false;
        }
        m_setAside.append({ path, aside });
        return true;
    };

    // How many records name each UUID: folders that another record still names stay.
    QHash<QUuid, int> recordsOf;
    {
        Platform::Error fetchError;
        const QList<Platform::ManagedObject *> all = Platform::ObjectStoreConvenience::findAll(
            *library, VKTProjectProxy::entityName(), {}, {}, &fetchError);
        if (!fetchError.isNull())
            return VKTActionResult::failureWithError(fetchError);
        for (Platform::ManagedObject *object : all) {
            if (!object->isDeleted())
                ++recordsOf[static_cast<VKTProjectProxy *>(object)->UUID()];
        }
    }

    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::ObjectID &id : std::as_const(m_projectProxies)) {
        auto *proxy = dynamic_cast<VKTProjectProxy *>(library->existingObjectWithID(id));
        if (!proxy || proxy->isDeleted())
            continue;
        const QUuid uuid = proxy->UUID();
        const QUrl persistent = resources.projectPersistentURLForUUID(uuid, dataURL);
        const QUrl workingCopy = resources.projectWorkingCopyURLForUUID(uuid, dataURL);
        library->deleteObject(proxy);
        result = VKTActionResult::success();
        const bool shared = --recordsOf[uuid] > 0;
        if (shared) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"Folders of %1 are kept: another project record names them"_s.arg(
                       uuid.toString(QUuid::WithoutBraces).toUpper());
        }
        if (task.isCancelled()) {
            moveBack();
            return VKTActionResult::cancelled();
        }
        task.advance();
        Platform::Error error;
        if (!shared && !setAside(persistent, &error))
            return VKTActionResult::failureWithError(error);
        if (task.isCancelled()) {
            moveBack();
            return VKTActionResult::cancelled();
        }
        task.advance();
        if (!shared && !setAside(workingCopy, &error))
            return VKTActionResult::failureWithError(error);
        if (task.isCancelled()) {
            moveBack();
            return VKTActionResult::cancelled();
        }
        task.advance();
    }
    context.setUndoActionName(deleteProjectsLocalized("Delete Project(s)"));
    return result;
}

void VKTDeleteProjectsAction::moveBack()
{
    // Latest first, so each name is free again when its item comes back.
    while (!m_setAside.isEmpty()) {
        const SetAside item = m_setAside.takeLast();
        Platform::Error error;
        if (!Platform::FileSystem::moveItem(item.aside, item.original, &error)) {
            TAVREL_LOG(lcLibrary, Warning).noquote() << u"Could not move %1 back to %2: %3"_s.arg(
                item.aside, item.original, error.localizedDescription());
        }
    }
}

VKTActionResultPtr VKTDeleteProjectsAction::finishSuccessfully(bool successfully,
                                                               VKTActionContext &)
{
    if (!successfully) {
        moveBack();
        return VKTActionResult::success();
    }
    // The record deletions are saved: what was set aside goes now.
    const QList<SetAside> items = std::exchange(m_setAside, {});
    for (const SetAside &item : items) {
        Platform::Error error;
        if (!VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(item.aside), &error)) {
            TAVREL_LOG(lcLibrary, Info).noquote()
                << u"Failed to remove previous directory: %1"_s.arg(error.debugDescription());
        }
    }
    return VKTActionResult::success();
}
