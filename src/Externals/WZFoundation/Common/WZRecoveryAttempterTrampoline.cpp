/*
 * Wraps a block as an error's recovery attempter. The two-argument attemptRecoveryFromError is the
 * one place that runs the block; the other entry points convert the index or forward the answer to
 * a callback.
 */
#include "Externals/WZFoundation/Common/WZRecoveryAttempterTrampoline.h"

#include "Platform/Foundation/Assertions.h"

WZRecoveryAttempterTrampoline::WZRecoveryAttempterTrampoline(Block block)
    : m_block(std::move(block))
{
    TAVREL_ASSERT(m_block, Platform::invalidParameterMessage("block"));
}

bool WZRecoveryAttempterTrampoline::attemptRecoveryFromError(const Platform::Error &error,
                                                             quint64 optionIndex) const
{
    return m_block ? m_block(error, optionIndex) : false;
}

void WZRecoveryAttempterTrampoline::attemptRecoveryFromError(const Platform::Error &error,
                                                             quint64 optionIndex,
                                                             const DidRecoverCallback &delegate,
                                                             void *contextInfo) const
{
    // The block has finished before the delegate is called, and both run within this call.
    const bool recovered = attemptRecoveryFromError(error, optionIndex);
    if (delegate)
        delegate(recovered, contextInfo);
}

bool WZRecoveryAttempterTrampoline::attemptRecovery(const Platform::Error &error, int optionIndex)
{
    // Refused before the cast, because -1 would become 18446744073709551615 as a quint64 and reach
    // the block as an option index.
    if (optionIndex < 0)
        return false;
    return attemptRecoveryFromError(error, quint64(optionIndex));
}
