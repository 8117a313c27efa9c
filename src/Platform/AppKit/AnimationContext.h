#pragma once

#include <QByteArray>
#include <QVariant>

#include <functional>
#include <memory>

class QObject;

namespace Platform {

/*!
    \brief Groups animations: a duration for the animations made inside it and a completion
    handler that runs once, after all of them have finished.

        Platform::AnimationContext::runAnimationGroup(
            [&](Platform::AnimationContext &context) {
                context.setDuration(0.2);
                context.animate(divider, "pos", QPoint(10, 0));
            },
            [] { ... the divider is in place ... });

    Grouping nests: a group ended inside another counts as one of the outer group's animations,
    so the outer completion comes after the inner one. Outside any group, animate() runs in a
    group of its own with the default duration (0.25 s).

    The completion handler always runs, exactly once: after the group's last animation finished
    (or was stopped), or, for a group without animations, on the next pass of the event loop.
    It never runs inside endGrouping(), so code after the group runs first.

    Duration scale: every duration is multiplied by durationScale() (1 by default). At 0 an
    animation sets its final value at once, and completions still come on the next pass in the
    order their groups ended; tests use 0 so that final states hold at once.

    \note Main thread only. Animations are QPropertyAnimations on the target's Qt property and
    stop when the target goes.
*/
class AnimationContext
{
public:
    static constexpr double DefaultDuration = 0.25;

    // Opens a group, makes \a completion its completion handler, runs \a changes with it (they
    // may replace or wrap the handler), and ends it.
    static void runAnimationGroup(const std::function<void(AnimationContext &context)> &changes,
                                  std::function<void()> completion = {});
    static void beginGrouping();
    // Ends the innermost group; a soft assertion when none is open.
    static void endGrouping();
    // The innermost open group, or null outside groups.
    static AnimationContext *currentContext();

    static double durationScale();
    static void setDurationScale(double scale);

    // Seconds, before scaling.
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    std::function<void()> completionHandler() const { return m_completionHandler; }
    void setCompletionHandler(std::function<void()> handler);

    // Animates \a property of \a target to \a endValue over the group's duration.
    void animate(QObject *target, const QByteArray &property, const QVariant &endValue);
    // animate() in the current group, or in a group of its own outside groups.
    static void animateProperty(QObject *target, const QByteArray &property,
                                const QVariant &endValue);

    // Expires when this group object goes (when its group ends), so that code keeping the
    // group's address can tell it from a later group at the same address.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    ~AnimationContext();

private:
    friend struct AnimationGroupState;
    AnimationContext();
    std::shared_ptr<struct AnimationGroupState> m_state;
    double m_duration = DefaultDuration;
    std::function<void()> m_completionHandler;
    std::shared_ptr<const void> m_lifetime = std::make_shared<char>(0);
};

} // namespace Platform
