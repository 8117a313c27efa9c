/*
 * Keeps a stack of open tasks whose changes run as closures on a serial queue, and folds that
 * stack into one fraction. The public calls pass their closures to Private::post, which queues
 * them at once or lets the calling thread's innermost batch collect them. Name and description
 * reads go through syncOnQueue, which flushes that batch and waits, while the fraction and the
 * cancel flag are atomics read directly. The closures hold a raw pointer to Private, so the
 * destructor has to drain the queue before Private goes.
 */
#include "Common/VKTProgressMonitor.h"
#include "Common/VKTProgressMonitorBatch.h"

#include "Common/KitLogging.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

namespace {

const QString progressMonitorKey = QStringLiteral("VKTProgressMonitorKey");

// The changes the calling thread holds back for one monitor (see VKTProgressMonitorBatch).
struct HeldChanges
{
    const VKTProgressMonitor *monitor = nullptr;
    // The monitor's queue, known once a change is held.
    std::shared_ptr<Platform::DispatchQueue> queue;
    std::vector<std::function<void()>> changes;
    // The least time between two sends; sinceSent measures it from the last send or from the start
    // of the batch.
    std::chrono::nanoseconds interval {};
    QElapsedTimer sinceSent;
    // The batch that was innermost when this one began; it becomes the thread's current one again
    // when this one ends.
    HeldChanges *outer = nullptr;
};

// Points into the innermost live batch of this thread, null when there is none. Being per thread,
// the held changes need no lock.
thread_local HeldChanges *t_heldChanges = nullptr;

// Queues what \a held holds, in one piece.
void sendHeldChanges(HeldChanges &held)
{
    // Restarts the interval even when nothing is held, so an empty send also delays the next one.
    held.sinceSent.start();
    if (held.changes.empty() || !held.queue)
        return;
    // The swap leaves held.changes empty and ready to collect again, while the shared pointer lets
    // the closure be copied without copying the changes.
    auto changes = std::make_shared<std::vector<std::function<void()>>>();
    changes->swap(held.changes);
    held.queue->async([changes] {
        for (const std::function<void()> &change : *changes)
            change();
    });
}

VKTProgressMonitor *threadMonitor()
{
    // The pointer is stored as void *, so it must be cast back to the same type that
    // setCurrentProgressMonitor() cast from. A missing entry gives null.
    return static_cast<VKTProgressMonitor *>(
        Platform::threadDictionary().value(progressMonitorKey).value<void *>());
}

QString pointerText(const void *pointer)
{
    return QStringLiteral("0x%1").arg(quintptr(pointer), 0, 16);
}

} // namespace

VKTProgressTask::VKTProgressTask(const QString &name, quint64 progressUnits)
    : m_name(name)
    , m_completeProgressUnits(progressUnits)
{ }

QString VKTProgressTask::debugDescription() const
{
    return QStringLiteral("<VKTProgressTask: %1> {name=%2, completeProgressUnits=%3, "
                          "progressUnits=%4}")
        .arg(pointerText(this), m_name)
        .arg(m_completeProgressUnits)
        .arg(m_progressUnits);
}

struct VKTProgressMonitor::Private
{
    const VKTProgressMonitor *owner = nullptr;
    std::shared_ptr<Platform::DispatchQueue> queue
        = Platform::DispatchQueue::makeSerial(QStringLiteral("VKTProgressMonitor"));
    // Touched on the queue only.
    QList<VKTProgressTask> stack;
    QString lastTaskName;
    double lastProgressPercent = 0.0;

    std::atomic<double> progressPercent { 0.0 };
    std::atomic_bool cancelled { false };

    // Guards observers and nextObserver, which are used from any thread, not just on the queue.
    mutable QMutex observersMutex;
    std::map<quint64, Observer> observers;
    quint64 nextObserver = 1;

    // Runs \a work on the queue and waits; inline when already there (an observer asking).
    // What the calling thread holds back goes first.
    void syncOnQueue(const std::function<void()> &work) const
    {
        // Waiting for a serial queue from its own work would never end, hence the direct call.
        if (queue->isCurrent()) {
            work();
            return;
        }
        if (t_heldChanges && t_heldChanges->monitor == owner)
            sendHeldChanges(*t_heldChanges);
        queue->sync(work);
    }

    // Queues \a change, or holds it back when the calling thread holds this monitor's changes.
    void post(std::function<void()> change) const
    {
        HeldChanges *held = t_heldChanges;
        // Only the innermost batch is asked. A change to another monitor goes straight to its
        // queue, which keeps the order because an outer batch was flushed when the inner one
        // began.
        if (!held || held->monitor != owner) {
            queue->async(std::move(change));
            return;
        }
        held->queue = queue;
        held->changes.push_back(std::move(change));
        // No timer runs: the time is checked only when a change arrives. With an interval of 50
        // ms, changes at 10 and 30 ms are held and one at 60 ms sends all three.
        if (held->sinceSent.nsecsElapsed() >= held->interval.count())
            sendHeldChanges(*held);
    }

    void notify(Property property) const
    {
        // The observers are copied under the lock and called without it, so an observer may add or
        // remove observers without a deadlock.
        std::vector<Observer> targets;
        {
            QMutexLocker locker(&observersMutex);
            for (const auto &entry : observers)
                targets.push_back(entry.second);
        }
        for (const Observer &observer : targets)
            observer(property);
    }

    QString currentTaskName() const
    {
        // Only a null name falls back to the last one; an empty name that is not null is returned
        // as it is.
        if (!stack.isEmpty() && !stack.last().name().isNull())
            return stack.last().name();
        return lastTaskName;
    }

    // On the queue.
    void updateProgressPercent()
    {
        if (stack.isEmpty()) {
            progressPercent = lastProgressPercent;
        } else {
            double p = 0.0;
            // The inner fraction counts as part of one unit of the task around it. With an inner
            // task at 5 of 10 and an outer one at 1 of 4, p is 0.5 and then (1 + 0.5) / 4 = 0.375.
            for (qsizetype i = stack.size() - 1; i >= 0; --i) {
                const VKTProgressTask &task = stack.at(i);
                const double done = double(task.progressUnits()) + p;
                if (task.completeProgressUnits() == 0)
                    p = done > 0.0 ? 1.0 : 0.0;
                else
                    p = std::clamp(done / double(task.completeProgressUnits()), 0.0, 1.0);
            }
            progressPercent = p;
            lastProgressPercent = p;
        }
        // Sent after every recalculation, even when the fraction came out the same.
        notify(Property::ProgressPercent);
    }
};

VKTProgressMonitor::VKTProgressMonitor()
    : d(std::make_unique<Private>())
{
    d->owner = this;
    d->stack.reserve(5);
}

VKTProgressMonitor::~VKTProgressMonitor()
{
    // An empty piece of work is enough: the queue is serial, so once it has run, every change
    // queued before it has finished using Private.
    d->syncOnQueue([] {});
}

bool VKTProgressMonitor::hasCurrentProgressMonitor()
{
    return threadMonitor() != nullptr;
}

VKTProgressMonitor *VKTProgressMonitor::currentProgressMonitor()
{
    VKTProgressMonitor *monitor = threadMonitor();
    if (!monitor)
        TAVREL_LOG(lcKit, Warning).noquote() << QStringLiteral("No progress monitor found");
    return monitor;
}

void VKTProgressMonitor::setCurrentProgressMonitor(VKTProgressMonitor *monitor)
{
    if (monitor)
        Platform::threadDictionary().insert(progressMonitorKey,
                                            QVariant::fromValue(static_cast<void *>(monitor)));
    else
        Platform::threadDictionary().remove(progressMonitorKey);
}

void VKTProgressMonitor::becomeCurrent()
{
    if (threadMonitor()) {
        TAVREL_LOG(lcKit, Warning).noquote()
            << QStringLiteral("Progress monitor is already active");
        return;
    }
    setCurrentProgressMonitor(this);
}

void VKTProgressMonitor::resignCurrent()
{
    if (threadMonitor() != this) {
        TAVREL_LOG(lcKit, Warning).noquote() << QStringLiteral("Progress monitor is not active");
        return;
    }
    setCurrentProgressMonitor(nullptr);
}

void VKTProgressMonitor::performBlock(const std::function<void()> &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    VKTProgressMonitor *const previous = threadMonitor();
    // Already current, so there is nothing to switch or restore.
    if (previous == this) {
        block();
        return;
    }
    struct Restore
    {
        // May be null; restoring then removes the thread's entry.
        VKTProgressMonitor *previous;
        ~Restore() { setCurrentProgressMonitor(previous); }
    } restore { previous };
    setCurrentProgressMonitor(this);
    block();
}

void VKTProgressMonitor::beginTask(quint64 units)
{
    d->post([d = d.get(), units] {
        // Read on the queue rather than in the caller, so a setTaskName() queued just before
        // already counts. The fraction is not recalculated here: a task with no units done adds 0
        // to the one around it.
        const QString name = d->stack.isEmpty() ? d->lastTaskName : d->stack.last().name();
        d->stack.append(VKTProgressTask(name, units));
    });
}

void VKTProgressMonitor::updateTask(quint64 units)
{
    d->post([d = d.get(), units] {
        if (d->stack.isEmpty()) {
            Platform::softAssertionFailed(
                __FILE__, __LINE__,
                QStringLiteral("Unable to update task, last was \"%1\"").arg(d->lastTaskName));
            return;
        }
        VKTProgressTask &task = d->stack.last();
        // Units are added to those already done: updates of 3 and 2 make 5.
        task.setProgressUnits(task.progressUnits() + units);
        // The excess is reported but kept in the task; 12 of 10 units still gives a fraction of
        // 1.0 because the calculation clamps it.
        if (task.progressUnits() > task.completeProgressUnits())
            Platform::softAssertionFailed(
                __FILE__, __LINE__,
                QStringLiteral("More progress than task has units in \"%1\": %2 > %3")
                    .arg(task.name())
                    .arg(task.progressUnits())
                    .arg(task.completeProgressUnits()));
        d->updateProgressPercent();
    });
}

void VKTProgressMonitor::endTask()
{
    // Observers are told on the calling thread both before and after the removal is queued. Off
    // the queue, one that asks taskName() in the first call still finds the ending task, and in
    // the second the state without it.
    d->notify(Property::TaskName);
    d->post([d = d.get()] {
        if (d->stack.isEmpty()) {
            Platform::softAssertionFailed(
                __FILE__, __LINE__,
                QStringLiteral("Unable to end task, last was \"%1\"").arg(d->lastTaskName));
            return;
        }
        d->stack.removeLast();
        d->updateProgressPercent();
    });
    d->notify(Property::TaskName);
}

void VKTProgressMonitor::setTaskName(const QString &name)
{
    d->post([d = d.get(), name] {
        if (!d->stack.isEmpty()) {
            d->stack.last().setName(name);
            if (!name.isNull()) {
                // Goes outward until a task with a name; null and empty both count as unnamed.
                // Naming the innermost of "Export", "", "" as "Page" gives "Export", "Page",
                // "Page".
                for (qsizetype i = d->stack.size() - 2; i >= 0; --i) {
                    if (!d->stack.at(i).name().isEmpty())
                        break;
                    d->stack[i].setName(name);
                }
            }
        }
        d->lastTaskName = name;
        d->notify(Property::TaskName);
    });
}

QString VKTProgressMonitor::taskName() const
{
    QString name;
    d->syncOnQueue([&] { name = d->currentTaskName(); });
    return name;
}

double VKTProgressMonitor::progressPercent() const
{
    // Does not wait for the queue, so it may lag behind updates the caller has just made.
    return d->progressPercent;
}

bool VKTProgressMonitor::isCancelled() const
{
    return d->cancelled;
}

void VKTProgressMonitor::setCancelled(bool cancelled)
{
    // The exchange is atomic, so of several threads setting the same new value only one notifies.
    // The flag bypasses queue and batch, so the work sees a cancel at once.
    if (d->cancelled.exchange(cancelled) != cancelled)
        d->notify(Property::Cancelled);
}

quint64 VKTProgressMonitor::addObserver(Observer observer)
{
    QMutexLocker locker(&d->observersMutex);
    const quint64 identifier = d->nextObserver++;
    d->observers.emplace(identifier, std::move(observer));
    return identifier;
}

void VKTProgressMonitor::removeObserver(quint64 identifier)
{
    QMutexLocker locker(&d->observersMutex);
    // An unknown identifier is ignored. A notify() that has already copied the observers may still
    // call this one after its removal.
    d->observers.erase(identifier);
}

QString VKTProgressMonitor::description() const
{
    QString name;
    QStringList tasks;
    d->syncOnQueue([&] {
        name = d->currentTaskName();
        for (const VKTProgressTask &task : d->stack)
            tasks.append(task.debugDescription());
    });
    // The fraction and the flag are read after the wait, so they may be newer than the task list
    // beside them.
    return QStringLiteral("<VKTProgressMonitor: %1> {taskName=%2, progressPercent=%3, "
                          "cancelled=%4, \n\ttasks=(%5)\n}")
        .arg(pointerText(this), name)
        .arg(progressPercent(), 0, 'f', 6)
        .arg(isCancelled() ? 1 : 0)
        .arg(tasks.join(QStringLiteral(", ")));
}

struct VKTProgressMonitorBatch::Held
{
    HeldChanges changes;
};

VKTProgressMonitorBatch::VKTProgressMonitorBatch(VKTProgressMonitor *monitor,
                                                 std::chrono::nanoseconds interval)
{
    // Leaving m_held null is what tells the destructor that this batch has nothing to undo or
    // send.
    if (!monitor)
        return;
    HeldChanges *outer = t_heldChanges;
    if (outer && outer->monitor == monitor)
        return;
    // What the outer batch holds for its monitor goes before anything this one lets through.
    if (outer)
        sendHeldChanges(*outer);
    m_held = std::make_unique<Held>();
    m_held->changes.monitor = monitor;
    m_held->changes.interval = interval;
    m_held->changes.sinceSent.start();
    m_held->changes.outer = outer;
    // Held lives on the heap, so this address stays valid until the destructor resets the pointer.
    t_heldChanges = &m_held->changes;
}

VKTProgressMonitorBatch::~VKTProgressMonitorBatch()
{
    if (!m_held)
        return;
    // Puts the outer batch back, so nested batches must end in the reverse order of their making.
    t_heldChanges = m_held->changes.outer;
    sendHeldChanges(m_held->changes);
}
