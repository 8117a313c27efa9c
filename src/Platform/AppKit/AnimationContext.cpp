/*
 * Groups property animations and runs a group's completion after the last of them. Open groups sit
 * on a stack whose top is the current context, and each shares an AnimationGroupState with its
 * running animations. endGrouping() destroys the context, but the state lives on in the callbacks
 * until the pending count reaches zero. An inner group counts as pending in its outer one until
 * its own completion has run, which orders nested completions from the inside out.
 */
#include "Platform/AppKit/AnimationContext.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"

#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QTimer>

#include <vector>

namespace Platform {

// What outlives the context object: the count of unfinished animations and whether the group
// has ended, so that the completion runs once both are done.
struct AnimationGroupState
{
    // Running animations plus ended inner groups whose completion has not run yet.
    int pending = 0;
    // While the group is open the count may drop to zero between two animations; this flag keeps
    // that from completing the group early.
    bool ended = false;
    bool completed = false;
    std::function<void()> completion;
    // Shared, because the outer context object may be gone before the inner completion runs.
    std::shared_ptr<AnimationGroupState> outer;

    static void finishOne(const std::shared_ptr<AnimationGroupState> &state)
    {
        --state->pending;
        completeIfDone(state);
    }

    static void completeIfDone(const std::shared_ptr<AnimationGroupState> &state)
    {
        if (!state->ended || state->pending > 0 || state->completed)
            return;
        state->completed = true;
        // Always later, never inside endGrouping() or an animation's signal; zero-second timers
        // fire in the order they were started, so completions keep the groups' order.
        QTimer::singleShot(0, QCoreApplication::instance(), [state] {
            // The completion runs before the outer group is counted down, so the outer one can
            // only be scheduled afterwards. Clearing the function releases what it captured.
            if (state->completion)
                state->completion();
            state->completion = nullptr;
            if (state->outer)
                finishOne(state->outer);
        });
    }
};

namespace {

std::vector<std::unique_ptr<AnimationContext>> &groupStack()
{
    static std::vector<std::unique_ptr<AnimationContext>> stack;
    return stack;
}

double g_durationScale = 1.0;

} // namespace

AnimationContext::AnimationContext()
    : m_state(std::make_shared<AnimationGroupState>())
{ }
AnimationContext::~AnimationContext() = default;

void AnimationContext::runAnimationGroup(
    const std::function<void(AnimationContext &context)> &changes, std::function<void()> completion)
{
    beginGrouping();
    AnimationContext *context = currentContext();
    // Set first, so that whoever adds to the group's completion inside the changes (a window
    // animation pausing the delayed invocations) wraps this handler instead of being replaced.
    if (completion)
        context->setCompletionHandler(std::move(completion));
    // A throwing change must not leave its group open, or later animations would join it. The
    // group is ended, its completion still comes, and the exception goes on to the caller.
    try {
        if (changes)
            changes(*context);
    } catch (...) {
        endGrouping();
        throw;
    }
    endGrouping();
}

void AnimationContext::beginGrouping()
{
    TAVREL_ASSERT_MAIN_THREAD();
    auto context = std::unique_ptr<AnimationContext>(new AnimationContext);
    // The duration is copied when the inner group opens; a later setDuration() on the outer group
    // does not reach it.
    if (!groupStack().empty()) {
        context->m_duration = groupStack().back()->m_duration;
        context->m_state->outer = groupStack().back()->m_state;
    }
    groupStack().push_back(std::move(context));
}

void AnimationContext::endGrouping()
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_SOFT_ASSERT_MSG(!groupStack().empty(),
                           QStringLiteral("endGrouping without beginGrouping"), return );
    // Taken off the stack first, so that the outer group is current again. The context object goes
    // at the end of this function and its lifetime() expires with it.
    std::unique_ptr<AnimationContext> context = std::move(groupStack().back());
    groupStack().pop_back();
    const std::shared_ptr<AnimationGroupState> state = context->m_state;
    state->completion = std::move(context->m_completionHandler);
    state->ended = true;
    // Counted before completeIfDone() can schedule the matching finishOne(). The outer group is
    // still open here, since groups end from the innermost outwards.
    if (state->outer)
        ++state->outer->pending;
    AnimationGroupState::completeIfDone(state);
}

AnimationContext *AnimationContext::currentContext()
{
    return groupStack().empty() ? nullptr : groupStack().back().get();
}

double AnimationContext::durationScale()
{
    return g_durationScale;
}

void AnimationContext::setDurationScale(double scale)
{
    g_durationScale = scale < 0 ? 0 : scale;
}

void AnimationContext::setCompletionHandler(std::function<void()> handler)
{
    m_completionHandler = std::move(handler);
}

void AnimationContext::animate(QObject *target, const QByteArray &property,
                               const QVariant &endValue)
{
    TAVREL_PARAMETER_ASSERT(target != nullptr);
    // Rounds to whole milliseconds: 0.25 s at scale 1 gives 250.5, cut to 250. Anything under half
    // a millisecond gives 0 and sets the value directly, without touching the pending count.
    const int milliseconds = int(m_duration * g_durationScale * 1000.0 + 0.5);
    if (milliseconds <= 0) {
        target->setProperty(property.constData(), endValue);
        return;
    }
    // The target is the parent, so the animation is deleted with it. No start value is set, so it
    // begins at the property's current value.
    auto *animation = new QPropertyAnimation(target, property, target);
    animation->setDuration(milliseconds);
    animation->setEndValue(endValue);
    ++m_state->pending;
    // Counted off once, whether the animation finishes or goes with its target.
    auto counted = std::make_shared<bool>(false);
    // Both connections below hold their own copy of this lambda, and an animation that finishes is
    // also destroyed. The shared flag lets only the first of the two signals lower the count.
    auto countOff = [state = m_state, counted] {
        if (*counted)
            return;
        *counted = true;
        AnimationGroupState::finishOne(state);
    };
    QObject::connect(animation, &QAbstractAnimation::finished, countOff);
    QObject::connect(animation, &QObject::destroyed, countOff);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void AnimationContext::animateProperty(QObject *target, const QByteArray &property,
                                       const QVariant &endValue)
{
    if (AnimationContext *context = currentContext()) {
        context->animate(target, property, endValue);
        return;
    }
    runAnimationGroup(
        [&](AnimationContext &context) { context.animate(target, property, endValue); });
}

} // namespace Platform
