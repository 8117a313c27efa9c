/*
 * Works out which registered step blocks an imported project still needs and calls them with a
 * running pair of version numbers. Blocks are registered first; performWithContext then compares
 * the start number with the migration manager's current number and either refuses newer data, runs
 * the continuous block alone, walks the pending steps or does nothing. The blocks share the
 * caller's action context, and their results are folded into one. A run does not change the
 * registered blocks.
 */
#include "Migration/VKTAbstractProjectImportMigrationAction.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "Migration/VKTMigrationManager.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

#include <QStringList>

using namespace Qt::StringLiterals;

// The start number is stored unchecked; performWithContext compares it with the application's
// number when the run begins.
VKTAbstractProjectImportMigrationAction::VKTAbstractProjectImportMigrationAction(
    quint64 startMigrationNumber, bool macImport)
    : m_startMigrationNumber(startMigrationNumber)
    , m_macImport(macImport)
{ }

VKTAbstractProjectImportMigrationAction::~VKTAbstractProjectImportMigrationAction() = default;

QString VKTAbstractProjectImportMigrationAction::className() const
{
    return u"VKTAbstractProjectImportMigrationAction"_s;
}

void VKTAbstractProjectImportMigrationAction::addProjectMigrationToMigrationNumber(
    quint64 migrationNumber, VKTImportMigrationBlock block)
{
    TAVREL_PARAMETER_ASSERT(block);
    // QMap::insert would silently replace a block already stored under this number, so the
    // duplicate check has to come first.
    TAVREL_ASSERT(!m_projectMigrations.contains(migrationNumber),
                  u"Migration for migration number %1 already defined"_s.arg(migrationNumber));
    m_projectMigrations.insert(migrationNumber, std::move(block));
}

void VKTAbstractProjectImportMigrationAction::setContinuousProjectMigration(
    VKTImportMigrationBlock block)
{
    // Replaces an earlier block. An empty one switches the step off, since performWithContext
    // tests the block before calling it.
    m_continuousProjectMigration = std::move(block);
}

VKTActionResultPtr
VKTAbstractProjectImportMigrationAction::performWithContext(VKTActionContext &context)
{
    QString data = VKTResourceManager::sharedResourceManager().applicationDataURL().toLocalFile();
    // The size test keeps a lone "/" from being cut down to an empty path.
    while (data.size() > 1 && data.endsWith(u'/'))
        data.chop(1);
    // Without an application data directory no block runs, not even the continuous one, and this
    // does not count as a failure.
    if (!Platform::FileSystem::isDirectory(data))
        return VKTActionResult::unchanged();
    const quint64 start = m_startMigrationNumber;
    const quint64 current = VKTMigrationManager::defaultManager().currentMigrationNumber();
    const VKTImportMigrationBlock &continuous = m_continuousProjectMigration;
    // Equal numbers leave no step to choose, so the continuous block gets the start number twice
    // and no progress task is made here.
    if (start == current)
        return continuous ? continuous(start, start, m_macImport, context)
                          : VKTActionResult::unchanged();
    // Newer data is refused before a block is called, so the run leaves the project as it was.
    if (start > current) {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Unexpected current version version %1 newer than application version %2."_s
                   .arg(start)
                   .arg(current);
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, VKTErrorCodeLibraryNotMigrated,
                                  VKTLocalization::VKTLocalizedString(
                                      "Data is newer than application. (Error code: %llu)",
                                      u"Data is newer than application. (Error code: %1)"_s)
                                      .arg(VKTErrorCodeLibraryNotMigrated)));
    }
    TAVREL_LOG(lcMigration, Info).noquote() << u"Current version of data: %1"_s.arg(start);
    TAVREL_LOG(lcMigration, Info).noquote() << u"Current version: %1"_s.arg(current);
    QList<quint64> pending;
    // QMap iterates in ascending key order, so pending is sorted whatever the order of
    // registration.
    for (auto it = m_projectMigrations.cbegin(); it != m_projectMigrations.cend(); ++it) {
        // The start number is excluded and the current one included: with start 100, current 120
        // and blocks for 100, 105, 110 and 130, pending becomes 105, 110.
        if (it.key() > start && it.key() <= current)
            pending.append(it.key());
    }
    QStringList pendingText;
    for (quint64 number : pending)
        pendingText.append(QString::number(number));
    TAVREL_LOG(lcMigration, Info).noquote()
        << u"Pending migrations: (%1)"_s.arg(pendingText.join(u", "_s));
    if (pending.isEmpty())
        return continuous ? continuous(start, current, m_macImport, context)
                          : VKTActionResult::unchanged();

    // The extra unit belongs to the continuous block. Without a current monitor the task gets
    // null, so task.monitor() is tested before a name is set.
    VKTActionProgressTask task(VKTProgressMonitor::hasCurrentProgressMonitor()
                                   ? VKTProgressMonitor::currentProgressMonitor()
                                   : nullptr,
                               quint64(pending.size()) + 1);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    quint64 previous = start;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const quint64 number = pending.at(i);
        TAVREL_LOG(lcMigration, Info).noquote() << u"Migrate to migration number %1"_s.arg(number);
        if (VKTProgressMonitor *monitor = task.monitor()) {
            monitor->setTaskName(pending.size() >= 2
                                     ? VKTLocalization::VKTLocalizedString(
                                           "VKTLibraryMigrationAction.task.migratingDataNumbered",
                                           u"Migrating data (%1/%2)… this may take a minute"_s)
                                           .arg(i + 1)
                                           .arg(pending.size())
                                     : VKTLocalization::VKTLocalizedString(
                                         "VKTLibraryMigrationAction.task.migratingData",
                                         u"Migrating data… this may take a minute"_s));
        }
        // The second argument is the number reached so far: for pending 105 and 110 from start 100
        // the steps get (100, 100) and (100, 105), and the continuous block then gets (100, 110).
        // The returned pointer is dereferenced at once, so a block must not return null.
        result = result->resultByCombiningWithResult(
            *m_projectMigrations.value(number)(start, previous, m_macImport, context));
        // Tested before cancellation, so a step that did not complete reports the combined result
        // and not a plain cancellation.
        if (result->hasNotCompleted())
            return result;
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
        previous = number;
    }
    if (continuous) {
        result = result->resultByCombiningWithResult(
            *continuous(start, previous, m_macImport, context));
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}
