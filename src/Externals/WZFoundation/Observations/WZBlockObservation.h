#pragma once

#include "Externals/WZFoundation/Observations/WZCancellable.h"

#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/KeyValueObserver.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class WZDeallocObservation;
class WZDelayedInvocation;

// The kit's observing options, combined with the platform's (New 0x1, Old 0x2, Initial 0x4,
// Prior 0x8). The whole value goes to the platform registration unchanged.
// Drops a change whose old and new values are equal. The filter applies whenever the options
// share ANY bit with this value, so asking for New or Old alone filters too.
inline constexpr Platform::KeyValueObservingOptions WZKeyValueObservingOptionEqualCheck = 0x103;
// Drops every change that is not a plain setting (to-many insertions, removals, replacements).
inline constexpr Platform::KeyValueObservingOptions WZKeyValueObservingOptionNoMutation = 0x200;
// Merges the changes of a burst and delivers them once, on a later pass of the run loop.
inline constexpr Platform::KeyValueObservingOptions WZKeyValueObservingOptionDeferred = 0x400;

/*!
    \brief Watches one key path of one object and calls a block with each change.

    \code
    auto observation = WZBlockObservation::observationWithObject(
        quotation, u"name"_s, WZKeyValueObservingOptionEqualCheck,
        [this](WZBlockObservation &, const Platform::KeyValueChangeRecord &change) { ... });
    ...
    observation->cancel();
    \endcode

    With WZKeyValueObservingOptionDeferred the changes of one pass are merged (the first old
    value, the last new value and kind, the union of the indexes) and delivered once through the
    pausable delayed invocation "WZBlockObservation delayedInvocation". The equality filter is
    applied to each change as it arrives, never to the merged one. A change that the block makes
    during a deferred delivery is delivered on a later pass; it is never lost.

    The observed object is not owned. The observation cancels itself, with a Warning line, when the
    object is destroyed. Release it cancelled: a live one reports a soft assertion and cancels.

    \note Main thread for deferred delivery; immediate delivery happens on the changing thread.
*/
class WZBlockObservation final : public WZCancellable,
                                 public Platform::KeyValueObserver,
                                 public std::enable_shared_from_this<WZBlockObservation>
{
    struct PrivateTag
    {
    };

public:
    using Block = std::function<void(WZBlockObservation &, const Platform::KeyValueChangeRecord &)>;

    // Hard parameter assertions on \a object, \a keyPath and \a block, in that order. A platform
    // Initial notification arrives before this returns.
    [[nodiscard]] static std::shared_ptr<WZBlockObservation>
    observationWithObject(Platform::Object *object, const QString &keyPath,
                          Platform::KeyValueObservingOptions options, Block block);

    WZBlockObservation(PrivateTag, Platform::Object *object, const QString &keyPath,
                       Platform::KeyValueObservingOptions options, Block block);
    ~WZBlockObservation() override;

    void cancel() override;
    bool isCancelled() const override { return m_cancelled.load(); }

    void observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &change,
                                void *context) override;

    Platform::Object *object() const { return m_object; }
    QString keyPath() const { return m_keyPath; }
    Platform::KeyValueObservingOptions options() const { return m_options; }
    // Present only with the Deferred option.
    WZDelayedInvocation *delayedInvocation() const { return m_delayedInvocation.get(); }
    // The pending merged change while a deferred delivery is scheduled.
    std::optional<Platform::KeyValueChangeRecord> lastChange() const { return m_lastChange; }

    // "<WZBlockObservation: 0x...>{object=..., keyPath=...}".
    QString description() const;

private:
    void setUp();
    void deliverDeferred();

    Platform::Object *m_object;
    QString m_keyPath;
    const Platform::KeyValueObservingOptions m_options;
    Block m_block;
    std::atomic<bool> m_cancelled { false };
    std::shared_ptr<WZDelayedInvocation> m_delayedInvocation;
    std::optional<Platform::KeyValueChangeRecord> m_lastChange;
    std::shared_ptr<WZDeallocObservation> m_objectDeallocObservation;
};
