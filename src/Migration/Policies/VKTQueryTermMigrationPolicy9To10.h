#pragma once

#include "Migration/Policies/VKTEntityMigrationPolicy.h"

// The mapping policy of query terms, 9 to 10: a term that neither it nor an ancestor (`superTerm`)
// belongs to a smart code (`owningTag`), a smart group (`owningGroup`) or a query (`query`) is
// dropped, with the Warning "Skip query term"; its sub-terms go with it.
class VKTQueryTermMigrationPolicy9To10 : public VKTEntityMigrationPolicy
{
public:
    QString className() const override;
    QString entityName() const override;
    bool migrateEntity(Platform::StoreMigrationContext &context,
                       const VKTStoreMigrationManager &manager,
                       Platform::Error *error) const override;
};
