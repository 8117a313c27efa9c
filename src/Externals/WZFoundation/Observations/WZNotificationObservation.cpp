/*
 * Registers a block with a notification center and keeps that registration until cancel() or the
 * destructor ends it. The factory checks its input, builds the object and registers it in a second
 * step. From then on a notification travels through a weakly bound lambda to
 * observeNotification(), which drops it after cancellation and otherwise runs the block. The
 * atomic cancelled flag is what delivery, cancellation and destruction all consult.
 */
#include "Externals/WZFoundation/Observations/WZNotificationObservation.h"

#include "Externals/WZFoundation/Observations/WZDeallocObservation.h"
#include "Externals/WZFoundation/Observations/WZObservationSupport_p.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Object.h"

std::shared_ptr<WZNotificationObservation>
WZNotificationObservation::observationWithCenter(Platform::NotificationCenter *center,
                                                 const QString &name, Platform::Object *object,
                                                 Block block)
{
    if (!center)
        center = &Platform::NotificationCenter::defaultCenter();
    WZObservationSupport::requireNonEmpty(name, "name", __FILE__, __LINE__, Q_FUNC_INFO);
    TAVREL_PARAMETER_ASSERT(block);
    auto observation = std::make_shared<WZNotificationObservation>(PrivateTag(), center, name,
                                                                   object, std::move(block));
    // Registration waits until make_shared has returned, because weak_from_this() yields an empty
    // pointer while the constructor is still running.
    observation->setUp();
    return observation;
}

WZNotificationObservation::WZNotificationObservation(PrivateTag,
                                                     Platform::NotificationCenter *center,
                                                     const QString &name, Platform::Object *object,
                                                     Block block)
    : m_center(center)
    , m_name(name)
    , m_object(object)
    , m_block(std::move(block))
{ }

void WZNotificationObservation::setUp()
{
    // The center's handler gets a weak pointer; a strong one would keep this observation alive
    // while registered, so dropping the last outside reference would not reach the destructor.
    const std::weak_ptr<WZNotificationObservation> weak = weak_from_this();
    m_token = m_center->addObserver(
        m_name, m_object,
        [weak](const Platform::Notification &notification) {
            if (const auto strong = weak.lock())
                strong->observeNotification(notification);
        },
        QStringLiteral("WZNotificationObservation"));
    if (m_object)
        m_objectDeallocObservation = WZObservationSupport::cancelWhenDestroyed(m_object, weak);
}

WZNotificationObservation::~WZNotificationObservation()
{
    if (!m_cancelled.load()) {
        // Reported before cancel(), which clears the name and sender used here. Without a sender,
        // a name of "Changed" gives "<nil>.Changed".
        WZObservationSupport::reportNotCancelled(
            __FILE__, __LINE__,
            QStringLiteral("%1.%2").arg(WZObservationSupport::classNameOrNil(m_object), m_name));
        cancel();
    }
}

void WZNotificationObservation::observeNotification(const Platform::Notification &notification)
{
    if (m_cancelled.load())
        return;
    const Block block = m_block; // the block may cancel this observation
    block(*this, notification);
}

void WZNotificationObservation::cancel()
{
    // exchange() lets exactly one caller through to the teardown; repeated or nested calls return
    // here.
    if (m_cancelled.exchange(true))
        return;
    if (m_center)
        m_center->removeObserver(m_token);
    if (m_objectDeallocObservation) {
        m_objectDeallocObservation->cancel();
        m_objectDeallocObservation.reset();
    }
    m_center = nullptr;
    m_name.clear();
    m_object = nullptr;
}

QString WZNotificationObservation::description() const
{
    // After cancel() this shows an empty name and "(null)" as the object.
    return WZObservationSupport::baseDescription("WZNotificationObservation", this)
        + QStringLiteral("{name=%1, object=%2}")
              .arg(m_name, WZObservationSupport::describe(m_object));
}
