#pragma once

#include "Actions/VKTAction.h"

#include <QList>
#include <QString>

#include <functional>

// In which runs a migration step is wanted, a set of bits: 0 every run; 1 project imports; 2 the
// library's projects at launch; 4 (with 1) only imports of files of the desktop Mac edition; 8
// (with 1) only imports of files of the other editions. The table uses the values below.
enum class VKTMigrationScope : quint64 {
    All = 0,
    Import = 1,
    Library = 2,
    ImportFromMac = 5,
    LibraryOrImportFromMac = 7,
    ImportFromNonMac = 9
};

inline constexpr quint64 VKTMigrationScopeImportBit = 1;
inline constexpr quint64 VKTMigrationScopeLibraryBit = 2;
inline constexpr quint64 VKTMigrationScopeFromMacBit = 4;
inline constexpr quint64 VKTMigrationScopeFromNonMacBit = 8;

// One row of the migration table: the step and the migration number and version it came with.
struct VKTMigrationStep
{
    quint64 migrationNumber = 0;
    QString applicationVersion;
    VKTMigrationScope scope = VKTMigrationScope::All;
    QString className;
    std::function<VKTActionPtr()> make;
    // The step runs only for data at this migration number or later (0: any).
    quint64 minimumMigrationNumber = 0;
};

/*!
    \brief The project migration steps, by migration number (steps of one number in the order
    they run). Holds the steps that exist so far: the name validation (485, "1.7.0", the
    library's projects), the text-content migration into QHTML2 and its repairs, and the
    rebuilds and repairs of the documents' lookup tables (95 to 1004), the repairs of the
    transcripts' timestamps (560).
*/
namespace VKTMigrationSteps {

// Every row, by migration number; rows of one number keep their order in the table.
const QList<VKTMigrationStep> &steps();
// The steps with a migration number at least \a from, in order.
QList<VKTMigrationStep> stepsFromMigrationNumber(quint64 from);

} // namespace VKTMigrationSteps
