/*
 * Gives relations without a project their project by handing the entity name "Relation" to the
 * shared `setProjectWhereMissing`, whose success or failure, with the error it sets, is the result
 * of the migration.
 */
#include "Migration/Policies/VKTRelationMigrationPolicy12To13.h"

#include "Migration/Policies/VKTEntityMigrationPolicy.h"
#include "Platform/Foundation/Error.h"

using namespace Qt::StringLiterals;

QString VKTRelationMigrationPolicy12To13::className() const
{
    return u"VKTRelationMigrationPolicy12To13"_s;
}

QString VKTRelationMigrationPolicy12To13::entityName() const
{
    return u"Relation"_s;
}

bool VKTRelationMigrationPolicy12To13::migrateEntity(Platform::StoreMigrationContext &context,
                                                     const VKTStoreMigrationManager &,
                                                     Platform::Error *error) const
{
    return VKTEntityMigrationPolicy::setProjectWhereMissing(context, entityName(), error);
}
