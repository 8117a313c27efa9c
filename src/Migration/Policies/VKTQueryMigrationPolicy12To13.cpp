/*
 * Gives queries without a project their project by handing the entity name "Query" to the shared
 * `setProjectWhereMissing`, whose answer is returned as it is; the migration manager is not used.
 */
#include "Migration/Policies/VKTQueryMigrationPolicy12To13.h"

#include "Migration/Policies/VKTEntityMigrationPolicy.h"
#include "Platform/Foundation/Error.h"

using namespace Qt::StringLiterals;

QString VKTQueryMigrationPolicy12To13::className() const
{
    return u"VKTQueryMigrationPolicy12To13"_s;
}

QString VKTQueryMigrationPolicy12To13::entityName() const
{
    return u"Query"_s;
}

bool VKTQueryMigrationPolicy12To13::migrateEntity(Platform::StoreMigrationContext &context,
                                                  const VKTStoreMigrationManager &,
                                                  Platform::Error *error) const
{
    return VKTEntityMigrationPolicy::setProjectWhereMissing(context, entityName(), error);
}
