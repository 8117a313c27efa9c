#pragma once

#include "Migration/Policies/VKTEntityMigrationPolicy.h"

// The mapping policy of relations, 12 to 13: a relation without `project` gets the store's first
// project; a store with relations and no project refuses the migration with 133 "Project is
// corrupted".
class VKTRelationMigrationPolicy12To13 : public VKTEntityMigrationPolicy
{
public:
    QString className() const override;
    QString entityName() const override;
    bool migrateEntity(Platform::StoreMigrationContext &context,
                       const VKTStoreMigrationManager &manager,
                       Platform::Error *error) const override;
};
