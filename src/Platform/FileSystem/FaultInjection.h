#pragma once

#include <QString>

#include <array>
#include <functional>

namespace Platform::FileSystem {

/*!
    \brief The named steps of the atomic operations, where tests can make the operation fail.

    A test installs a hook with ScopedFaultHook; every atomic operation asks the hook at each
    step, and a non-zero answer (an errno value) makes that step fail as if the system call had
    returned that error. Without a hook installed the cost is one atomic load per step.
*/
enum class FaultStep {
    CreateTemporaryFile, // atomic write: the temporary file beside the target
    WriteData, // atomic write: writing the bytes
    SyncFile, // fsync of a written or copied file
    RenameIntoPlace, // rename of a finished item onto its final name
    SyncFolder, // fsync of a folder after a change in it
    CreateReplacementFolder, // atomic copy: the temporary folder beside the destination
    CopyItem, // copying one item of a tree (called per file, folder and link)
    ExchangeItems, // replace: renameat2(RENAME_EXCHANGE)
    MoveOriginalAside, // replace without exchange: original to its backup name
    MoveNewIntoPlace, // replace without exchange: new item to the original's name
    RemoveBackup, // replace: removing the old item or the backup
    RemoveReplacementFolder, // atomic copy: removing the temporary folder
};

// Every step, in the order above: for tests that fail or stop an operation at each in turn.
inline constexpr std::array allFaultSteps {
    FaultStep::CreateTemporaryFile,
    FaultStep::WriteData,
    FaultStep::SyncFile,
    FaultStep::RenameIntoPlace,
    FaultStep::SyncFolder,
    FaultStep::CreateReplacementFolder,
    FaultStep::CopyItem,
    FaultStep::ExchangeItems,
    FaultStep::MoveOriginalAside,
    FaultStep::MoveNewIntoPlace,
    FaultStep::RemoveBackup,
    FaultStep::RemoveReplacementFolder,
};

QString faultStepName(FaultStep step);

// Answers the errno value to inject at \a step for \a path, or 0 to let it run.
using FaultHook = std::function<int(FaultStep step, const QString &path)>;

/*!
    \brief Installs a fault hook for its lifetime (tests only). Not nestable; one at a time.

    \note The hook is process-wide and called from whichever thread runs the operation.
*/
class ScopedFaultHook
{
public:
    explicit ScopedFaultHook(FaultHook hook);
    ~ScopedFaultHook();
    ScopedFaultHook(const ScopedFaultHook &) = delete;
    ScopedFaultHook &operator=(const ScopedFaultHook &) = delete;
};

// The errno value the installed hook injects at \a step, or 0 (also when no hook is installed).
int injectedFault(FaultStep step, const QString &path);

} // namespace Platform::FileSystem
