/*
 * Keeps one process-wide hook, which ScopedFaultHook sets and clears and injectedFault() consults.
 * The mutex guards the function object, and the atomic flag lets a step skip that mutex while no
 * hook is set.
 */
#include "Platform/FileSystem/FaultInjection.h"

#include <atomic>
#include <mutex>

namespace Platform::FileSystem {

namespace {
std::atomic<bool> g_hookInstalled { false };
std::mutex g_hookMutex;
FaultHook g_hook;
} // namespace

QString faultStepName(FaultStep step)
{
    switch (step) {
    case FaultStep::CreateTemporaryFile:
        return QStringLiteral("CreateTemporaryFile");
    case FaultStep::WriteData:
        return QStringLiteral("WriteData");
    case FaultStep::SyncFile:
        return QStringLiteral("SyncFile");
    case FaultStep::RenameIntoPlace:
        return QStringLiteral("RenameIntoPlace");
    case FaultStep::SyncFolder:
        return QStringLiteral("SyncFolder");
    case FaultStep::CreateReplacementFolder:
        return QStringLiteral("CreateReplacementFolder");
    case FaultStep::CopyItem:
        return QStringLiteral("CopyItem");
    case FaultStep::ExchangeItems:
        return QStringLiteral("ExchangeItems");
    case FaultStep::MoveOriginalAside:
        return QStringLiteral("MoveOriginalAside");
    case FaultStep::MoveNewIntoPlace:
        return QStringLiteral("MoveNewIntoPlace");
    case FaultStep::RemoveBackup:
        return QStringLiteral("RemoveBackup");
    case FaultStep::RemoveReplacementFolder:
        return QStringLiteral("RemoveReplacementFolder");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

ScopedFaultHook::ScopedFaultHook(FaultHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
    // An empty hook leaves the flag false, so steps keep taking the short path.
    g_hookInstalled.store(bool(g_hook));
}

ScopedFaultHook::~ScopedFaultHook()
{
    std::lock_guard lock(g_hookMutex);
    g_hook = nullptr;
    g_hookInstalled.store(false);
}

int injectedFault(FaultStep step, const QString &path)
{
    if (!g_hookInstalled.load())
        return 0;
    // The hook runs as a copy, outside the lock: one that itself reached injectedFault() would
    // otherwise deadlock on the non-recursive mutex. A copy may thus still be running after the
    // destructor returns.
    FaultHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    // The hook may have been cleared between the flag check and the lock, and calling an empty
    // std::function throws.
    return hook ? hook(step, path) : 0;
}

} // namespace Platform::FileSystem
