#pragma once

#include "Migration/Policies/VKTEntityMigrationPolicy.h"

// The mapping policy of the project of a project store, 3 to 4: its `projectProxyUUIDData` becomes
// the UUID of the library record the store belongs to (user info `VKTMigrationProjectProxyUUID`;
// missing: hard assertion "Expected UUID of project proxy").
class VKTProjectMigrationPolicy3To4 : public VKTEntityMigrationPolicy
{
public:
    QString className() const override;
    QString entityName() const override;
    bool migrateEntity(Platform::StoreMigrationContext &context,
                       const VKTStoreMigrationManager &manager,
                       Platform::Error *error) const override;
};
