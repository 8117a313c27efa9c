#include "Externals/WZFoundation/Observations/WZDelegateObservation.h"

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZDeallocObservation.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZKeyValueObserving.h"
#include "Externals/WZFoundation/Observations/WZObservationSupport_p.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Object.h"

namespace {

// The context of this class's own key-value registrations: its own address.
void *WZObservationContext = &WZObservationContext;

} // namespace

WZObservationSelector::WZObservationSelector(const QString &name, Method method)
    : m_name(name)
    , m_method(std::move(method))
{ }

void WZObservationSelector::send(Platform::Object &observer, WZDelegateObservation &observation,
                                 const Platform::KeyValueChangeRecord &change) const
{
    if (!m_method)
        unrecognizedSelector(m_name, observer);
    m_method(observer, observation, change);
}

void WZObservationSelector::unrecognizedSelector(const QString &name,
                                                 const Platform::Object &observer)
{
    Platform::raiseInternalInconsistency(
        __FILE__, __LINE__, Q_FUNC_INFO,
        QStringLiteral("-[%1 %2]: unrecognized selector sent to instance %3")
            .arg(observer.className(), name, observer.description()));
}

std::shared_ptr<WZDelegateObservation> WZDelegateObservation::observationWithObject(
    Platform::Object *object, const QString &keyPath, Platform::KeyValueObservingOptions options,
    Platform::Object *observer, const WZObservationSelector &selector)
{
    TAVREL_PARAMETER_ASSERT(object);
    WZObservationSupport::requireNonEmpty(keyPath, "keyPath", __FILE__, __LINE__, Q_FUNC_INFO);
    TAVREL_PARAMETER_ASSERT(observer);
    if (selector.isNull())
        Platform::raiseInternalInconsistency(__FILE__, __LINE__, Q_FUNC_INFO,
                                             Platform::invalidParameterMessage("selector"));
    auto observation = std::make_shared<WZDelegateObservation>(PrivateTag(), object, keyPath,
                                                               options, observer, selector);
    observation->setUp();
    return observation;
}

WZDelegateObservation::WZDelegateObservation(PrivateTag, Platform::Object *object,
                                             const QString &keyPath,
                                             Platform::KeyValueObservingOptions options,
                                             Platform::Object *observer,
                                             const WZObservationSelector &selector)
    : m_object(object)
    , m_keyPath(keyPath)
    , m_options(options)
    , m_observer(observer)
    , m_selector(selector)
{ }

void WZDelegateObservation::setUp()
{
    const std::weak_ptr<WZDelegateObservation> weak = weak_from_this();
    if (m_options & WZKeyValueObservingOptionDeferred) {
        m_delayedInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
            [weak] {
                if (const auto strong = weak.lock())
                    strong->deliverDeferred();
            },
            QStringLiteral("WZDelegateObservation delayedInvocation"));
    }
    m_object->addObserver(this, m_keyPath, m_options, WZObservationContext);
    m_objectDeallocObservation = WZObservationSupport::cancelWhenDestroyed(m_object, weak);
    m_observerDeallocObservation = WZObservationSupport::cancelWhenDestroyed(m_observer, weak);
}

WZDelegateObservation::~WZDelegateObservation()
{
    if (!m_cancelled.load()) {
        WZObservationSupport::reportNotCancelled(
            __FILE__, __LINE__,
            QStringLiteral("%1.%2").arg(WZObservationSupport::classNameOrNil(m_object), m_keyPath));
        cancel();
    }
}

void WZDelegateObservation::cancel()
{
    // The exchange decides alone which caller tears down: a watch firing and an explicit
    // cancel never both do.
    if (m_cancelled.exchange(true))
        return;
    if (m_delayedInvocation)
        m_delayedInvocation->cancel();
    m_lastChange.reset();
    if (m_object)
        m_object->removeObserver(this, m_keyPath, WZObservationContext);
    for (std::shared_ptr<WZDeallocObservation> *watch :
         { &m_objectDeallocObservation, &m_observerDeallocObservation }) {
        if (*watch) {
            (*watch)->cancel();
            watch->reset();
        }
    }
    m_object = nullptr;
    m_keyPath.clear();
    m_observer = nullptr;
    m_selector = WZObservationSelector();
}

void WZDelegateObservation::observeValueForKeyPath(const QString &, Platform::Object *,
                                                   const Platform::KeyValueChangeRecord &change,
                                                   void *context)
{
    if (context != WZObservationContext || m_cancelled.load())
        return;
    if ((m_options & WZKeyValueObservingOptionEqualCheck)
        && !WZKeyValueObserving::keyValueChanged(change))
        return;
    if (!(m_options & WZKeyValueObservingOptionDeferred)) {
        send(change);
        return;
    }
    WZObservationSupport::mergeDeferredChange(m_lastChange, change);
    WZObservationSupport::scheduleDeferredDelivery(*m_delayedInvocation);
}

void WZDelegateObservation::send(const Platform::KeyValueChangeRecord &change)
{
    // The observer may cancel this observation from inside the call.
    Platform::Object *observer = m_observer;
    const WZObservationSelector selector = m_selector;
    selector.send(*observer, *this, change);
}

void WZDelegateObservation::deliverDeferred()
{
    WZObservationSupport::deliverDeferredChange(
        shared_from_this(), m_lastChange, m_delayedInvocation,
        [this](const Platform::KeyValueChangeRecord &change) { send(change); });
}

QString WZDelegateObservation::description() const
{
    return WZObservationSupport::baseDescription("WZDelegateObservation", this)
        + QStringLiteral("{object=%1, keyPath=%2, observer=%3, selector=%4}")
              .arg(WZObservationSupport::describe(m_object), m_keyPath,
                   WZObservationSupport::describe(m_observer), m_selector.name());
}
