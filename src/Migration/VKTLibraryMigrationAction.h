#pragma once

#include "Migration/VKTAbstractLibraryMigrationAction.h"

// Data newer than this build, or that cannot be migrated (VKTErrorDomain).
inline constexpr qint64 VKTErrorCodeLibraryNotMigrated = 138;

/*!
    \brief The library migration the launch performs: the runner with the migration table's
    model migrations and step blocks registered on it.

    \note Needs neither a library nor a project context; the action pipeline's background queue.
*/
class VKTLibraryMigrationAction : public VKTAbstractLibraryMigrationAction
{
public:
    VKTLibraryMigrationAction();
    ~VKTLibraryMigrationAction() override;

    QString className() const override;
};
