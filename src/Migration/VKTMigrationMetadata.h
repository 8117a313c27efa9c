#pragma once

#include "Actions/VKTActionResult.h"
#include "Migration/VKTMigrationAction.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

class VKTActionContext;

// The steps of one entry for an import run: (start number, number reached before the entry, the
// file comes from the desktop Mac edition, the action context holding the imported project).
using VKTImportMigrationBlock
    = std::function<VKTActionResultPtr(quint64, quint64, bool, VKTActionContext &)>;
// The steps of one entry for one project copy of a library run: (start number, number reached
// before the entry, the project's UUID, the working copy rather than the persistent copy, the
// action context holding the project copy and the library).
using VKTProjectMigrationBlock
    = std::function<VKTActionResultPtr(quint64, quint64, const QUuid &, bool, VKTActionContext &)>;

/*!
    \brief One entry of the migration table: an application release, the model version of its
    stores, its migration number and the repair steps that bring older data up to it.

    The continuous entry (no release, number 0) holds the steps every project import ends with.
    A value. The blocks copy the entry's steps; they run on the thread of the context they are
    given (the project context's queue).
*/
class VKTMigrationMetadata
{
public:
    VKTMigrationMetadata(const QString &appVersion, quint64 modelVersion, quint64 migrationNumber,
                         const QList<VKTMigrationAction> &migrationActions = {});
    // The continuous entry: no release, model version 0, number 0.
    static VKTMigrationMetadata continuousEntry(const QList<VKTMigrationAction> &migrationActions);

    const QString &appVersion() const { return m_appVersion; }
    quint64 modelVersion() const { return m_modelVersion; }
    void setModelVersion(quint64 modelVersion) { m_modelVersion = modelVersion; }
    quint64 migrationNumber() const { return m_migrationNumber; }
    qint64 sortableKey() const { return m_sortableKey; }
    const QList<VKTMigrationAction> &migrationActions() const { return m_migrationActions; }

    // Same release, model version and number.
    bool hasSameMigrationAs(const VKTMigrationMetadata &other) const;
    // When the same migration, takes \a other's steps in place of its own and answers true.
    bool mergeWith(const VKTMigrationMetadata &other);
    // major × 10^8 + minor × 10^6 + revision × 10^4 + number for a release of three numbers,
    // else 0.
    void calculateSortableKey();

    // The steps a run of \a expectedScope from \a startMigrationNumber executes, in order; every
    // decision is logged (Info).
    QList<VKTMigrationAction> migrationActionsForStartMigrationNumber(quint64 startMigrationNumber,
                                                                      quint64 expectedScope,
                                                                      bool hasContext) const;

    // Empty functions when the entry has no steps.
    VKTImportMigrationBlock importMigrationBlock() const;
    VKTProjectMigrationBlock migrationBlock() const;

private:
    QString m_appVersion;
    quint64 m_modelVersion = 0;
    quint64 m_migrationNumber = 0;
    qint64 m_sortableKey = 0;
    QList<VKTMigrationAction> m_migrationActions;
};
