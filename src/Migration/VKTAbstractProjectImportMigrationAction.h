#pragma once

#include "Actions/VKTAction.h"
#include "Migration/VKTMigrationMetadata.h"

#include <QMap>

/*!
    \brief Brings a project read from an exchange file up to date: the step blocks of every
    registered migration number after the data version of the file's writer (its start number)
    run in ascending order on the imported project, each with the file's own start number, and
    then the continuous block every import ends with.

    A failure or a cancellation ends the run at once (later numbers and the continuous block do
    not run); what earlier steps changed stays in the project context, for the import to save or
    drop. A progress task of one unit per pending number plus one, named "Migrating data…" (or
    "Migrating data (i/n)…" with two or more); none when nothing is pending.

    \note Runs on the queue of the imported project's context, inside the import.
*/
class VKTAbstractProjectImportMigrationAction : public VKTProjectAction
{
public:
    VKTAbstractProjectImportMigrationAction(quint64 startMigrationNumber, bool macImport);
    ~VKTAbstractProjectImportMigrationAction() override;

    quint64 startMigrationNumber() const { return m_startMigrationNumber; }
    bool isMacImport() const { return m_macImport; }
    const QMap<quint64, VKTImportMigrationBlock> &projectMigrations() const
    {
        return m_projectMigrations;
    }

    // One block per number; none or a second is a programming error (hard assertions
    // "Invalid parameter not satisfying: block", "Migration for migration number %ld already
    // defined").
    void addProjectMigrationToMigrationNumber(quint64 migrationNumber,
                                              VKTImportMigrationBlock block);
    void setContinuousProjectMigration(VKTImportMigrationBlock block);
    bool hasContinuousProjectMigration() const { return bool(m_continuousProjectMigration); }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    quint64 m_startMigrationNumber;
    bool m_macImport;
    QMap<quint64, VKTImportMigrationBlock> m_projectMigrations;
    VKTImportMigrationBlock m_continuousProjectMigration;
};
