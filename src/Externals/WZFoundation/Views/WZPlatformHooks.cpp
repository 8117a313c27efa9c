#include "Externals/WZFoundation/Views/WZPlatformHooks.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZMajorEventObservation.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/EventMonitor.h"
#include "Platform/Foundation/MainThread.h"

#include <memory>
#include <unordered_map>

using Platform::AnimationContext;
using Platform::EventMonitor;
using Platform::EventMonitorReply;

namespace {

// Every major event reaches the observation's handler and passes on.
class MajorEventHook final : public WZLocalEventMonitor
{
public:
    quint64 addLocalMonitorForEvents(quint64 mask,
                                     std::function<void(const QEvent &)> handler) override
    {
        return EventMonitor::shared().addLocalMonitorForEvents(
            mask, [handler = std::move(handler)](QEvent &event, Platform::EventType) {
                handler(event);
                return EventMonitorReply::pass();
            });
    }

    void removeMonitor(quint64 token) override { EventMonitor::shared().removeMonitor(token); }
};

// The kit's view of an open group: one per group, so that the kit counts a group once however
// often it asks. Holds the group only while it lives.
class DelayedInvocationGroup final : public WZAnimationContext
{
public:
    DelayedInvocationGroup(AnimationContext *group, std::weak_ptr<const void> lifetime)
        : m_group(group)
        , m_lifetime(std::move(lifetime))
    { }
    bool isAlive() const { return !m_lifetime.expired(); }
    std::function<void()> completionHandler() const override
    {
        return isAlive() ? m_group->completionHandler() : std::function<void()>();
    }
    void setCompletionHandler(std::function<void()> handler) override
    {
        if (isAlive())
            m_group->setCompletionHandler(std::move(handler));
    }

private:
    AnimationContext *m_group;
    std::weak_ptr<const void> m_lifetime;
};

std::shared_ptr<WZAnimationContext> currentDelayedInvocationGroup()
{
    // Keyed by the group's address; an entry whose group ended is stale and is replaced.
    static std::unordered_map<const AnimationContext *, std::weak_ptr<DelayedInvocationGroup>>
        groups;
    AnimationContext *current = AnimationContext::currentContext();
    if (!current)
        return nullptr;
    std::erase_if(groups, [](const auto &entry) {
        const std::shared_ptr<DelayedInvocationGroup> group = entry.second.lock();
        return !group || !group->isAlive();
    });
    std::weak_ptr<DelayedInvocationGroup> &slot = groups[current];
    std::shared_ptr<DelayedInvocationGroup> group = slot.lock();
    if (!group) {
        group = std::make_shared<DelayedInvocationGroup>(current, current->lifetime());
        slot = group;
    }
    return group;
}

} // namespace

namespace WZPlatformHooks {

void install()
{
    TAVREL_ASSERT_MAIN_THREAD();
    static MajorEventHook hook;
    WZMajorEventObservation::setLocalEventMonitor(&hook);
    WZDelayedInvocationSetAnimationContextProvider(currentDelayedInvocationGroup);
}

} // namespace WZPlatformHooks
