/*
 * Constructing the action passes it to the default migration manager, which attaches the migration
 * blocks, so they are registered before it is performed.
 */
#include "Migration/VKTLibraryMigrationAction.h"

#include "Migration/VKTMigrationManager.h"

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
