#include "Migration/VKTLibraryMigrationAction.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTMigrationManager.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

using namespace Qt::StringLiterals;

VKTLibraryMigrationAction::VKTLibraryMigrationAction()
{
    VKTMigrationManager::defaultManager().attachMigrationBlocksToLibraryMigrationAction(*this);
}

VKTLibraryMigrationAction::~VKTLibraryMigrationAction() = default;

QString VKTLibraryMigrationAction::className() const
{
    return u"VKTLibraryMigrationAction"_s;
}

VKTActionResultPtr VKTFixMissingSynchroListDocumentRelationshipsAction::readPreviousMappings()
{
    TAVREL_LOG(lcMigration, Warning).noquote()
        << u"No reading of the mappings of data at %1 in this build"_s.arg(AffectedMigrationNumber);
    return VKTActionResult::failureWithError(
        Platform::Error::make(VKTErrorDomain, VKTErrorCodeLibraryNotMigrated,
                              VKTLocalization::VKTLocalizedString(
                                  "Migration of project library failed. (Error code: %llu)",
                                  u"Migration of project library failed. (Error code: %1)"_s)
                                  .arg(VKTErrorCodeLibraryNotMigrated)));
}
