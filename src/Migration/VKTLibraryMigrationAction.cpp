#include "Migration/VKTLibraryMigrationAction.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Migration/MigrationLogging.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Shell/VKTApplicationVersion.h"

using namespace Qt::StringLiterals;

namespace {

Platform::Error libraryMigrationError(quint64 from, quint64 to)
{
    return Platform::Error::make(
        VKTErrorDomain, VKTErrorCodeLibraryNotMigrated,
        VKTLocalization::VKTLocalizedString(
            "VKTLibraryMigrationAction.error.notAvailable",
            u"The project library is at migration number %1; this version of Tavrel cannot "
            "migrate it to %2."_s)
            .arg(from)
            .arg(to));
}

} // namespace

VKTLibraryMigrationAction::VKTLibraryMigrationAction() = default;
VKTLibraryMigrationAction::~VKTLibraryMigrationAction() = default;

bool VKTLibraryMigrationAction::requiresLibrary() const
{
    return false;
}

bool VKTLibraryMigrationAction::requiresProject() const
{
    return false;
}

QString VKTLibraryMigrationAction::className() const
{
    return u"VKTLibraryMigrationAction"_s;
}

VKTActionResultPtr
VKTLibraryMigrationAction::resultForMigrationNumber(std::optional<quint64> dataMigrationNumber)
{
    const quint64 current = VKTApplicationVersion::currentMigrationNumber;
    if (!dataMigrationNumber || *dataMigrationNumber >= current)
        return VKTActionResult::success();
    TAVREL_LOG(lcMigration, Warning).noquote()
        << u"No migration from %1 to %2 in this build"_s.arg(*dataMigrationNumber).arg(current);
    return VKTActionResult::failureWithError(libraryMigrationError(*dataMigrationNumber, current));
}

VKTActionResultPtr VKTLibraryMigrationAction::performWithContext(VKTActionContext &)
{
    const QUrl dataURL = VKTResourceManager::sharedResourceManager().applicationDataURL();
    if (!Platform::FileSystem::exists(dataURL.toLocalFile()))
        return resultForMigrationNumber(std::nullopt);
    return resultForMigrationNumber(VKTApplicationVersion::migrationNumberOfApplicationData());
}

VKTActionResultPtr VKTFixMissingSynchroListDocumentRelationshipsAction::readPreviousMappings()
{
    TAVREL_LOG(lcMigration, Warning).noquote()
        << u"No reading of the mappings of data at %1 in this build"_s.arg(AffectedMigrationNumber);
    return VKTActionResult::failureWithError(libraryMigrationError(
        AffectedMigrationNumber, VKTApplicationVersion::currentMigrationNumber));
}
