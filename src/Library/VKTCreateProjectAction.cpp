/*
 * Creates a project in two places: a record in the library context and a new SQLite store with its
 * first contents. performWithContext() inserts the record, createProjectWithProxy() builds the
 * store in a hidden folder, and populate() fills and saves it. finishSuccessfully() then saves the
 * record and moves the folder to its final place, or deletes the folder when the run did not
 * succeed. The record, the two folder URLs and the user name are passed between these steps in
 * members, so finishing has to come after performing.
 */
#include "Library/VKTCreateProjectAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
// The step's header reads its user through a weak reference: the user class must be complete.
#include "ModelKit/Model/VKTUser.h"

#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTRestorableStoreManager_p.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTWordList.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// The English text is both the lookup key and the fallback.
QString createProjectLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Answers null when no monitor is current, which populate() tests before each use.
VKTProgressMonitor *createProjectMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

VKTEntityNameRule createProjectNameRule(VKTActionContext &context)
{
    return VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeProject),
                                                 context.projectContext().get(),
                                                 context.libraryContext().get());
}

} // namespace

VKTCreateProjectAction::VKTCreateProjectAction(const QString &projectName, bool defaultWordLists)
    : m_projectName(projectName)
    , m_defaultWordLists(defaultWordLists)
{ }

VKTCreateProjectAction::~VKTCreateProjectAction() = default;

QString VKTCreateProjectAction::className() const
{
    return u"VKTCreateProjectAction"_s;
}

VKTActionResultPtr VKTCreateProjectAction::validateWithContext(VKTActionContext &context)
{
    // A null name means that performWithContext() picks one, so there is nothing to check yet. An
    // empty but non-null name still goes through the rule.
    if (m_projectName.isNull())
        return VKTActionResult::success();
    // The rule works on a copy, and what it leaves there replaces the member only when validation
    // succeeds.
    QString name = m_projectName;
    Platform::Error error;
    if (!createProjectNameRule(context).validateName(name, false, &error))
        return VKTActionResult::failureWithError(error);
    m_projectName = name;
    // The rule does not require project names to be unique; a new project's name must be.
    const QList<Platform::ManagedObject *> records = Store::findAllByAttribute(
        *context.libraryContext(), VKTProjectProxy::entityName(), u"name"_s, name, {}, &error);
    // An empty result alone could also mean a failed fetch, so the error is looked at before the
    // records.
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *record : records) {
        // A record already marked as deleted does not block its name.
        if (!record->isDeleted()) {
            return VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, 514,
                                      createProjectLocalized("Project \"%@\" has a non unique name")
                                          .replace(u"%@"_s, name)));
        }
    }
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateProjectAction::performWithContext(VKTActionContext &context)
{
    // The six units are one for the basic records, four for the word lists and a last one for
    // advance() at the end.
    VKTActionProgressTask task(createProjectMonitor(), 6,
                               createProjectLocalized("Creating project…"));
    Platform::ManagedObjectContext *library = context.libraryContext().get();
    TAVREL_ASSERT(library, u"Missing library context"_s);
    QString name = m_projectName;
    if (name.isNull()) {
        const VKTEntityNameRule rule = createProjectNameRule(context);
        // This name is chosen against the existing ones, so it needs no check like the one in
        // validateWithContext(). A null answer is treated as a failed fetch.
        name = rule.uniqueNameWithBaseName(rule.baseName());
        if (name.isNull()) {
            return VKTActionResult::failureWithError(
                Platform::Error::make(Platform::CocoaErrorDomain, 134060,
                                      u"The project records could not be fetched."_s));
        }
    }
    Platform::Error insertError;
    VKTProjectProxy *proxy = VKTProjectProxy::insertInManagedObjectContext(library, &insertError);
    if (!proxy)
        return VKTActionResult::failureWithError(insertError);
    // Has to be set before the store is built, because populate() copies the record's name into
    // the project.
    proxy->setName(name);

    const VKTActionResultPtr created = createProjectWithProxy(proxy, context);
    if (created->hasNotCompleted())
        return created;

    // The owner's name is known only after populate() has found or created the user. Both dates
    // get the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    proxy->setOwnerName(m_userName);
    proxy->setLastOpened(now);
    proxy->setLastSaved(now);
    // Stored only once the store is complete; finishSuccessfully() moves the folder into place
    // only when it finds this record.
    m_projectProxy = proxy;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(createProjectLocalized("Create Project"));
    return VKTActionResult::success();
}

// Prepares the folder and an empty store, then lets populate() fill it and answers that result. On
// return the project still lies in the building folder.
VKTActionResultPtr VKTCreateProjectAction::createProjectWithProxy(VKTProjectProxy *proxy,
                                                                  VKTActionContext &context)
{
    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    TAVREL_ASSERT(!model.isNull(), u"No model found"_s);
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
    const QUrl dataURL = VKTModel::dataURL(context.libraryContext().get());
    TAVREL_ASSERT(!dataURL.isEmpty(), u"Missing data URL"_s);

    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUuid uuid = proxy->UUID();
    const QUrl folder = resources.projectPersistentURLForUUID(uuid, dataURL);
    const QUrl workingCopy = resources.projectWorkingCopyURLForUUID(uuid, dataURL);
    const QUrl storeURL = resources.projectPersistentStoreURLForUUID(uuid, dataURL);
    // The paths derive from the record's UUID, so a folder already there would belong to another
    // project or to a reused UUID.
    TAVREL_ASSERT(!Platform::FileSystem::exists(folder.toLocalFile()),
                  u"Project direcory exists already"_s);
    TAVREL_ASSERT(!Platform::FileSystem::exists(workingCopy.toLocalFile()),
                  u"Project working copy direcory exists already"_s);

    // The store is built beside the project's folder: a kill before the record is saved leaves
    // no folder that the library check would take for a project.
    const QString building = buildingPathForFolder(folder.toLocalFile());
    Platform::Error error;
    // A folder left by an earlier attempt with the same UUID is removed first, so that the store
    // starts empty.
    if (Platform::FileSystem::exists(building)
        && !VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(building), &error))
        return VKTActionResult::failureWithError(error);
    if (!Platform::FileSystem::ensureDirectory(building, &error))
        return VKTActionResult::failureWithError(error);
    // Both URLs are set as soon as the folder exists and before the store is added, so
    // finishSuccessfully() can remove the folder if a later step fails.
    m_projectURL = folder;
    m_buildingURL = QUrl::fromLocalFile(building);
    // The store file has its final name from the start, so moving the folder is enough to put it
    // in place.
    if (!coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                         building + u'/' + storeURL.fileName(),
                                         VKTStoreFiles::defaultStoreOptions(true), &error))
        return VKTActionResult::failureWithError(error);

    const auto project = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    project->setPersistentStoreCoordinator(coordinator);
    VKTActionResultPtr result;
    // A private context runs the block on this thread, so the monitor stays current.
    project->performAndWait([&] {
        result = populate(proxy, context, project);
        // Runs whatever populate() answered, and still inside the context's block.
        VKTModel::stopObservationsIfNecessary(project.get());
    });
    return result;
}

// Inserts the first objects, saves them and closes the nested action context. Must run inside the
// project context's block, as createProjectWithProxy() arranges.
VKTActionResultPtr
VKTCreateProjectAction::populate(VKTProjectProxy *proxy, VKTActionContext &context,
                                 const std::shared_ptr<Platform::ManagedObjectContext> &project)
{
    VKTProgressMonitor *monitor = createProjectMonitor();
    const auto cancelled = [monitor] { return monitor && monitor->isCancelled(); };
    project->setName(u"Project Context of VKTCreateProjectAction"_s);
    VKTModel::setLibraryManagedObjectContext(project.get(), context.libraryContext());
    VKTModel::setDataURL(project.get(), VKTModel::dataURL(context.libraryContext().get()));
    // The nested context lets the user step and the word lists work on the new project, while the
    // caller's context keeps its own project.
    VKTActionContext nested(context);
    nested.setProjectContext(project);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    Platform::Error insertError;
    VKTProject *entity = VKTProject::insertInManagedObjectContext(project.get(), &insertError);
    if (!entity) {
        nested.finishSuccessfully(false);
        return VKTActionResult::failureWithError(insertError);
    }
    entity->setName(proxy->name());
    entity->setCreationDate(now);
    entity->setModificationDate(now);
    // Record and project point at each other by UUID: the project stores the record's, and the
    // record stores the project's.
    entity->setProjectProxyUUID(proxy->UUID());
    proxy->setProjectUUID(entity->UUID());
    proxy->resetPassword(QString(u""_s));

    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(entity);
    const VKTActionResultPtr userResult = nested.performAction(userStep);
    if (userResult->hasNotCompleted()) {
        nested.finishSuccessfully(false);
        return userResult;
    }
    VKTUser *user = userStep->user();
    // Kept for performWithContext(), which writes it to the record as owner name; without a user
    // it is a null string.
    m_userName = user ? user->name() : QString();
    entity->setOwner(user);
    entity->setCreatingUser(user);
    entity->setModifyingUser(user);

    VKTUser *superUser = VKTUser::superUserForManagedObjectContext(project.get(), &insertError);
    if (superUser) {
        superUser->setProject(entity);
        VKTColor::createDefaultColorsForManagedObjectContext(project.get(), &insertError);
    }
    // The steps from the super user to the relations share one error variable. Each later step is
    // skipped once an error is set, and the check below covers them together.
    if (insertError.isNull())
        VKTRelation::createDefaultRelationsForManagedObjectContext(project.get(), &insertError);
    if (!insertError.isNull()) {
        nested.finishSuccessfully(false);
        return VKTActionResult::failureWithError(insertError);
    }

    if (cancelled())
        return VKTActionResult::cancelled();
    if (monitor)
        monitor->updateTask(1);

    if (m_defaultWordLists) {
        // Each language takes one unit, also when its list is not in the bundle.
        for (const QString &language : { u"English"_s, u"French"_s, u"German"_s, u"Spanish"_s }) {
            const VKTActionResultPtr imported = importWordList(language, nested);
            if (imported->hasNotCompleted()) {
                nested.finishSuccessfully(false);
                return imported;
            }
            if (cancelled())
                return VKTActionResult::cancelled();
            if (monitor)
                monitor->updateTask(1);
        }
    } else {
        if (cancelled())
            return VKTActionResult::cancelled();
        // Takes the four units of the skipped word lists at once, so the total is still 1 + 4 + 1
        // = 6.
        if (monitor)
            monitor->updateTask(4);
    }

    Platform::Error error;
    // The one save for everything inserted above, word lists included. The nested context is
    // finished as successful only after it, and that finish can still fail the creation.
    if (!project->save(&error)) {
        nested.finishSuccessfully(false);
        return VKTActionResult::failureWithError(error);
    }
    const VKTActionResultPtr finished = nested.finishSuccessfully(true);
    if (finished->hasNotCompleted())
        return finished;
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateProjectAction::importWordList(const QString &language,
                                                          VKTActionContext &context)
{
    const QUrl url
        = Platform::Bundle::mainBundle().URLForResource(language, u"plist"_s, u"WordLists"_s);
    // A list that is not in the bundle, for example "English.plist" in "WordLists", is reported as
    // Unchanged and not as a failure.
    if (url.isEmpty())
        return VKTActionResult::unchanged();
    Platform::Error error;
    // Only loads the words into the project context; populate() saves them.
    if (!VKTWordList::loadPropertyListFromURL(url, context.projectContext().get(), &error))
        return VKTActionResult::failureWithError(error);
    return VKTActionResult::success();
}

// Gives a hidden sibling of the folder: "/data/Projects/ABC/" becomes
// "/data/Projects/.ABC.creating". cleanPath() drops the trailing slash, without which fileName()
// would be empty.
QString VKTCreateProjectAction::buildingPathForFolder(const QString &folder)
{
    const QFileInfo info(QDir::cleanPath(folder));
    return info.absolutePath() + u"/."_s + info.fileName() + u".creating"_s;
}

// The reverse of buildingPathForFolder() for folders named by a UUID. The length must be 1 for the
// dot, 36 for the UUID without braces and 9 for ".creating", 46 in all. Another shape, or 36
// characters that are no UUID, gives a null UUID.
QUuid VKTCreateProjectAction::projectUUIDOfBuildingFolderName(const QString &name)
{
    if (!name.startsWith(u'.') || !name.endsWith(u".creating"_s) || name.size() != 1 + 36 + 9)
        return {};
    return QUuid::fromString(QStringView(name).mid(1, 36));
}

// Marks a building folder as in use with an exclusive lock and answers the descriptor, or -1 when
// the folder cannot be opened or locked. The caller owns the descriptor: the lock lasts until it
// is closed, and the system drops it when the process ends, even after a crash.
int VKTCreateProjectAction::holdBuildingFolder(const QString &path)
{
    // O_DIRECTORY refuses a plain file and O_NOFOLLOW a symbolic link at the path's end. O_CLOEXEC
    // keeps the descriptor out of programs started later, which would otherwise hold the lock on.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // LOCK_NB makes a folder locked elsewhere fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Tests the lock by trying to take it. A flock() lock belongs to the opened descriptor, so a hold
// by this same process is noticed too.
bool VKTCreateProjectAction::isBuildingFolderHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder that cannot be opened, for instance because it is gone, counts as not held.
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK means that someone else has the lock; other errors answer false. errno is
    // read before close() can change it, and close() gives back a lock this test obtained.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Completes or undoes what performWithContext() left behind. A success needs both the flag and a
// stored record; a failed run has its building folder removed.
VKTActionResultPtr VKTCreateProjectAction::finishSuccessfully(bool successfully,
                                                              VKTActionContext &context)
{
    VKTProjectProxy *proxy = m_projectProxy.get();
    // Cleared first and set again only when the record is found in the library context, so a
    // failed lookup leaves no record behind in the member.
    m_projectProxy.clear();
    const QString building = m_buildingURL.isValid() ? m_buildingURL.toLocalFile() : QString();
    if (successfully && proxy) {
        Platform::Error error;
        Platform::ManagedObjectContext *library = context.libraryContext().get();
        // Looks the record up by its ID in the library context passed in, so the save below acts
        // on that context's own object.
        auto *own = dynamic_cast<VKTProjectProxy *>(
            library->existingObjectWithID(proxy->objectID(), &error));
        if (!own) {
            if (error.isNull())
                error = Platform::Error(Platform::CocoaErrorDomain, 133000);
            return VKTActionResult::failureWithError(error);
        }
        m_projectProxy = own;
        // Without a building folder there is nothing to save or move here, as on a second call
        // after a completed one.
        if (building.isEmpty())
            return VKTActionResult::success();
        // The record first, then the folder: a project's folder never comes before its record.
        bool saved = true;
        library->performAndWait([&] {
            // Pending changes are processed first so that hasChanges() takes them into account.
            // With no changes, saved stays true and the move goes ahead.
            library->processPendingChanges();
            if (library->hasChanges())
                saved = library->save(&error);
        });
        if (!saved) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"Could not save the record of the new project %1: %2"_s.arg(
                       own->name(), error.localizedDescription());
            // The building folder and its URL are kept here, so a following call with false can
            // still remove the folder.
            return VKTActionResult::failureWithError(error);
        }
        // Both paths have the same parent folder, so only the last name changes, from
        // ".ABC.creating" to "ABC".
        if (!Platform::FileSystem::moveItem(building, m_projectURL.toLocalFile(), &error)) {
            // The record names the building folder's project: the next clean-up finishes it.
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"Could not move the new project into place %1: %2"_s.arg(
                       m_projectURL.toLocalFile(), error.localizedDescription());
            return VKTActionResult::failureWithError(error);
        }
        // Forgotten after the move, so a later call neither moves nor deletes anything.
        m_buildingURL.clear();
        return VKTActionResult::success();
    }
    if (!successfully && !building.isEmpty() && Platform::FileSystem::exists(building)) {
        Platform::Error error;
        // A folder that cannot be removed is only logged, and the method still answers success;
        // the next attempt with the same UUID removes it before building.
        if (!VKTDebug::vkt_removeItemAtURL(m_buildingURL, &error)) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"Could not remove the new project folder %1: %2"_s.arg(
                       building, error.localizedDescription());
        }
    }
    m_buildingURL.clear();
    return VKTActionResult::success();
}
