#pragma once

#include "Platform/Foundation/OperationQueue.h"

#include <QThread>

#include <atomic>
#include <memory>

namespace TavrelTest {

// Holds an operation queue (a project's background queue) until released; the wait is bounded
// so that a failing test cannot hang the suite. The flags are shared with the operation, which
// may look at them once more after the blocker has gone.
class QueueBlocker
{
public:
    explicit QueueBlocker(Platform::OperationQueue &queue)
    {
        queue.addOperationWithBlock([flags = m_flags] {
            flags->started = true;
            for (int turns = 0; !flags->released && turns < 5'000'000; ++turns)
                QThread::yieldCurrentThread();
        });
    }
    ~QueueBlocker() { m_flags->released = true; }
    QueueBlocker(const QueueBlocker &) = delete;
    QueueBlocker &operator=(const QueueBlocker &) = delete;
    bool started() const { return m_flags->started; }

private:
    struct Flags
    {
        std::atomic_bool started { false };
        std::atomic_bool released { false };
    };
    std::shared_ptr<Flags> m_flags = std::make_shared<Flags>();
};

} // namespace TavrelTest
