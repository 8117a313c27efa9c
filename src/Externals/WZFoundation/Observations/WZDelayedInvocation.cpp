/*
 * Runs a block from a one-shot timer on the main run loop and lets a process-wide pause hold that
 * run back. schedule() arms the timer, and its callback either invokes the block or, during a
 * pause, leaves the invocation marked as scheduled. The pause state combines a counter with a set
 * of running animation contexts, and the end of either part posts the checkpoint notification.
 * Pausable invocations listen for it, check the whole pause state again and run if they are still
 * scheduled.
 */
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"

#include "Externals/WZFoundation/Observations/WZObservationSupport_p.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"

#include <QHash>
#include <QScopeGuard>

#include <chrono>

#include <execinfo.h>

namespace {

// The process-wide pause state; main thread only, so it has no lock.
struct PauseState
{
    long count = 0;
    struct AnimationEntry
    {
        std::shared_ptr<WZAnimationContext> context; // held strongly, compared by identity
        quint64 handlerId = 0;
    };
    // The key is the raw address, and the entry's strong reference keeps the context alive, so
    // that address cannot be reused by another context while the entry exists.
    QHash<const WZAnimationContext *, AnimationEntry> animations;
    quint64 nextHandlerId = 1;
    WZAnimationContextProvider provider;
};

PauseState &pauseState()
{
    static PauseState state;
    return state;
}

// A post means that one source of pauses has ended, not that none is left. If the count drops to 0
// while an animation is still running, listeners see an active pause and wait for the next post.
void postCheckpoint()
{
    Platform::NotificationCenter::defaultCenter().post(WZDelayedInvocationCheckpointNotification);
}

// The completion handler installed on an animation context. A named type, so that a later
// ordering in the same context can recognise it and count the context once.
struct AnimationCompletion
{
    quint64 id = 0;
    // Weak because the context stores this handler: a strong pointer would make the context own
    // itself.
    std::weak_ptr<WZAnimationContext> context;
    std::function<void()> previous;

    void operator()() const
    {
        // Another party's handler keeps running: ours is chained after it, never in its place.
        if (previous)
            previous();
        const std::shared_ptr<WZAnimationContext> strong = context.lock();
        PauseState &state = pauseState();
        // The entry may already be gone, for instance when an earlier handler of ours, chained in
        // previous, has just removed it. Returning here avoids a second checkpoint for the same
        // context.
        if (!strong || !state.animations.contains(strong.get()))
            return;
        state.animations.remove(strong.get());
        if (state.animations.isEmpty())
            postCheckpoint();
    }
};

// Negative delays become 0, so a timer never gets a deadline in the past; 0.1 gives 100000000 ns.
std::chrono::nanoseconds secondsToDuration(double seconds)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds > 0 ? seconds : 0.0));
}

QStringList callStackSymbols()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    QStringList symbols;
    // backtrace_symbols() returns one allocation that holds both the array and its strings, so
    // only the array is freed. If it returns null, the trace stays empty.
    if (char **names = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            symbols.append(QString::fromLocal8Bit(names[i]));
        free(names);
    }
    return symbols;
}

} // namespace

WZAnimationContext::~WZAnimationContext() = default;

WZDelayedInvocation::WZDelayedInvocation(Block block, quint64 options, const QString &name)
    : m_block(std::move(block))
    , m_options(options)
    , m_name(name)
{
    // Tests the member, since the parameter has already been moved from.
    TAVREL_PARAMETER_ASSERT(m_block);
    if (!(m_options & OptionNotPausable)) {
        // Removed in the destructor, on the main thread, before this object is gone.
        m_checkpointToken = Platform::NotificationCenter::defaultCenter().addObserver(
            WZDelayedInvocationCheckpointNotification, nullptr,
            [this](const Platform::Notification &) { checkpointForNotification(); },
            QStringLiteral("WZDelayedInvocation"));
    }
}

WZDelayedInvocation::WZDelayedInvocation(Block block, const QString &name)
    : WZDelayedInvocation(std::move(block), 0, name)
{ }

WZDelayedInvocation::~WZDelayedInvocation()
{
    // The token is 0 for an invocation that is not pausable. Otherwise the observer goes first,
    // because its callback holds a bare this pointer.
    if (m_checkpointToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_checkpointToken);
    cancel();
}

std::shared_ptr<WZDelayedInvocation>
WZDelayedInvocation::delayedInvocationWithBlock(Block block, quint64 options, const QString &name)
{
    return std::make_shared<WZDelayedInvocation>(std::move(block), options, name);
}

std::shared_ptr<WZDelayedInvocation>
WZDelayedInvocation::delayedInvocationWithBlock(Block block, const QString &name)
{
    return delayedInvocationWithBlock(std::move(block), 0, name);
}

std::shared_ptr<WZDelayedInvocation>
WZDelayedInvocation::scheduleDelayedInvocationWithBlock(Block block, quint64 options,
                                                        const QString &name)
{
    auto invocation = delayedInvocationWithBlock(std::move(block), options, name);
    invocation->schedule();
    return invocation;
}

std::shared_ptr<WZDelayedInvocation>
WZDelayedInvocation::scheduleDelayedInvocationWithBlock(Block block, const QString &name)
{
    return scheduleDelayedInvocationWithBlock(std::move(block), 0, name);
}

std::shared_ptr<WZDelayedInvocation>
WZDelayedInvocation::delayedInvocationWithTarget(Platform::Object *target,
                                                 std::function<void(Platform::Object *)> selector,
                                                 quint64 options, const QString &name)
{
    TAVREL_PARAMETER_ASSERT(selector);
    Platform::WeakRef<Platform::Object> weakTarget(target);
    return delayedInvocationWithBlock(
        [weakTarget, selector = std::move(selector)] {
            if (Platform::Object *strong = weakTarget.get())
                selector(strong);
        },
        options, name);
}

std::shared_ptr<WZDelayedInvocation> WZDelayedInvocation::delayedInvocationWithTarget(
    Platform::Object *target, std::function<void(Platform::Object *)> selector, const QString &name)
{
    return delayedInvocationWithTarget(target, std::move(selector), 0, name);
}

void WZDelayedInvocation::schedule()
{
    if (m_options & OptionTrace)
        WZObservationSupport::logDebug(
            __FILE__, __LINE__, Q_FUNC_INFO,
            QStringLiteral("### Schedule delayed invocation %1").arg(description()));
    TAVREL_SOFT_ASSERT_MSG(!m_executing, QStringLiteral("Delayed invocation is already executing"),
                           return );
    // Comes before the pending check, so a repeated request replaces the trace although the
    // running timer is kept.
    if (m_options & OptionTrace)
        m_trace = callStackSymbols();
    if (m_scheduled)
        return;

    // Unset modes fall back to the default mode, while modes explicitly set to an empty value fail
    // the assertion below.
    const Platform::RunLoopModes modes = m_runLoopModes.value_or(Platform::RunLoopMode::Default);
    TAVREL_ASSERT(modes != Platform::RunLoopModes(), QStringLiteral("No run loop mode specified"));

    dropTimer();
    // The timer lives no longer than this invocation (the destructor invalidates it), so the
    // callback may use `this`.
    m_timer = Platform::Timer::make(secondsToDuration(m_delay.value_or(0.0)), false,
                                    [this](Platform::Timer &) { checkpointForTimer(); });
    Platform::RunLoop::main().addTimer(m_timer, modes);
    // Clearing the two end states makes the invocation reusable: it can be scheduled again after
    // it has finished or been cancelled.
    m_scheduled = true;
    m_cancelled = false;
    m_finished = false;
}

void WZDelayedInvocation::checkpointForTimer()
{
    TAVREL_ASSERT(Platform::isMainThread(), QStringLiteral("Wrong thread for checkpoint"));
    // m_scheduled stays true on this path. That is what lets checkpointForNotification() run the
    // block later, and what makes further schedule() calls return early in the meantime.
    if (!(m_options & OptionNotPausable) && WZDelayedInvocationIsPauseActive())
        return; // waits, scheduled with a spent timer, for the checkpoint notification
    invoke();
}

void WZDelayedInvocation::checkpointForNotification()
{
    TAVREL_ASSERT(Platform::isMainThread(), QStringLiteral("Wrong thread for checkpoint"));
    // The pause is tested again because another listener of the same post may have started a new
    // one, and because the other source of pauses may still be active.
    if (!m_scheduled || WZDelayedInvocationIsPauseActive())
        return;
    invoke();
}

void WZDelayedInvocation::invoke()
{
    if (m_options & OptionTrace)
        WZObservationSupport::logDebug(
            __FILE__, __LINE__, Q_FUNC_INFO,
            QStringLiteral("### Invoke invocation %1").arg(description()));
    {
        m_executing = true;
        // The guard clears the flag even if the block throws; otherwise each later schedule()
        // would be refused as already executing.
        const auto done = qScopeGuard([this] { m_executing = false; });
        m_block();
    }
    // Cleared only after the block returns, so isScheduled() is normally still true while the
    // block runs.
    m_scheduled = false;
    m_finished = true;
    dropTimer();
}

void WZDelayedInvocation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_scheduled = false;
    dropTimer();
}

void WZDelayedInvocation::dropTimer()
{
    if (m_timer) {
        // Invalidated before the pointer is released, so the callback, which uses a bare this
        // pointer, cannot fire afterwards.
        m_timer->invalidate();
        m_timer.reset();
    }
}

QString WZDelayedInvocation::description() const
{
    const QString timer = m_timer ? WZObservationSupport::baseDescription("Timer", m_timer.get())
                                  : QStringLiteral("(null)");
    return WZObservationSupport::baseDescription("WZDelayedInvocation", this)
        + QStringLiteral("{name=%1, executing=%2, scheduled=%3, finished=%4, timer=%5}")
              .arg(m_name)
              .arg(int(m_executing))
              .arg(int(m_scheduled))
              .arg(int(m_finished))
              .arg(timer);
}

// Either source is enough: a count of 0 with one animation entry is still a pause.
bool WZDelayedInvocationIsPauseActive()
{
    const PauseState &state = pauseState();
    return state.count != 0 || !state.animations.isEmpty();
}

void WZDelayedInvocationIncreasePauseCount()
{
    ++pauseState().count;
}

void WZDelayedInvocationDecreasePauseCount()
{
    PauseState &state = pauseState();
    TAVREL_ASSERT(state.count > 0, QStringLiteral("Invalid pause count: %1").arg(state.count));
    // Nested pauses end together with the last one: going from 2 to 1 posts nothing, from 1 to 0
    // posts once.
    if (--state.count == 0)
        postCheckpoint();
}

void WZDelayedInvocationRegisterPauseWithDuration(double seconds)
{
    WZDelayedInvocationIncreasePauseCount();
    // The modal-panel mode is included so that the pause can also end while a modal session is
    // running.
    Platform::Timer::schedule(
        secondsToDuration(seconds), false,
        [](Platform::Timer &) { WZDelayedInvocationDecreasePauseCount(); },
        Platform::RunLoopMode::Default | Platform::RunLoopMode::ModalPanel);
}

void WZDelayedInvocationPausedDuringBlock(const std::function<void()> &block)
{
    WZDelayedInvocationIncreasePauseCount();
    // Created after the increase, so each increase is paired with one decrease. Using a timer
    // keeps the pause active after the block returns, until the run loop gets to fire it.
    const auto endPause = qScopeGuard([] {
        Platform::Timer::schedule(
            std::chrono::nanoseconds(0), false,
            [](Platform::Timer &) { WZDelayedInvocationDecreasePauseCount(); },
            Platform::RunLoopMode::Default | Platform::RunLoopMode::ModalPanel);
    });
    if (block)
        block();
}

void WZDelayedInvocationAddPauseForWindowAnimation()
{
    PauseState &state = pauseState();
    const std::shared_ptr<WZAnimationContext> context = state.provider ? state.provider() : nullptr;
    if (!context)
        return;
    const auto found = state.animations.constFind(context.get());
    if (found != state.animations.constEnd()) {
        const std::function<void()> current = context->completionHandler();
        // target() yields a pointer only if the stored callable is exactly our type. If someone
        // has replaced or wrapped our handler since, it is null and a new handler is installed
        // around the current one.
        const AnimationCompletion *installed = current.target<AnimationCompletion>();
        if (installed && installed->id == found->handlerId)
            return; // a context is counted once however many windows it orders
    }
    AnimationCompletion completion;
    completion.id = state.nextHandlerId++;
    completion.context = context;
    completion.previous = context->completionHandler();
    const quint64 id = completion.id;
    context->setCompletionHandler(std::move(completion));
    // For a context that is already listed, this overwrites the entry with the new handler id, so
    // the context still counts once.
    state.animations.insert(context.get(), { context, id });
}

void WZDelayedInvocationSetAnimationContextProvider(WZAnimationContextProvider provider)
{
    pauseState().provider = std::move(provider);
}
