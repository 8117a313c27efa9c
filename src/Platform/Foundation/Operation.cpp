/*
 * Runs a block of work and reports its end: execute() calls the block unless the operation was
 * cancelled, logs a std::exception thrown from it, and goes on to finish(), which drops the block
 * and then calls the completion block. A cancelled operation can reach finish() through execute()
 * or straight from its queue.
 */
#include "Platform/Foundation/Operation.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/PlatformLogging.h"

namespace Platform {

Operation::Operation(std::function<void(const Operation &)> block)
    : m_block(std::move(block))
{ }

Operation::~Operation() = default;

std::shared_ptr<Operation> Operation::make(std::function<void()> block)
{
    // Checked before wrapping, since the lambda below would make even an empty block look set.
    TAVREL_PARAMETER_ASSERT(block);
    return make([block = std::move(block)](const Operation &) { block(); });
}

std::shared_ptr<Operation> Operation::make(std::function<void(const Operation &)> block)
{
    TAVREL_PARAMETER_ASSERT(block);
    return std::shared_ptr<Operation>(new Operation(std::move(block)));
}

void Operation::setCompletionBlock(std::function<void()> completion)
{
    QMutexLocker locker(&m_mutex);
    m_completion = std::move(completion);
}

void Operation::execute()
{
    if (!isCancelled()) {
        try {
            m_block(*this);
        } catch (const InternalInconsistency &e) {
            TAVREL_LOG(lcPlatformRunLoop, Error).noquote() << "Operation failed:" << e.reason();
        } catch (const std::exception &e) {
            TAVREL_LOG(lcPlatformRunLoop, Error).noquote()
                << "Operation failed:" << QString::fromUtf8(e.what());
        }
    }
    finish();
}

void Operation::finish()
{
    // Taken out under the lock but called after it, so the completion block may itself call
    // cancel() or setCompletionBlock(), which lock m_mutex.
    std::function<void()> completion;
    {
        QMutexLocker locker(&m_mutex);
        completion = std::move(m_completion);
        m_completion = nullptr;
        // The block and what it captured go with the work.
        m_block = nullptr;
    }
    m_state.store(State::Finished);
    if (completion)
        completion();
}

} // namespace Platform
