/*
 * Duplicates a library project by letting a create step make a fresh record and building folder,
 * swapping that folder's content for a copy of the source's folder, and then editing the copied
 * store. Validation changes nothing and keeps no result, so performing looks the source up again
 * from its stored object ID. Data then flows both ways: the new record's name and UUID go into the
 * copied project, and after the save the project's values and counts go back into the record.
 * Finishing resolves the new record once more in the context it is given. The password prompt is
 * the one piece of state shared between instances, guarded by a mutex.
 */
#include "Library/VKTDuplicateProjectAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTGarbageCollectionAction_p.h"
#include "Library/VKTRestorableStoreManager_p.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSFileManager+VKTAdditions.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Reported in two cases: validation finds no persistent folder for the source, or performing finds
// no project object in the copied store.
constexpr qint64 duplicateProjectErrorCodeInvalidProject = 133;
constexpr qint64 duplicateProjectErrorCodeWorkingCopy = 267;

QString duplicateProjectLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

struct DuplicateProjectPrompt
{
    QMutex mutex;
    VKTDuplicateProjectAction::PasswordPrompt prompt;
};

// The function-local static is built on first use, which C++ makes thread-safe, so the prompt can
// be installed before any action exists.
DuplicateProjectPrompt &duplicateProjectPrompt()
{
    static DuplicateProjectPrompt prompt;
    return prompt;
}

// Returns null with a non-null error in every failing case. A null library, a null ID or an object
// of another type sets no lookup error, so code 133000 is filled in for those; otherwise the
// lookup's own error is passed on.
VKTProjectProxy *duplicateProjectProxyIn(Platform::ManagedObjectContext *library,
                                         const Platform::ObjectID &id, Platform::Error *error)
{
    Platform::Error lookup;
    auto *proxy = dynamic_cast<VKTProjectProxy *>(
        library && !id.isNull() ? library->existingObjectWithID(id, &lookup) : nullptr);
    if (!proxy && error)
        *error = lookup.isNull() ? Platform::Error(Platform::CocoaErrorDomain, 133000) : lookup;
    return proxy;
}

QUrl duplicateProjectDataURL(VKTActionContext &context)
{
    const QUrl dataURL = VKTModel::dataURL(context.libraryContext().get());
    TAVREL_ASSERT(!dataURL.isEmpty(), u"Missing data URL"_s);
    return dataURL;
}

// Used on paths that already return a failure, so an error while removing is logged and does not
// replace the original one. A folder that does not exist counts as done.
void duplicateProjectRemoveCopy(const QUrl &folder)
{
    if (!Platform::FileSystem::exists(folder.toLocalFile()))
        return;
    Platform::Error error;
    if (!VKTDebug::vkt_removeItemAtURL(folder, &error)) {
        TAVREL_LOG(lcLibrary, Warning).noquote() << u"Could not remove the copy %1: %2"_s.arg(
            folder.toLocalFile(), error.localizedDescription());
    }
}

// Removes from the copied folder \a folder the hidden temporaries of store copies and atomic
// writes (".<name>.copy-<uuid>", ".<name>.new-<uuid>", ".<name>.probe-<uuid>", with their
// journals, and ".<name>.XXXXXX").
void duplicateProjectRemoveTemporaries(const QString &folder)
{
    // A folder that cannot be listed yields an empty list here, so the duplicate goes on with the
    // temporaries still in place. Only names directly in the folder are tested.
    const std::optional<QStringList> names
        = Platform::FileSystem::contentsOfDirectory(folder, true);
    for (const QString &name : names.value_or(QStringList())) {
        if (!VKTLibraryLeftovers::isStoreTemporaryName(name))
            continue;
        Platform::Error error;
        if (!Platform::FileSystem::removeItem(folder + u'/' + name, &error)) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"Could not remove the temporary %1 from the copy: %2"_s.arg(
                       name, error.localizedDescription());
        }
    }
}

} // namespace

// Keeps the object ID and not the pointer, so that each stage can fetch the record from the
// library context it is handed. The null test in the initialiser is needed because the assertion
// in the body runs after it.
VKTDuplicateProjectAction::VKTDuplicateProjectAction(VKTProjectProxy *projectProxy,
                                                     const QString &name)
    : m_originalProjectProxy(projectProxy ? projectProxy->objectID() : Platform::ObjectID())
    , m_name(name)
{
    TAVREL_ASSERT(projectProxy, Platform::invalidParameterMessage("projectProxy"));
}

VKTDuplicateProjectAction::~VKTDuplicateProjectAction() = default;

QString VKTDuplicateProjectAction::className() const
{
    return u"VKTDuplicateProjectAction"_s;
}

// Replaces the prompt for all instances. Passing an empty function uninstalls it, after which
// duplicating a project with a password ends as cancelled.
void VKTDuplicateProjectAction::setPasswordPrompt(PasswordPrompt prompt)
{
    DuplicateProjectPrompt &shared = duplicateProjectPrompt();
    QMutexLocker locker(&shared.mutex);
    shared.prompt = std::move(prompt);
}

VKTActionResultPtr VKTDuplicateProjectAction::validateWithContext(VKTActionContext &context)
{
    // The create action built here serves only to check the name and is then dropped; performing
    // builds its own.
    const VKTActionResultPtr named
        = context.validateAction(std::make_shared<VKTCreateProjectAction>(m_name));
    if (named->hasNotCompleted())
        return named;
    Platform::Error error;
    VKTProjectProxy *source
        = duplicateProjectProxyIn(context.libraryContext().get(), m_originalProjectProxy, &error);
    if (!source)
        return VKTActionResult::failureWithError(error);
    const QUrl dataURL = duplicateProjectDataURL(context);
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUuid uuid = source->UUID();
    // Tested before the persistent folder, so a source that has a working copy but no persistent
    // folder reports 267 and not 133.
    if (Platform::FileSystem::exists(
            resources.projectWorkingCopyURLForUUID(uuid, dataURL).toLocalFile())) {
        // The number is inserted after localization, so a translation has to keep the %llu
        // placeholder. The English text ends in "(Error code: 267)".
        const QString text
            = duplicateProjectLocalized(
                  "Project has a temporary backup. Please open project and save the change or "
                  "discard them. (Error code: %llu)")
                  .replace(u"%llu"_s, QString::number(duplicateProjectErrorCodeWorkingCopy));
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, duplicateProjectErrorCodeWorkingCopy, text));
    }
    if (Platform::FileSystem::exists(
            resources.projectPersistentURLForUUID(uuid, dataURL).toLocalFile()))
        return VKTActionResult::success();
    return VKTActionResult::failureWithError(Platform::Error::make(
        VKTErrorDomain, duplicateProjectErrorCodeInvalidProject,
        duplicateProjectLocalized("Project could not be loaded and seems to be corrupted.")));
}

VKTActionResultPtr VKTDuplicateProjectAction::performWithContext(VKTActionContext &context)
{
    // Two units of progress: one once the create step is done, one once the copy is saved and the
    // record filled in.
    VKTActionProgressTask task(VKTProgressMonitor::hasCurrentProgressMonitor()
                                   ? VKTProgressMonitor::currentProgressMonitor()
                                   : nullptr,
                               2, duplicateProjectLocalized("Duplicate project…"));
    Platform::ManagedObjectContext *library = context.libraryContext().get();
    Platform::Error error;
    VKTProjectProxy *source = duplicateProjectProxyIn(library, m_originalProjectProxy, &error);
    if (!source)
        return VKTActionResult::failureWithError(error);

    QString password = u""_s;
    if (source->hasPassword()) {
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        PasswordPrompt prompt;
        {
            // The prompt is copied under the lock and called after it is released. Holding the
            // mutex while the window is open would block setPasswordPrompt for that long, and
            // would deadlock if the prompt itself called it.
            DuplicateProjectPrompt &shared = duplicateProjectPrompt();
            QMutexLocker locker(&shared.mutex);
            prompt = shared.prompt;
        }
        // Without the window nobody can give the old password: nothing is copied unasked.
        if (!prompt)
            return VKTActionResult::cancelled();
        // Both values are read before the interaction, so the lambda touches no managed object
        // while it runs.
        const QUuid projectUUID = source->projectUUID();
        const QByteArray hash = source->passwordHash();
        std::optional<QString> chosen;
        context.performUserInteraction([&] { chosen = prompt(projectUUID, hash); });
        // Only a missing value means cancel; an empty string would be taken as an answer.
        if (!chosen)
            return VKTActionResult::cancelled();
        password = *chosen;
    }

    const auto create = std::make_shared<VKTCreateProjectAction>(m_name);
    // Runs only after the password has been settled, so a cancelled prompt leaves no record or
    // folder behind.
    const VKTActionResultPtr created = context.performAction(create);
    if (created->isFailure() || created->isCancelled())
        return created;
    VKTProjectProxy *proxy = create->projectProxy();
    TAVREL_ASSERT(proxy, u"Missing project proxy"_s);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    const QUrl dataURL = duplicateProjectDataURL(context);
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    // The record's UUID() names the folder on disk. It is distinct from projectUUID(), which
    // identifies the project inside the store.
    const QUrl sourceFolder = resources.projectPersistentURLForUUID(source->UUID(), dataURL);
    // The copy takes the place of the new store in the create step's building folder, which
    // that step's finish renames into place once the record is saved.
    const QUrl folder = create->buildingURL();
    TAVREL_ASSERT(folder.isValid(), u"Missing building folder"_s);
    // The store the create step made has to go first, because the source's folder is to stand
    // under this same path.
    if (!VKTDebug::vkt_removeItemAtURL(folder, &error)) {
        TAVREL_LOG(lcLibrary, Info).noquote()
            << u"Failed to remove previous file: %1"_s.arg(error.debugDescription());
        return VKTActionResult::failureWithError(error);
    }
    // A durable copy: copied beside, synced, renamed into place.
    if (!VKTAdditions::atomicCopyItemAtURL(sourceFolder, folder, &error)) {
        TAVREL_LOG(lcLibrary, Info).noquote()
            << u"Failed to copy file: %1"_s.arg(error.debugDescription());
        return VKTActionResult::failureWithError(error);
    }

    // Temporaries a killed process left beside the source's store are no part of the copy.
    duplicateProjectRemoveTemporaries(folder.toLocalFile());

    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    TAVREL_ASSERT(!model.isNull(), u"No model found"_s);
    // Only the file name is taken from the store URL below: that URL points into the project's
    // final folder, while the copy still lies in the building folder.
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
    // A copy without its store file is an open failure, never a new empty store.
    if (!coordinator->addPersistentStore(
            Platform::SQLiteStoreType,
            folder.toLocalFile() + u'/'
                + resources.projectPersistentStoreURLForUUID(proxy->UUID(), dataURL).fileName(),
            VKTStoreFiles::defaultStoreOptions(false), &error)) {
        duplicateProjectRemoveCopy(folder);
        return VKTActionResult::failureWithError(error);
    }

    const auto copy = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    copy->setPersistentStoreCoordinator(coordinator);
    VKTActionResultPtr result;
    // Blocks until the block has run on the context's private queue, so capturing locals by
    // reference is sound and result is set on every path before it is read.
    copy->performAndWait([&] {
        copy->setName(u"Project Context of VKTDuplicateProjectAction"_s);
        VKTModel::setUseExtendedValidations(copy.get(), true);
        VKTModel::setUpdateModifyingUserAndDate(copy.get(), true);
        VKTModel::setLibraryManagedObjectContext(copy.get(), context.libraryContext());
        VKTModel::setDataURL(copy.get(), dataURL);
        Platform::Error copyError;
        auto *project = dynamic_cast<VKTProject *>(
            Store::findFirst(*copy, VKTProject::entityName(), {}, {}, &copyError));
        if (!project) {
            duplicateProjectRemoveCopy(folder);
            result = VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, duplicateProjectErrorCodeInvalidProject,
                                      duplicateProjectLocalized("Project is corrupted")));
        } else {
            project->setName(proxy->name());
            project->setProjectProxyUUID(proxy->UUID());
            // The record is updated only after this save succeeds, so it never shows counts or a
            // name from a store that was not written.
            if (!copy->save(&copyError)) {
                result = VKTActionResult::failureWithError(copyError);
            } else {
                const auto count = [&](const QString &entity) {
                    // A negative count becomes 0. Cast directly, -1 would turn into
                    // 18446744073709551615.
                    return quint64(qMax<qint64>(0, Store::countOf(*copy, entity)));
                };
                // Nothing here assigns the copied project a new UUID; the record takes whatever
                // the store holds.
                proxy->setProjectUUID(project->UUID());
                proxy->setName(project->name());
                proxy->setOwnerName(project->owner() ? project->owner()->name() : QString());
                proxy->setNumberOfDocumentsValue(count(VKTDocument::entityName()));
                proxy->setNumberOfQuotationsValue(count(VKTQuotation::entityName()));
                proxy->setNumberOfTagsValue(count(VKTTag::entityName()));
                proxy->setNumberOfMemosValue(count(VKTMemo::entityName()));
                // The password verifier belongs to the record and not to the copied folder, so it
                // has to be set anew on the new record.
                proxy->resetPassword(password);
                result = VKTActionResult::success();
            }
        }
        // Reached on success and failure alike, and still on the context's queue.
        VKTModel::stopObservationsIfNecessary(copy.get());
    });
    if (result->hasNotCompleted())
        return result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    // Set last, so a run that fails or is cancelled earlier does not hand its record to the finish
    // step.
    m_projectProxy = proxy;
    return result;
}

VKTActionResultPtr VKTDuplicateProjectAction::finishSuccessfully(bool successfully,
                                                                 VKTActionContext &context)
{
    // The reference is read and cleared first, so an unsuccessful finish leaves projectProxy()
    // null.
    VKTProjectProxy *proxy = m_projectProxy.get();
    m_projectProxy.clear();
    if (!successfully || !proxy)
        return VKTActionResult::unchanged();
    Platform::Error error;
    // Looks the record up by ID in the context passed to this call, so projectProxy() returns an
    // object belonging to that context.
    VKTProjectProxy *own
        = duplicateProjectProxyIn(context.libraryContext().get(), proxy->objectID(), &error);
    if (!own)
        return VKTActionResult::failureWithError(error);
    m_projectProxy = own;
    return VKTActionResult::unchanged();
}
