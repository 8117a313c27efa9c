#pragma once

#include "Migration/Policies/VKTEntityMigrationPolicy.h"

// The mapping policy of the library's project records, 6 to 7: each record gets its project's
// UUID (`projectUUIDData`, read as in 3 to 4), the verifier of the empty password for that
// project (`passwordHash`) and `transient` NO; each only where the record has none, so a record
// with a password keeps it. A project store without a project, or whose project has no UUID,
// refuses the migration with 138 "has no identifier".
class VKTProjectProxyMigrationPolicy6To7 : public VKTEntityMigrationPolicy
{
public:
    QString className() const override;
    QString entityName() const override;
    bool migrateEntity(Platform::StoreMigrationContext &context,
                       const VKTStoreMigrationManager &manager,
                       Platform::Error *error) const override;
};
