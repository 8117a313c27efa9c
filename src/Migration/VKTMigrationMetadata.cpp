/*
 * Selects and runs the steps of one table entry. An entry hands out a block for library runs and
 * one for imports; each holds its own copy of the entry, picks steps by start number, scope and
 * available context, and passes them to one shared runner. The two blocks differ in how they make
 * a step and in what an unregistered one means: an import passes over it, a library run fails. The
 * sort key and the merge test serve the building of the table in VKTMigrationManager.
 */
#include "Migration/VKTMigrationMetadata.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "Migration/VKTMigrationManager.h"
#include "Migration/VKTMigrationStepRegistry.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Progress is optional: without a current monitor this answers null, and the runner then neither
// reports progress nor notices a cancellation through it.
VKTProgressMonitor *metadataMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

// Serves two cases, a class missing from the registry in a library run and a step whose required
// context is absent.
Platform::Error stepNotAvailableError(const QString &className)
{
    return Platform::Error::make(
        VKTErrorDomain, VKTErrorCodeLibraryNotMigrated,
        VKTLocalization::VKTLocalizedString("Migration step %@ is not available.",
                                            u"Migration step %1 is not available."_s)
            .arg(className));
}

// Runs the selected steps under the step protocol: each made fresh, performed through the
// context, its result logged and combined; a result that has not completed or a cancellation
// ends the entry. \a make answers null for a class that is not registered; \a missing answers
// the result that counts for it (or null to pass over it).
VKTActionResultPtr
runSelectedSteps(const QList<VKTMigrationAction> &selected, VKTActionContext &context,
                 const std::function<VKTActionPtr(const QString &)> &make,
                 const std::function<VKTActionResultPtr(const QString &)> &missing)
{
    // Starting from "unchanged" gives the first step something to combine with, and is also the
    // answer when no step was selected or each one was passed over.
    VKTActionResultPtr result = VKTActionResult::unchanged();
    if (selected.isEmpty())
        return result;
    VKTProgressMonitor *monitor = metadataMonitor();
    if (monitor)
        monitor->beginTask(quint64(selected.size()));
    for (const VKTMigrationAction &step : selected) {
        // Made only when its turn comes, so steps behind a failure or a cancellation are never
        // created.
        const VKTActionPtr action = make(step.actionClass());
        VKTActionResultPtr stepResult;
        if (!action) {
            stepResult = missing(step.actionClass());
        } else if ((action->requiresLibrary() && !context.libraryContext())
                   || (action->requiresProject() && !context.projectContext())) {
            // A step of every run (scope 0) is selected without the context it works in: it
            // fails the entry instead of the program.
            TAVREL_LOG(lcMigration, Warning).noquote()
                << u"Migration step %1 needs a library and a project"_s.arg(step.actionClass());
            stepResult
                = VKTActionResult::failureWithError(stepNotAvailableError(step.actionClass()));
        } else {
            stepResult = context.performAction(action);
        }
        // Null means the step was passed over: it leaves the combined result alone but still
        // counts as one unit of progress below.
        if (stepResult) {
            TAVREL_LOG(lcMigration, Info).noquote() << u"Execution of %1 returned %2"_s.arg(
                step.actionClass(), stepResult->description());
            result = result->resultByCombiningWithResult(*stepResult);
        }
        // Leaves the loop rather than the function, so that endTask() still balances beginTask().
        if (result->hasNotCompleted())
            break;
        if (monitor) {
            monitor->updateTask(1);
            if (monitor->isCancelled()) {
                // Replaces the combined result, even if the steps so far succeeded, so the caller
                // does not take a partly processed entry for a finished one.
                result = VKTActionResult::cancelled();
                break;
            }
        }
    }
    if (monitor)
        monitor->endTask();
    return result;
}

} // namespace

VKTMigrationMetadata::VKTMigrationMetadata(const QString &appVersion, quint64 modelVersion,
                                           quint64 migrationNumber,
                                           const QList<VKTMigrationAction> &migrationActions)
    : m_appVersion(appVersion)
    , m_modelVersion(modelVersion)
    , m_migrationNumber(migrationNumber)
    , m_migrationActions(migrationActions)
{
    // Has to come after the members are set, because the key is computed from release and number.
    // The model version is not part of it, so filling that in later does not disturb the order.
    calculateSortableKey();
}

VKTMigrationMetadata
VKTMigrationMetadata::continuousEntry(const QList<VKTMigrationAction> &migrationActions)
{
    // The empty release does not split into three components, so the key stays 0; this entry is
    // meant to be kept outside the sorted table.
    return VKTMigrationMetadata(QString(), 0, 0, migrationActions);
}

bool VKTMigrationMetadata::hasSameMigrationAs(const VKTMigrationMetadata &other) const
{
    return m_appVersion == other.m_appVersion && m_modelVersion == other.m_modelVersion
        && m_migrationNumber == other.m_migrationNumber;
}

// The steps of the other entry replace the present ones instead of joining them. Two equal rows
// that both had steps would lose those of the first, so a migration's steps belong in one row.
bool VKTMigrationMetadata::mergeWith(const VKTMigrationMetadata &other)
{
    if (!hasSameMigrationAs(other))
        return false;
    m_migrationActions = other.m_migrationActions;
    return true;
}

void VKTMigrationMetadata::calculateSortableKey()
{
    m_sortableKey = 0;
    const QStringList components = m_appVersion.split(u'.');
    if (components.size() != 3)
        return;
    // For 8.4.4 with number 1005 this gives 800,000,000 + 4,000,000 + 40,000 + 1,005 =
    // 804,041,005. The parts stay apart only while minor and patch are below 100 and the number is
    // below 10,000; a patch of 100 would weigh as much as one minor version.
    m_sortableKey = components.at(0).toLongLong() * 100'000'000
        + components.at(1).toLongLong() * 1'000'000 + components.at(2).toLongLong() * 10'000
        + qint64(m_migrationNumber);
}

// Keeps the listed order and logs a reason for each step it leaves out. It judges single steps
// only; whether the entry as a whole is due for this start number is not tested here.
QList<VKTMigrationAction> VKTMigrationMetadata::migrationActionsForStartMigrationNumber(
    quint64 startMigrationNumber, quint64 expectedScope, bool hasContext) const
{
    QList<VKTMigrationAction> selected;
    for (const VKTMigrationAction &step : m_migrationActions) {
        const QString &name = step.actionClass();
        const quint64 scope = step.scopeBits();
        const auto readable
            = [scope] { return VKTMigrationManager::humanReadableMigrationScope(scope); };
        const auto ignore
            = [&](const QString &line) { TAVREL_LOG(lcMigration, Info).noquote() << line; };
        // Comes before the scope tests, so a minimum also binds steps with scope 0. A start equal
        // to the minimum is accepted.
        if (startMigrationNumber < step.minimumMigrationNumber()) {
            ignore(u"Ignoring %1 because start migration number %2 comes before %3"_s.arg(name)
                       .arg(startMigrationNumber)
                       .arg(step.minimumMigrationNumber()));
            continue;
        }
        // Skips the context test as well, which is why runSelectedSteps() checks the required
        // contexts again.
        if (scope == 0) {
            TAVREL_LOG(lcMigration, Info).noquote()
                << u"Will execute %1 in every case."_s.arg(name);
            selected.append(step);
            continue;
        }
        if (expectedScope & VKTMigrationScopeImportBit) {
            if (!(scope & VKTMigrationScopeImportBit)) {
                ignore(u"Ignoring %1 because VKTMigrationScope(%2) is not for import"_s.arg(
                    name, readable()));
                continue;
            }
            const bool macRun = expectedScope & VKTMigrationScopeFromMacBit;
            // A run without the Mac bit counts as non-Mac. A Mac-only step is dropped there, a
            // non-Mac step is dropped in a Mac run, and a step with neither origin bit passes in
            // both.
            if (((scope & VKTMigrationScopeFromMacBit) && !macRun)
                || (macRun && (scope & VKTMigrationScopeFromNonMacBit))) {
                ignore(u"Ignoring %1 because VKTMigrationScope(%2) for %3"_s.arg(
                    name, readable(), macRun ? u"Mac Import"_s : u"Non Mac Import"_s));
                continue;
            }
            if (!hasContext) {
                ignore(u"Ignoring %1 because VKTMigrationScope(%2) has no projectContext"_s.arg(
                    name, readable()));
                continue;
            }
        } else if (expectedScope & VKTMigrationScopeLibraryBit) {
            if (!(scope & VKTMigrationScopeLibraryBit)) {
                ignore(u"Ignoring %1 because VKTMigrationScope(%2) is not for library"_s.arg(
                    name, readable()));
                continue;
            }
            if (!hasContext) {
                ignore(u"Ignoring %1 because VKTMigrationScope(%2) has no libraryContext"_s.arg(
                    name, readable()));
                continue;
            }
        }
        TAVREL_LOG(lcMigration, Info).noquote() << u"Will execute %1"_s.arg(name);
        selected.append(step);
    }
    return selected;
}

VKTImportMigrationBlock VKTMigrationMetadata::importMigrationBlock() const
{
    if (m_migrationActions.isEmpty())
        return {};
    // The block captures a copy instead of this, so it stays valid after the table entry is gone.
    const VKTMigrationMetadata entry = *this;
    return [entry](quint64 start, quint64, bool macImport, VKTActionContext &context) {
        // A non-Mac import passes the plain import scope, since the selection recognises it by the
        // absent Mac bit.
        const QList<VKTMigrationAction> selected = entry.migrationActionsForStartMigrationNumber(
            start,
            quint64(macImport ? VKTMigrationScope::ImportFromMac : VKTMigrationScope::Import),
            context.projectContext() != nullptr);
        return runSelectedSteps(
            selected, context,
            [](const QString &name) {
                return VKTMigrationStepRegistry::sharedRegistry().makeForImportRun(name);
            },
            [](const QString &name) -> VKTActionResultPtr {
                // An import goes on without it: the project is usable without the repair.
                TAVREL_LOG(lcMigration, Warning).noquote()
                    << u"Migration step %1 is not available."_s.arg(name);
                return nullptr;
            });
    };
}

VKTProjectMigrationBlock VKTMigrationMetadata::migrationBlock() const
{
    if (m_migrationActions.isEmpty())
        return {};
    const VKTMigrationMetadata entry = *this;
    return [entry](quint64 start, quint64, const QUuid &projectProxyUUID, bool workingCopy,
                   VKTActionContext &context) {
        const QList<VKTMigrationAction> selected = entry.migrationActionsForStartMigrationNumber(
            start, VKTMigrationScopeLibraryBit, context.libraryContext() != nullptr);
        return runSelectedSteps(
            selected, context,
            [&](const QString &name) {
                return VKTMigrationStepRegistry::sharedRegistry().makeForLibraryRun(
                    name, projectProxyUUID, workingCopy);
            },
            [](const QString &name) -> VKTActionResultPtr {
                // Never passed over: the data would be recorded as repaired.
                TAVREL_LOG(lcMigration, Warning).noquote()
                    << u"Migration step %1 is not available."_s.arg(name);
                return VKTActionResult::failureWithError(stepNotAvailableError(name));
            });
    };
}
