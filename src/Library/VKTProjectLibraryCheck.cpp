#include "Library/VKTProjectLibraryCheck.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/LibraryLogging.h"
#include "Library/VKTGarbageCollectionAction_p.h"
#include "Library/VKTRestorableStoreManager.h"
#include "Library/VKTRestorableStoreManager_p.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

#include <QSet>
#include <QUuid>

#include <optional>

using Platform::Error;
namespace FileSystem = Platform::FileSystem;
using namespace VKTStoreFiles;
using Platform::setError;

namespace {

Error missingFolderError(bool contents, const Error &underlying)
{
    const QString description = contents
        ? VKTLocalization::VKTLocalizedString("Contents directory doesn't exists.",
                                              QStringLiteral("Contents directory doesn't exists."))
        : VKTLocalization::VKTLocalizedString("Projects directory doesn't exist.",
                                              QStringLiteral("Projects directory doesn't exist."));
    Error error = Error::make(VKTErrorDomain, VKTErrorCodeInvalidStoreFolder, description);
    return underlying.isNull() ? error : error.withUnderlyingError(underlying);
}

// The folder at \a path made if missing; with \a replaceFile, a file in its way removed first
// (its removal error is passed out as it is).
bool ensureFolder(const QString &path, bool contents, bool replaceFile, Error *error)
{
    if (replaceFile && isNonFolder(path) && !FileSystem::removeItem(path, error))
        return false;
    Error underlying;
    if (!FileSystem::ensureDirectory(path, &underlying))
        return setError(error, missingFolderError(contents, underlying));
    return true;
}

// The projects named by the folders in \a projectsPath, each once, in name order.
std::optional<QList<QUuid>> projectUUIDs(const QString &projectsPath, Error *error)
{
    const std::optional<QStringList> names
        = FileSystem::contentsOfDirectory(projectsPath, false, error);
    if (!names)
        return std::nullopt;
    const QString suffix = VKTResourceManager::workingCopySuffix();
    QList<QUuid> uuids;
    QSet<QUuid> seen;
    for (const QString &name : *names) {
        if (!FileSystem::isDirectory(projectsPath + u'/' + name))
            continue;
        const QString stem = name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
        // Exactly a UUID in its 36-character form, in either case.
        if (stem.size() != 36)
            continue;
        const QUuid uuid = QUuid::fromString(stem);
        if (uuid.isNull() || seen.contains(uuid))
            continue;
        seen.insert(uuid);
        uuids += uuid;
    }
    return uuids;
}

} // namespace

VKTProjectLibraryCheck::VKTProjectLibraryCheck(bool useAllModelVersions, const QUrl &dataURL)
    : m_useAllModelVersions(useAllModelVersions)
    , m_dataURL(dataURL.isEmpty() ? VKTResourceManager::sharedResourceManager().applicationDataURL()
                                  : dataURL)
{ }

bool VKTProjectLibraryCheck::checkWithError(Error *error) const
{
    return visit(false, error);
}

bool VKTProjectLibraryCheck::repairWithError(Error *error) const
{
    return visit(true, error);
}

// Check and repair walk the data folder alike: the folder itself, the contents folder, the library
// store, the projects folder and each project's stores, checking or repairing each in turn.
bool VKTProjectLibraryCheck::visit(bool repair, Error *error) const
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QString dataPath = pathOf(m_dataURL);
    if (!FileSystem::exists(dataPath))
        return true;
    if (isNonFolder(dataPath)) {
        if (repair)
            return FileSystem::removeItem(dataPath, error);
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("The data folder %1 is not a folder").arg(dataPath);
        return setError(error, folderError(m_dataURL));
    }
    if (!ensureFolder(pathOf(resources.libraryContentsURLWithDataURL(m_dataURL)), true, repair,
                      error))
        return false;
    const auto checkOrRepair = [repair, error](VKTRestorableStoreManager &manager) {
        // check() answers a location that is a file with error 133 for it; repair() replaces a
        // file where a copy's folder belongs.
        return repair ? manager.repair(error) : manager.check(error);
    };
    const unsigned libraryOptions
        = m_useAllModelVersions ? unsigned(VKTRestorableStoreManagerOptionAllModelVersions) : 0u;
    if (!checkOrRepair(*VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(
            m_dataURL, libraryOptions)))
        return false;
    const QString projectsPath = pathOf(resources.projectsURLWithDataURL(m_dataURL));
    if (!ensureFolder(projectsPath, false, repair, error))
        return false;
    const std::optional<QList<QUuid>> uuids = projectUUIDs(projectsPath, error);
    if (!uuids)
        return false;
    const unsigned projectOptions = VKTRestorableStoreManagerOptionBackgroundQueue
        | (m_useAllModelVersions ? unsigned(VKTRestorableStoreManagerOptionAllModelVersions) : 0u);
    // Folders that no record names and that hold no project are what a creation or copy that
    // never finished left: no part of the library, they are passed over (the clean-up removes
    // them). Without a readable record list every folder is checked.
    std::optional<QSet<QUuid>> recorded;
    for (const QUrl &store : { resources.libraryPersistentStoreURLWithDataURL(m_dataURL),
                               resources.libraryWorkingCopyStoreURLWithDataURL(m_dataURL) }) {
        if (const auto found = VKTLibraryLeftovers::recordedProjectUUIDs(pathOf(store)))
            recorded = recorded.value_or(QSet<QUuid>()).unite(*found);
    }
    for (const QUuid &uuid : *uuids) {
        if (recorded && !recorded->contains(uuid)) {
            const auto holdsProject = [&](const QUrl &folder) {
                return VKTLibraryLeftovers::storeHoldsProject(
                    pathOf(folder) + u'/'
                    + resources.projectPersistentStoreURLForUUID(uuid, m_dataURL).fileName());
            };
            if (!holdsProject(resources.projectPersistentURLForUUID(uuid, m_dataURL))
                && !holdsProject(resources.projectWorkingCopyURLForUUID(uuid, m_dataURL))) {
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << QStringLiteral("Passing over the project folder of %1: no record names "
                                      "it and it holds no project")
                           .arg(uuid.toString(QUuid::WithoutBraces).toUpper());
                continue;
            }
        }
        if (!checkOrRepair(*VKTRestorableStoreManager::storeManagerForProjectWithUUID(
                uuid, m_dataURL, projectOptions)))
            return false;
    }
    return true;
}
