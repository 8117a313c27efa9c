#pragma once

#include "Platform/Foundation/Error.h"

#include <functional>

/*!
    \brief Performs the recovery an error offers: its block gets the error and the index of the
    chosen recovery option and answers whether recovery succeeded.

    Stored in an error's user info under Platform::RecoveryAttempterErrorKey by the constructors
    of NSError+WZRecovery.h; whoever presents the error calls it with the button the user chose.
    Immutable after construction; any thread.
*/
class WZRecoveryAttempterTrampoline : public Platform::ErrorRecoveryAttempter
{
public:
    using Block = std::function<bool(const Platform::Error &error, quint64 optionIndex)>;
    // Called after the block answered, with that answer and the caller's context.
    using DidRecoverCallback = std::function<void(bool didRecover, void *contextInfo)>;

    // \a block must be set (hard assertion "Invalid parameter not satisfying: block").
    explicit WZRecoveryAttempterTrampoline(Block block);

    const Block &block() const { return m_block; }

    // The block's answer for (error, index).
    bool attemptRecoveryFromError(const Platform::Error &error, quint64 optionIndex) const;
    // Asks the block, then calls \a delegate (when set) with the answer and \a contextInfo: the
    // sheet form of the recovery call.
    void attemptRecoveryFromError(const Platform::Error &error, quint64 optionIndex,
                                  const DidRecoverCallback &delegate, void *contextInfo) const;

    bool attemptRecovery(const Platform::Error &error, int optionIndex) override;

private:
    Block m_block;
};
