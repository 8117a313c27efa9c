#pragma once

#include "Migration/VKTAbstractProjectImportMigrationAction.h"

#include <memory>

class VKTHPRXCreatorInfo;
namespace Platform {
class Error;
}

/*!
    \brief The migration of a project imported from an exchange file: the import migration with
    the migration table's import blocks and continuous block registered on it.
*/
class VKTProjectImportMigrationAction : public VKTAbstractProjectImportMigrationAction
{
public:
    VKTProjectImportMigrationAction(quint64 startMigrationNumber, bool macImport);

    // The migration for a file of \a creator, whose edition is \a platform (1 desktop Mac, 2
    // Windows, 3 iOS, 4 Android, 5 cloud): from the table's start number of the creator. Nothing
    // and the table's error 138 for a release it does not know; nothing and 138 "Unknown
    // creatorPlatform" for another platform, refused before the table is asked.
    static std::shared_ptr<VKTProjectImportMigrationAction>
    makeWithCreatorInfo(qint64 platform, const VKTHPRXCreatorInfo &creator,
                        Platform::Error *error = nullptr);

    QString className() const override;
};
