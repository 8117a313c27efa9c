#include "Externals/WZFoundation/Observations/WZKeyPathObservation.h"

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZObservationSupport_p.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Object.h"

namespace {

// The context of this class's own key-value registrations: its own address.
void *WZObservationContext = &WZObservationContext;

} // namespace

std::shared_ptr<WZKeyPathObservation>
WZKeyPathObservation::observationWithObject(Platform::Object *object, const QString &keyPath,
                                            Platform::KeyValueObservingOptions options, Block block)
{
    TAVREL_PARAMETER_ASSERT(object);
    WZObservationSupport::requireNonEmpty(keyPath, "keyPath", __FILE__, __LINE__, Q_FUNC_INFO);
    TAVREL_PARAMETER_ASSERT(block);
    auto observation = std::make_shared<WZKeyPathObservation>(PrivateTag(), object, keyPath,
                                                              options, std::move(block));
    object->addObserver(observation.get(), observation->m_key,
                        Platform::KeyValueObservingOptionPrior, WZObservationContext);
    observation->updateObservers();
    return observation;
}

WZKeyPathObservation::WZKeyPathObservation(PrivateTag, Platform::Object *object,
                                           const QString &keyPath,
                                           Platform::KeyValueObservingOptions options, Block block)
    : m_object(object)
    , m_keyPath(keyPath)
    , m_options(options)
    , m_block(std::move(block))
{
    const qsizetype dot = keyPath.indexOf(u'.');
    m_key = dot < 0 ? keyPath : keyPath.left(dot);
    if (dot >= 0)
        m_restOfKeyPath = keyPath.mid(dot + 1);
}

WZKeyPathObservation::~WZKeyPathObservation()
{
    if (!m_cancelled.load()) {
        WZObservationSupport::reportNotCancelled(
            __FILE__, __LINE__,
            QStringLiteral("%1.%2").arg(WZObservationSupport::classNameOrNil(m_object), m_keyPath));
        cancel();
    }
}

void WZKeyPathObservation::cancelObservations()
{
    const auto observations = std::exchange(m_observations, {});
    for (const auto &observation : observations)
        observation->cancel();
}

void WZKeyPathObservation::updateObservers()
{
    cancelObservations();
    if (m_restOfKeyPath.isEmpty() || !m_object)
        return;
    const QVariant value = m_object->valueForKey(m_key);
    QVariantList elements;
    if (Platform::ToMany::isToMany(value))
        elements = Platform::ToMany::elements(value);
    else
        elements.append(value);
    for (const QVariant &element : elements) {
        // Only objects can be observed further; nil and plain values end the path here.
        if (Platform::Object *next = Platform::objectFromVariant(element))
            m_observations.append(observationWithObject(next, m_restOfKeyPath, m_options, m_block));
    }
}

void WZKeyPathObservation::observeValueForKeyPath(const QString &, Platform::Object *,
                                                  const Platform::KeyValueChangeRecord &change,
                                                  void *context)
{
    if (context != WZObservationContext || m_cancelled.load())
        return;
    if ((m_options & WZKeyValueObservingOptionNoMutation)
        && change.kind() != Platform::KeyValueChange::Setting)
        return;
    const Block block = m_block; // the block may cancel this observation
    block(*this, change);
    if (!m_restOfKeyPath.isEmpty() && !m_cancelled.load())
        updateObservers();
}

void WZKeyPathObservation::cancel()
{
    if (m_cancelled.exchange(true))
        return;
    if (m_object)
        m_object->removeObserver(this, m_key, WZObservationContext);
    cancelObservations();
    m_object = nullptr;
    m_keyPath.clear();
    m_block = nullptr;
}

QString WZKeyPathObservation::description() const
{
    return WZObservationSupport::baseDescription("WZKeyPathObservation", this)
        + QStringLiteral("{object=%1, keyPath=%2}")
              .arg(WZObservationSupport::describe(m_object), m_keyPath);
}
