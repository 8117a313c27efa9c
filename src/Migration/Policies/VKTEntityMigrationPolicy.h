#pragma once

#include <QString>

class VKTStoreMigrationManager;
namespace Platform {
class Error;
class StoreMigrationContext;
} // namespace Platform

/*!
    \brief The code of one entity mapping of a store migration: it runs inside the store's
    migration transaction, on the store already at the destination model, after every entity
    was mapped as stored, and rewrites, adds or drops what the mapping needs for its entity
    (one fetch of the entity's rows, one save).

    A refusal (false with \a error) abandons the store's migration; the store stays as it was.
    Missing user-info values are programming errors (hard assertions). No state: any thread.
*/
class VKTEntityMigrationPolicy
{
public:
    virtual ~VKTEntityMigrationPolicy();

    virtual QString className() const = 0;
    // The entity of the mapping (the same name in the source and the destination model).
    virtual QString entityName() const = 0;
    virtual bool migrateEntity(Platform::StoreMigrationContext &context,
                               const VKTStoreMigrationManager &manager,
                               Platform::Error *error) const = 0;

protected:
    // Gives every row of \a entityName without `project` the store's first project (the one of
    // the lowest key); with rows of the entity and no project, false and 133 "Project is
    // corrupted". One read of the rows' projects, one save.
    static bool setProjectWhereMissing(Platform::StoreMigrationContext &context,
                                       const QString &entityName, Platform::Error *error);
};
