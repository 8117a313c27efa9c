#pragma once

#include "Actions/VKTAction.h"

#include <optional>

// Data older than this build that cannot be migrated (VKTErrorDomain).
inline constexpr qint64 VKTErrorCodeLibraryNotMigrated = 138;

/*!
    \brief Migrates the library and its projects from the migration number of the data on disk to
    the current one.

    This build carries no migration steps: data at the current migration number, and a library
    without a data folder, have nothing to migrate and answer Success; older data fail with 138
    before anything is touched, so nothing is ever migrated half-way.

    \note Needs neither a library nor a project context. Any thread.
*/
class VKTLibraryMigrationAction : public VKTAction
{
public:
    VKTLibraryMigrationAction();
    ~VKTLibraryMigrationAction() override;

    bool requiresLibrary() const override;
    bool requiresProject() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // The outcome for data at \a dataMigrationNumber (none: no data folder).
    static VKTActionResultPtr resultForMigrationNumber(std::optional<quint64> dataMigrationNumber);
};

/*!
    \brief What data at migration number 282 need before they are backed up and migrated.
*/
class VKTFixMissingSynchroListDocumentRelationshipsAction
{
public:
    // The data version that needs it.
    static constexpr quint64 AffectedMigrationNumber = 282;
    // This build has no migrations of data that old: failure with 138, nothing read or written.
    static VKTActionResultPtr readPreviousMappings();
};
