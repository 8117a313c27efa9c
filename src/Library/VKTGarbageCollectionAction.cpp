#include "Library/VKTGarbageCollectionAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTDeleteProjectsAction.h"
#include "Library/VKTGarbageCollectionAction_p.h"
#include "Library/VKTRestorableStoreManager_p.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/DirectoryEnumerator.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

QString garbageCollectionLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// A content hash stem as it may become a file name: 32 upper-case hexadecimal digits with an
// optional "-" and decimal number.
bool garbageCollectionIsHashStem(const QString &stem)
{
    static const QRegularExpression pattern(u"^[0-9A-F]{32}(-[0-9]+)?$"_s);
    return pattern.match(stem).hasMatch();
}

// The file name of a stored content in "Contents"; empty when its hash is no stem.
QString garbageCollectionFileName(const VKTContent *content)
{
    const QString stem = QString::fromLatin1(content->currentHash());
    if (!garbageCollectionIsHashStem(stem))
        return {};
    const QString extension = content->extension();
    return extension.isEmpty() ? stem : stem + u'.' + extension;
}

// The names the library gives its own files: a content file is "<stem>[.<extension>]", a cache
// file "<stem>-<suffix>[.<extension>]" (the stem perhaps "<HASH>-<n>" itself). The sweeps remove
// nothing else, whoever put it there.
bool garbageCollectionIsContentFileName(const QString &name)
{
    static const QRegularExpression pattern(u"^[0-9A-F]{32}(-[0-9]+)?(\\.[^/]+)?$"_s);
    return pattern.match(name).hasMatch();
}

bool garbageCollectionIsCacheFileName(const QString &name)
{
    static const QRegularExpression pattern(u"^[0-9A-F]{32}-[^/]+$"_s);
    return pattern.match(name).hasMatch();
}

// Whether the library's folder \a folder may be listed and swept: a folder of its own below
// \a root, never a link or a folder reached through one. Logs one Warning when not.
bool garbageCollectionMaySweep(const QString &folder, const QString &root)
{
    if (VKTDebug::vkt_isOwnFolder(folder, root))
        return true;
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << u"Skipping %1: it is a link or lies outside the library"_s.arg(folder);
    return false;
}

// The files (and links) directly in \a folder; nothing when it cannot be listed. A folder that is
// a link is never listed through.
std::optional<QList<FS::DirectoryEntry>> garbageCollectionFilesIn(const QString &folder)
{
    Platform::Error error;
    auto entries = FS::DirectoryEnumerator::entries(
        folder, FS::EnumerationOption::SkipSubdirectories | FS::EnumerationOption::RefuseLinkedRoot,
        {}, &error);
    if (!entries) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Unable to get content of directory %1: %2"_s.arg(QFileInfo(folder).fileName(),
                                                                  error.localizedDescription());
    }
    return entries;
}

// What the contents of \a library claim: file names in "Contents" and hash stems (longest
// first); \a complete is false when a stored content has no usable hash.
struct GarbageCollectionClaims
{
    QSet<QString> fileNames;
    QStringList stems;
    bool complete = true;
};

GarbageCollectionClaims garbageCollectionClaimsOf(const QList<Platform::ManagedObject *> &contents,
                                                  bool complete)
{
    GarbageCollectionClaims claims;
    claims.complete = complete;
    for (Platform::ManagedObject *object : contents) {
        auto *content = static_cast<VKTContent *>(object);
        if (content->isDeleted())
            continue;
        const QString stem = QString::fromLatin1(content->currentHash());
        if (garbageCollectionIsHashStem(stem))
            claims.stems.append(stem);
        if (content->isLinked())
            continue;
        const QString name = garbageCollectionFileName(content);
        if (name.isEmpty())
            claims.complete = false;
        else
            claims.fileNames.insert(name);
    }
    std::sort(claims.stems.begin(), claims.stems.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return claims;
}

GarbageCollectionClaims garbageCollectionClaimsOf(Platform::ManagedObjectContext &library)
{
    Platform::Error error;
    const QList<Platform::ManagedObject *> contents
        = Store::findAll(library, VKTContent::entityName(), {}, {}, &error);
    // Contents that cannot be fetched claim everything: nothing is taken for stray.
    return garbageCollectionClaimsOf(contents, error.isNull());
}

// True when a cache file named \a name belongs to a content of \a claims, or has no "-".
bool garbageCollectionCacheIsClaimed(const QString &name, const GarbageCollectionClaims &claims)
{
    if (!name.contains(u'-'))
        return true;
    static const QRegularExpression collisionNumber(u"^[0-9]+-"_s);
    for (const QString &stem : claims.stems) {
        if (!name.startsWith(stem + u'-'))
            continue;
        // "<HASH>-<n>-…" is the cache of the colliding content "<HASH>-<n>", not of "<HASH>".
        if (!stem.contains(u'-')
            && collisionNumber.match(QStringView(name).mid(stem.size() + 1)).hasMatch())
            continue;
        return true;
    }
    return false;
}

// The folder below which every folder the sweeps touch must lie without a link on the way: the
// application files folder when the data folder is inside it, otherwise the data folder.
QString garbageCollectionRootOf(const QString &applicationFiles, const QUrl &dataURL)
{
    const QString files = QDir::cleanPath(applicationFiles);
    const QString data = QDir::cleanPath(dataURL.toLocalFile());
    return data.startsWith(files + u'/') ? files : data;
}

} // namespace

VKTGarbageCollectionAction::VKTGarbageCollectionAction() = default;
VKTGarbageCollectionAction::~VKTGarbageCollectionAction() = default;

QString VKTGarbageCollectionAction::className() const
{
    return u"VKTGarbageCollectionAction"_s;
}

VKTActionResultPtr VKTGarbageCollectionAction::performWithContext(VKTActionContext &context)
{
    m_filesToRemove.clear();
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionProgressTask task(monitor, 4, garbageCollectionLocalized("Updating library…"));
    Platform::ManagedObjectContext *library = context.libraryContext().get();
    TAVREL_ASSERT(library, u"Missing library context"_s);
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    VKTActionResultPtr result = VKTActionResult::unchanged();

    // Phase 1: items earlier removals could only rename. Links are removed as links.
    const QString files = resources.applicationFilesURL().toLocalFile();
    Platform::Error listError;
    const auto entries = FS::DirectoryEnumerator::entries(
        files,
        FS::EnumerationOption::IncludeDirectories | FS::EnumerationOption::DirectoriesAfterContents,
        [](const QString &, const Platform::Error &) { return true; }, &listError);
    if (!entries) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Could not get containing files of URL %1: %2"_s.arg(
                   files, listError.localizedDescription());
    } else {
        for (const FS::DirectoryEntry &entry : *entries) {
            const QString name = entry.relativePath.section(u'/', -1);
            if (!name.startsWith(u"DELETABLE"_s))
                continue;
            if (!FS::exists(entry.path) && !entry.isSymbolicLink)
                continue; // inside a folder removed before
            TAVREL_LOG(lcLibrary, Warning).noquote() << u"Try to to remove file %1"_s.arg(name);
            Platform::Error error;
            if (!VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(entry.path), &error)) {
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << u"Unable to remove file %1: %2"_s.arg(name, error.localizedDescription());
            }
        }
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    // Phase 2: transient records and records without either folder.
    const QUrl dataURL = VKTModel::dataURL(library);
    TAVREL_ASSERT(!dataURL.isEmpty(), u"Missing data URL"_s);
    // The records; nothing when they cannot be fetched (the run then stops: a check of no
    // stores would leave every handle unused).
    Platform::Error fetchError;
    const auto proxies = [&]() -> std::optional<QList<VKTProjectProxy *>> {
        const QList<Platform::ManagedObject *> objects
            = Store::findAll(*library, VKTProjectProxy::entityName(), {}, {}, &fetchError);
        if (!fetchError.isNull())
            return std::nullopt;
        QList<VKTProjectProxy *> found;
        for (Platform::ManagedObject *object : objects)
            if (!object->isDeleted())
                found.append(static_cast<VKTProjectProxy *>(object));
        return found;
    };
    const auto deleteProjects
        = [&](const QList<VKTProjectProxy *> &doomed, const char *message) -> VKTActionResultPtr {
        if (doomed.isEmpty())
            return nullptr;
        QStringList names;
        for (VKTProjectProxy *proxy : doomed)
            names.append(proxy->name());
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QString::fromUtf8(message).arg(u"(" + names.join(u", "_s) + u")");
        const VKTActionResultPtr deleted
            = context.performAction(std::make_shared<VKTDeleteProjectsAction>(doomed));
        if (deleted->hasNotCompleted())
            return deleted;
        result = result->resultByCombiningWithResult(*deleted, false);
        return nullptr;
    };
    const auto all = proxies();
    if (!all)
        return VKTActionResult::failureWithError(fetchError);
    {
        // What interrupted work left, before records without folders are taken for dead.
        QSet<QUuid> recorded;
        VKTLibraryLeftovers::Folders folders;
        folders.applicationFiles = QDir::cleanPath(files);
        folders.data = QDir::cleanPath(dataURL.toLocalFile());
        folders.projects = QDir::cleanPath(resources.projectsURLWithDataURL(dataURL).toLocalFile());
        folders.root = garbageCollectionRootOf(files, dataURL);
        folders.projectStoreFileName
            = resources.projectPersistentStoreURLForUUID(QUuid::createUuid(), dataURL).fileName();
        folders.storeFolders = {
            QDir::cleanPath(resources.libraryPersistentURLWithDataURL(dataURL).toLocalFile()),
            QDir::cleanPath(resources.libraryWorkingCopyURLWithDataURL(dataURL).toLocalFile())
        };
        for (VKTProjectProxy *proxy : *all) {
            recorded.insert(proxy->UUID());
            folders.storeFolders.append(QDir::cleanPath(
                resources.projectPersistentURLForUUID(proxy->UUID(), dataURL).toLocalFile()));
            folders.storeFolders.append(QDir::cleanPath(
                resources.projectWorkingCopyURLForUUID(proxy->UUID(), dataURL).toLocalFile()));
        }
        VKTLibraryLeftovers::clearLeftovers(folders, recorded);
    }
    QList<VKTProjectProxy *> transient;
    for (VKTProjectProxy *proxy : *all)
        if (proxy->transientValue())
            transient.append(proxy);
    if (const VKTActionResultPtr stop
        = deleteProjects(transient, "Will delete transient projects: %1"))
        return stop;
    const auto afterTransient = proxies();
    if (!afterTransient)
        return VKTActionResult::failureWithError(fetchError);
    QList<VKTProjectProxy *> empty;
    for (VKTProjectProxy *proxy : *afterTransient) {
        const QString persistent
            = resources.projectPersistentURLForUUID(proxy->UUID(), dataURL).toLocalFile();
        // A project still being built (its creation not finished yet) is no dead record.
        if (!FS::exists(persistent)
            && !FS::exists(
                resources.projectWorkingCopyURLForUUID(proxy->UUID(), dataURL).toLocalFile())
            && !FS::exists(VKTCreateProjectAction::buildingPathForFolder(persistent)))
            empty.append(proxy);
    }
    // Folders that cannot be looked at are not gone: a "Projects" folder that cannot be listed
    // (a link to a volume not mounted) would make every record look empty.
    if (!empty.isEmpty()) {
        const QString projectsPath
            = QDir::cleanPath(resources.projectsURLWithDataURL(dataURL).toLocalFile());
        Platform::Error projectsError;
        if (!FS::DirectoryEnumerator::entries(
                projectsPath, FS::EnumerationOption::SkipSubdirectories, {}, &projectsError)) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"Unable to get content of directory %1: %2"_s.arg(
                       QFileInfo(projectsPath).fileName(), projectsError.localizedDescription());
            if (projectsError.isNull())
                projectsError = Platform::Error::make(
                    VKTErrorDomain, 133,
                    garbageCollectionLocalized("Projects directory doesn't exist."));
            return VKTActionResult::failureWithError(projectsError);
        }
    }
    if (const VKTActionResultPtr stop = deleteProjects(empty, "Will delete empty projects: %1"))
        return stop;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    // Phase 3: the handles every store copy uses. Copies are opened read-only.
    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    TAVREL_ASSERT(!model.isNull(), u"No model found"_s);
    ContentReferences references;
    const auto remainingRecords = proxies();
    if (!remainingRecords)
        return VKTActionResult::failureWithError(fetchError);
    const QList<VKTProjectProxy *> remaining = *remainingRecords;
    // The library's handles by UUID: a copy whose every reference names one of them is read
    // with one query per table on a plain read-only connection instead of being opened.
    QMultiHash<QUuid, Platform::ObjectID> handlesByUUID;
    Platform::Error handlesError;
    const QList<Platform::ManagedObject *> allHandles
        = Store::findAll(*library, VKTContentHandle::entityName(), {}, {}, &handlesError);
    if (!handlesError.isNull())
        return VKTActionResult::failureWithError(handlesError);
    {
        for (Platform::ManagedObject *object : allHandles) {
            if (!object->isDeleted())
                handlesByUUID.insert(static_cast<VKTContentHandle *>(object)->UUID(),
                                     object->objectID());
        }
    }
    const auto readReferences = [&](const QString &storePath) {
        bool complete = false;
        const std::optional<QSet<QUuid>> uuids
            = VKTLibraryLeftovers::referencedHandleUUIDs(storePath, &complete);
        if (!uuids || !complete)
            return false;
        for (const QUuid &uuid : *uuids)
            if (!handlesByUUID.contains(uuid))
                return false;
        for (const QUuid &uuid : *uuids)
            for (auto it = handlesByUUID.constFind(uuid);
                 it != handlesByUUID.constEnd() && it.key() == uuid; ++it)
                references.handlesInUse.insert(it.value());
        return true;
    };
    {
        VKTActionProgressTask synchronizing(
            monitor, quint64(remaining.size()),
            garbageCollectionLocalized("Synchronizing project library…"));
        for (VKTProjectProxy *proxy : remaining) {
            for (const QUrl &folder :
                 { resources.projectPersistentURLForUUID(proxy->UUID(), dataURL),
                   resources.projectWorkingCopyURLForUUID(proxy->UUID(), dataURL) }) {
                TAVREL_LOG(lcLibrary, Debug).noquote()
                    << u"projectURL: %1"_s.arg(folder.toLocalFile());
                if (!FS::exists(folder.toLocalFile())) {
                    TAVREL_LOG(lcLibrary, Debug) << "File does not exist at projectURL.";
                    continue;
                }
                const QString storePath = folder.toLocalFile() + u'/'
                    + resources.projectPersistentStoreURLForUUID(proxy->UUID(), dataURL).fileName();
                if (readReferences(storePath))
                    continue;
                // A missing reference (or a store the plain read cannot take): the full check,
                // which may repair and save, on a store opened as the application opens it.
                auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
                Platform::Error error;
                if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, storePath,
                                                     VKTStoreFiles::defaultStoreOptions(false),
                                                     &error))
                    return VKTActionResult::failureWithError(error);
                const auto store = VKTManagedObjectContext::make(
                    Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
                store->setPersistentStoreCoordinator(coordinator);
                VKTActionResultPtr checked;
                store->performAndWait([&] {
                    VKTModel::setLibraryManagedObjectContext(store.get(), context.libraryContext());
                    VKTModel::setDataURL(store.get(), dataURL);
                    checked = checkContentReferences(*store, proxy, context, references);
                    VKTModel::stopObservationsIfNecessary(store.get());
                });
                if (checked->hasNotCompleted())
                    return checked;
            }
            if (synchronizing.isCancelled())
                return VKTActionResult::cancelled();
            synchronizing.advance();
        }
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    // Phase 4: what no store uses. Records are deleted here; files after the save (finish).
    VKTActionProgressTask cleaning(monitor, 4, garbageCollectionLocalized("Updating library…"));
    {
        const QList<Platform::ManagedObject *> &handles = allHandles;
        VKTActionProgressTask step(monitor, quint64(handles.size()));
        for (Platform::ManagedObject *handle : handles) {
            if (!handle->isDeleted() && !references.handlesInUse.contains(handle->objectID())) {
                library->deleteObject(handle);
                result = VKTActionResult::success();
            }
            step.advance();
        }
    }
    library->processPendingChanges();
    cleaning.advance();

    QList<Platform::ManagedObject *> allContents;
    bool contentsFetched = false;
    // The direct entries of a folder of the library: taken from the first phase's listing when
    // it lies in the application files folder (that listing follows no link either), listed
    // otherwise.
    const auto listedIn = [&](const QString &folder) -> std::optional<QList<FS::DirectoryEntry>> {
        const QString base = QDir::cleanPath(files);
        if (!entries || !folder.startsWith(base + u'/'))
            return garbageCollectionFilesIn(folder);
        const QString prefix = folder.mid(base.size() + 1) + u'/';
        QList<FS::DirectoryEntry> direct;
        for (const FS::DirectoryEntry &entry : *entries) {
            if (!entry.relativePath.startsWith(prefix)
                || entry.relativePath.indexOf(u'/', prefix.size()) >= 0)
                continue;
            FS::DirectoryEntry item = entry;
            item.relativePath = entry.relativePath.mid(prefix.size());
            item.path = folder + u'/' + item.relativePath;
            item.depth = 1;
            direct.append(item);
        }
        return direct;
    };
    m_contentsPath
        = QDir::cleanPath(resources.libraryContentsURLWithDataURL(dataURL).toLocalFile());
    m_cachesPath = QDir::cleanPath(resources.libraryCachesURLWithDataURL(dataURL).toLocalFile());
    m_rootPath = garbageCollectionRootOf(files, dataURL);
    const bool sweepContents = garbageCollectionMaySweep(m_contentsPath, m_rootPath);
    const bool sweepCaches = garbageCollectionMaySweep(m_cachesPath, m_rootPath);
    {
        // A content that a remaining handle names as its main content is in use: only the others
        // have their relationships faulted in.
        QSet<Platform::ManagedObject *> named;
        for (Platform::ManagedObject *object : allHandles) {
            if (object->isDeleted())
                continue;
            if (VKTContent *content = static_cast<VKTContentHandle *>(object)->mainContent())
                named.insert(content);
        }
        QList<VKTContent *> unused;
        Platform::Error contentsError;
        allContents = Store::findAll(*library, VKTContent::entityName(), {}, {}, &contentsError);
        contentsFetched = contentsError.isNull();
        for (Platform::ManagedObject *object : allContents) {
            auto *content = static_cast<VKTContent *>(object);
            if (!content->isDeleted() && !named.contains(content)
                && content->mainContentHandles().isEmpty()
                && content->subContentHandles().isEmpty())
                unused.append(content);
        }
        VKTActionProgressTask step(monitor, quint64(unused.size()));
        for (VKTContent *content : unused) {
            const QString name
                = content->isLinked() ? QString() : garbageCollectionFileName(content);
            const QString path = m_contentsPath + u'/' + name;
            if (sweepContents && !name.isEmpty() && FS::exists(path)) {
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << u"Will collect garbage content: %1"_s.arg(path);
                m_filesToRemove.append(path);
            }
            library->deleteObject(content);
            result = VKTActionResult::success();
            step.advance();
        }
    }
    library->processPendingChanges();
    cleaning.advance();

    const GarbageCollectionClaims claims = garbageCollectionClaimsOf(allContents, contentsFetched);
    // Store folders without a record may use contents that no check saw.
    bool unrecordedStores = false;
    QSet<QUuid> recorded;
    for (VKTProjectProxy *proxy : remaining)
        recorded.insert(proxy->UUID());
    if (const auto folders
        = garbageCollectionFilesIn(resources.projectsURLWithDataURL(dataURL).toLocalFile())) {
        for (const FS::DirectoryEntry &entry : *folders) {
            QString name = entry.relativePath;
            if (name.endsWith(u" Working Copy"_s))
                name.chop(13);
            const QUuid uuid(name);
            if (name.size() == 36 && !uuid.isNull() && !recorded.contains(uuid))
                unrecordedStores = true;
        }
    } else {
        unrecordedStores = true; // what cannot be listed cannot be ruled out
    }
    if (unrecordedStores || !claims.complete) {
        TAVREL_LOG(lcLibrary, Warning)
            << "Stray content files are kept: not every store or content could be accounted for";
    } else if (sweepContents && FS::exists(m_contentsPath)) {
        if (const auto listed = listedIn(m_contentsPath)) {
            VKTActionProgressTask step(monitor, quint64(listed->size()));
            for (const FS::DirectoryEntry &entry : *listed) {
                if (entry.isDirectory() && !entry.isSymbolicLink)
                    continue;
                const QString name = entry.relativePath;
                if (!claims.fileNames.contains(name) && garbageCollectionIsContentFileName(name)
                    && !m_filesToRemove.contains(entry.path)) {
                    TAVREL_LOG(lcLibrary, Warning).noquote()
                        << u"Will collect garbage content: %1"_s.arg(entry.path);
                    m_filesToRemove.append(entry.path);
                }
                step.advance();
            }
        }
    }
    cleaning.advance();

    if (sweepCaches && FS::exists(m_cachesPath)) {
        if (const auto listed = listedIn(m_cachesPath)) {
            VKTActionProgressTask step(monitor, quint64(listed->size()));
            for (const FS::DirectoryEntry &entry : *listed) {
                if (entry.isDirectory() && !entry.isSymbolicLink)
                    continue;
                const QString name = entry.relativePath;
                if (garbageCollectionIsCacheFileName(name)
                    && !garbageCollectionCacheIsClaimed(name, claims)) {
                    TAVREL_LOG(lcLibrary, Warning).noquote()
                        << u"Will collect garbage content: %1"_s.arg(entry.path);
                    m_filesToRemove.append(entry.path);
                    step.advance();
                }
            }
        }
    }
    cleaning.advance();
    context.setUndoActionName(garbageCollectionLocalized("Update Library"));
    return result;
}

VKTActionResultPtr VKTGarbageCollectionAction::finishSuccessfully(bool successfully,
                                                                  VKTActionContext &context)
{
    const QStringList files = std::exchange(m_filesToRemove, {});
    if (!successfully || files.isEmpty() || !context.libraryContext())
        return VKTActionResult::success();
    // The deletions are saved. What a remaining content claims is never removed, nor anything
    // in a folder that became a link since it was listed.
    const GarbageCollectionClaims claims = garbageCollectionClaimsOf(*context.libraryContext());
    QHash<QString, bool> ownFolders;
    const auto isOwn = [&](const QString &folder) {
        const auto found = ownFolders.constFind(folder);
        if (found != ownFolders.constEnd())
            return *found;
        return *ownFolders.insert(folder, garbageCollectionMaySweep(folder, m_rootPath));
    };
    for (const QString &path : files) {
        const QFileInfo info(path);
        const QString folder = QDir::cleanPath(info.absolutePath());
        const QString name = info.fileName();
        bool keep = true;
        if (folder == m_contentsPath)
            keep = !garbageCollectionIsContentFileName(name) || claims.fileNames.contains(name);
        else if (folder == m_cachesPath)
            keep = !garbageCollectionIsCacheFileName(name)
                || garbageCollectionCacheIsClaimed(name, claims);
        if (keep || !isOwn(folder))
            continue;
        Platform::Error error;
        if (!VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(path), &error)) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"Unable to remove content %1: %2"_s.arg(name, error.localizedDescription());
        }
    }
    return VKTActionResult::success();
}
