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
class WZDelegateObservation;

namespace Platform {
class Object;
}

/*!
    \brief The message a delegate observation sends to its observer: a name (for descriptions and
    failures) and the member function it stands for, which takes the observation and the change.

    \code
    const auto selector = WZObservationSelector::of<Inspector>(
        u"nameDidChange:change:"_s, &Inspector::nameDidChange);
    \endcode
*/
class WZObservationSelector
{
public:
    using Method = std::function<void(Platform::Object &observer, WZDelegateObservation &,
                                      const Platform::KeyValueChangeRecord &)>;

    WZObservationSelector() = default;
    WZObservationSelector(const QString &name, Method method);

    // The member \a member of class \a T. Sending it to an observer that is not a \a T raises
    // Platform::InternalInconsistency "unrecognized selector sent to instance"; a null member
    // gives a null selector.
    template<class T>
    [[nodiscard]] static WZObservationSelector
    of(const QString &name,
       void (T::*member)(WZDelegateObservation &, const Platform::KeyValueChangeRecord &))
    {
        if (!member)
            return {};
        return WZObservationSelector(name,
                                     [name, member](Platform::Object &observer,
                                                    WZDelegateObservation &observation,
                                                    const Platform::KeyValueChangeRecord &change) {
                                         T *receiver = dynamic_cast<T *>(&observer);
                                         if (!receiver)
                                             unrecognizedSelector(name, observer);
                                         (receiver->*member)(observation, change);
                                     });
    }

    // Null without a name or without a method.
    bool isNull() const { return m_name.isEmpty() || !m_method; }
    QString name() const { return m_name; }
    void send(Platform::Object &observer, WZDelegateObservation &observation,
              const Platform::KeyValueChangeRecord &change) const;

private:
    [[noreturn]] static void unrecognizedSelector(const QString &name,
                                                  const Platform::Object &observer);

    QString m_name;
    Method m_method;
};

/*!
    \brief Watches one key path of one object and sends a selector to an observer with each
    change: the delegate form of WZBlockObservation.

    The options are the block form's (WZKeyValueObservingOptionEqualCheck, ...Deferred, and the
    platform's bits), except that WZKeyValueObservingOptionNoMutation is not applied: every kind of
    change is delivered. With the Deferred option the changes of one pass are merged and sent once
    through the pausable delayed invocation "WZDelegateObservation delayedInvocation"; a change the
    observer makes during that delivery is sent on a later pass, never lost.

    Neither the observed object nor the observer is owned. The observation cancels itself, with a
    Warning line, when either of them is destroyed. Release it cancelled: a live one reports a
    soft assertion and cancels.

    \note Main thread for deferred delivery; immediate delivery happens on the changing thread.
*/
class WZDelegateObservation final : public WZCancellable,
                                    public Platform::KeyValueObserver,
                                    public std::enable_shared_from_this<WZDelegateObservation>
{
    struct PrivateTag
    {
    };

public:
    // Hard parameter assertions on \a object, \a keyPath, \a observer and \a selector, in that
    // order. A platform Initial notification arrives before this returns.
    [[nodiscard]] static std::shared_ptr<WZDelegateObservation>
    observationWithObject(Platform::Object *object, const QString &keyPath,
                          Platform::KeyValueObservingOptions options, Platform::Object *observer,
                          const WZObservationSelector &selector);

    WZDelegateObservation(PrivateTag, Platform::Object *object, const QString &keyPath,
                          Platform::KeyValueObservingOptions options, Platform::Object *observer,
                          const WZObservationSelector &selector);
    ~WZDelegateObservation() override;

    void cancel() override;
    bool isCancelled() const override { return m_cancelled.load(); }

    void observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &change,
                                void *context) override;

    Platform::Object *object() const { return m_object; }
    QString keyPath() const { return m_keyPath; }
    Platform::KeyValueObservingOptions options() const { return m_options; }
    Platform::Object *observer() const { return m_observer; }
    WZObservationSelector selector() const { return m_selector; }
    // Present only with the Deferred option.
    WZDelayedInvocation *delayedInvocation() const { return m_delayedInvocation.get(); }
    // The pending merged change while a deferred delivery is scheduled.
    std::optional<Platform::KeyValueChangeRecord> lastChange() const { return m_lastChange; }

    // "<WZDelegateObservation: 0x...>{object=..., keyPath=..., observer=..., selector=...}".
    QString description() const;

private:
    void setUp();
    void send(const Platform::KeyValueChangeRecord &change);
    void deliverDeferred();

    Platform::Object *m_object;
    QString m_keyPath;
    const Platform::KeyValueObservingOptions m_options;
    Platform::Object *m_observer;
    WZObservationSelector m_selector;
    std::atomic<bool> m_cancelled { false };
    std::shared_ptr<WZDelayedInvocation> m_delayedInvocation;
    std::optional<Platform::KeyValueChangeRecord> m_lastChange;
    std::shared_ptr<WZDeallocObservation> m_objectDeallocObservation;
    std::shared_ptr<WZDeallocObservation> m_observerDeallocObservation;
};
