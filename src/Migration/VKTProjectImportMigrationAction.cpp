/*
 * Builds the import migration that fits the creator of a file. The factory checks the platform,
 * asks the migration manager for the start number and constructs the action, whose constructor has
 * the same manager attach the migration blocks.
 */
#include "Migration/VKTProjectImportMigrationAction.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "Migration/VKTMigrationManager.h"
#include "Platform/Foundation/Error.h"

using namespace Qt::StringLiterals;

VKTProjectImportMigrationAction::VKTProjectImportMigrationAction(quint64 startMigrationNumber,
                                                                 bool macImport)
    : VKTAbstractProjectImportMigrationAction(startMigrationNumber, macImport)
{
    // The base class is constructed by now, so the manager receives an action that already has its
    // start number and Mac flag.
    VKTMigrationManager::defaultManager().attachMigrationBlocksToProjectImportMigrationAction(
        *this);
}

std::shared_ptr<VKTProjectImportMigrationAction>
VKTProjectImportMigrationAction::makeWithCreatorInfo(qint64 platform,
                                                     const VKTHPRXCreatorInfo &creator,
                                                     Platform::Error *error)
{
    if (platform < 1 || platform > 5) {
        Platform::setError(error,
                           Platform::Error::make(VKTErrorDomain, VKTErrorCodeLibraryNotMigrated,
                                                 u"Unknown creatorPlatform"_s));
        return nullptr;
    }
    const quint64 start = VKTMigrationManager::defaultManager().migrationNumberForCreatorInfo(
        platform, creator, error);
    // A start number of 0 means there is none; the manager was given the error to fill, so none is
    // set here.
    if (start == 0)
        return nullptr;
    return std::make_shared<VKTProjectImportMigrationAction>(start, platform == 1);
}

QString VKTProjectImportMigrationAction::className() const
{
    return u"VKTProjectImportMigrationAction"_s;
}
