#pragma once

#include "Migration/VKTMigrationSteps.h"

#include <QString>
#include <QtGlobal>

/*!
    \brief One repair step of a migration-table entry: the step's class (by name, made through
    VKTMigrationStepRegistry), the runs it is wanted in and the start number it needs.

    A value, fixed at creation. Any thread.
*/
class VKTMigrationAction
{
public:
    VKTMigrationAction(const QString &actionClass, VKTMigrationScope scope,
                       quint64 minimumMigrationNumber = 0);

    const QString &actionClass() const { return m_actionClass; }
    VKTMigrationScope scope() const { return m_scope; }
    quint64 scopeBits() const { return quint64(m_scope); }
    // The step runs only when the run's start number is at least this (0: always).
    quint64 minimumMigrationNumber() const { return m_minimumMigrationNumber; }

    friend bool operator==(const VKTMigrationAction &, const VKTMigrationAction &) = default;

private:
    QString m_actionClass;
    VKTMigrationScope m_scope = VKTMigrationScope::All;
    quint64 m_minimumMigrationNumber = 0;
};
