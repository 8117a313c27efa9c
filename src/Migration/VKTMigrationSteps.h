#pragma once

#include "Actions/VKTAction.h"

#include <QList>
#include <QString>

#include <functional>

// Where a migration step runs: on every store (0), on project stores (1), on the library's
// projects (2).
enum class VKTMigrationScope : int { All = 0, Project = 1, Library = 2 };

// One row of the migration table: the step and the migration number and version it came with.
struct VKTMigrationStep
{
    quint64 migrationNumber = 0;
    QString applicationVersion;
    VKTMigrationScope scope = VKTMigrationScope::All;
    QString className;
    std::function<VKTActionPtr()> make;
};

/*!
    \brief The project migration steps, by migration number. Holds the steps that exist so far:
    the name validation (485, "1.7.0", the library's projects).
*/
namespace VKTMigrationSteps {

const QList<VKTMigrationStep> &steps();
// The steps with a migration number at least \a from, in order.
QList<VKTMigrationStep> stepsFromMigrationNumber(quint64 from);

} // namespace VKTMigrationSteps
