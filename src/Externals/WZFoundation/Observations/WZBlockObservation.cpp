/*
 * Runs a block when the value at a key path changes, at once or deferred. The factory constructs
 * the object and calls setUp(), which registers the observer and watches for the observed object's
 * destruction. Each change enters through observeValueForKeyPath(), passes the filters chosen by
 * the options, and then either goes straight to the block or is merged into m_lastChange until
 * deliverDeferred() runs. cancel() undoes the registration once and drops whatever is still
 * pending.
 */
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

std::shared_ptr<WZBlockObservation>
WZBlockObservation::observationWithObject(Platform::Object *object, const QString &keyPath,
                                          Platform::KeyValueObservingOptions options, Block block)
{
    TAVREL_PARAMETER_ASSERT(object);
    WZObservationSupport::requireNonEmpty(keyPath, "keyPath", __FILE__, __LINE__, Q_FUNC_INFO);
    TAVREL_PARAMETER_ASSERT(block);
    auto observation = std::make_shared<WZBlockObservation>(PrivateTag(), object, keyPath, options,
                                                            std::move(block));
    // Runs after make_shared because weak_from_this() is empty during construction.
    observation->setUp();
    return observation;
}

WZBlockObservation::WZBlockObservation(PrivateTag, Platform::Object *object, const QString &keyPath,
                                       Platform::KeyValueObservingOptions options, Block block)
    : m_object(object)
    , m_keyPath(keyPath)
    , m_options(options)
    , m_block(std::move(block))
{ }

void WZBlockObservation::setUp()
{
    const std::weak_ptr<WZBlockObservation> weak = weak_from_this();
    // The delayed invocation must exist before addObserver(): with the Initial option a change can
    // arrive during registration, and the deferred path dereferences m_delayedInvocation.
    if (m_options & WZKeyValueObservingOptionDeferred) {
        m_delayedInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
            [weak] {
                // The lock keeps the observation alive through the delivery; if it is already
                // gone, nothing is delivered.
                if (const auto strong = weak.lock())
                    strong->deliverDeferred();
            },
            QStringLiteral("WZBlockObservation delayedInvocation"));
    }
    m_object->addObserver(this, m_keyPath, m_options, WZObservationContext);
    m_objectDeallocObservation = WZObservationSupport::cancelWhenDestroyed(m_object, weak);
}

WZBlockObservation::~WZBlockObservation()
{
    if (!m_cancelled.load()) {
        // The message needs m_object and m_keyPath, which cancel() clears, so it is written first.
        WZObservationSupport::reportNotCancelled(
            __FILE__, __LINE__,
            QStringLiteral("%1.%2").arg(WZObservationSupport::classNameOrNil(m_object), m_keyPath));
        cancel();
    }
}

void WZBlockObservation::cancel()
{
    // The exchange decides alone which caller tears down: a watch firing and an explicit
    // cancel never both do.
    if (m_cancelled.exchange(true))
        return;
    // Needs the same key path and context as the registration, so m_keyPath may be cleared only
    // afterwards.
    if (m_object)
        m_object->removeObserver(this, m_keyPath, WZObservationContext);
    if (m_delayedInvocation)
        m_delayedInvocation->cancel();
    // A merged change that has not been delivered yet is discarded; the block does not see it.
    m_lastChange.reset();
    if (m_objectDeallocObservation) {
        m_objectDeallocObservation->cancel();
        m_objectDeallocObservation.reset();
    }
    m_object = nullptr;
    m_keyPath.clear();
    m_block = nullptr;
}

void WZBlockObservation::observeValueForKeyPath(const QString &, Platform::Object *,
                                                const Platform::KeyValueChangeRecord &change,
                                                void *context)
{
    // The context tells this class's own registrations from others, and the flag stops a change
    // that comes in after cancel().
    if (context != WZObservationContext || m_cancelled.load())
        return;
    // With this option only whole-value sets pass; insertions, removals and replacements inside a
    // collection are dropped.
    if ((m_options & WZKeyValueObservingOptionNoMutation)
        && change.kind() != Platform::KeyValueChange::Setting)
        return;
    if ((m_options & WZKeyValueObservingOptionEqualCheck)
        && !WZKeyValueObserving::keyValueChanged(change))
        return;

    if (!(m_options & WZKeyValueObservingOptionDeferred)) {
        // cancel() sets m_block to null, which would destroy the function while it runs; the local
        // copy lives until the call returns.
        const Block block = m_block; // the block may cancel this observation
        block(*this, change);
        return;
    }

    // Changes that arrive before the delivery share the one m_lastChange, so the block is not
    // called for each of them.
    WZObservationSupport::mergeDeferredChange(m_lastChange, change);
    WZObservationSupport::scheduleDeferredDelivery(*m_delayedInvocation);
}

void WZBlockObservation::deliverDeferred()
{
    // Passes a strong reference to itself. shared_from_this() works here because the delayed block
    // calls this method only while holding a lock.
    WZObservationSupport::deliverDeferredChange(
        shared_from_this(), m_lastChange, m_delayedInvocation,
        [this](const Platform::KeyValueChangeRecord &change) {
            const Block block = m_block; // the block may cancel this observation
            block(*this, change);
        });
}

QString WZBlockObservation::description() const
{
    // After cancel() the object is null and the key path empty, so the text no longer names what
    // was observed.
    return WZObservationSupport::baseDescription("WZBlockObservation", this)
        + QStringLiteral("{object=%1, keyPath=%2}")
              .arg(WZObservationSupport::describe(m_object), m_keyPath);
}
