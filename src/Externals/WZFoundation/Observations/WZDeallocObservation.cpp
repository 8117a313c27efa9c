/*
 * Ties a block to the destruction of an object through a connection that the object calls back.
 * The factory builds the watch first and connects it afterwards, because the callback needs a weak
 * pointer to the finished shared object. Either the callback or cancel() then clears the object
 * pointer.
 */
#include "Externals/WZFoundation/Observations/WZDeallocObservation.h"

#include "Externals/WZFoundation/Observations/WZObservationSupport_p.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Object.h"

std::shared_ptr<WZDeallocObservation>
WZDeallocObservation::observationWithObject(Platform::Object *object, Block block)
{
    TAVREL_PARAMETER_ASSERT(object);
    TAVREL_PARAMETER_ASSERT(block);
    auto observation
        = std::make_shared<WZDeallocObservation>(PrivateTag(), object, std::move(block));
    std::weak_ptr<WZDeallocObservation> weak = observation;
    // The callback locks the weak pointer for the length of the call, so the watch survives even
    // if its block releases the last outside reference.
    observation->m_connection = object->onDestruction([weak](Platform::Object *) {
        if (const auto strong = weak.lock())
            strong->objectDestroyed();
    });
    return observation;
}

WZDeallocObservation::WZDeallocObservation(PrivateTag, Platform::Object *object, Block block)
    : m_object(object)
    , m_block(std::move(block))
{ }

WZDeallocObservation::~WZDeallocObservation()
{
    if (!m_cancelled.load()) {
        WZObservationSupport::reportNotCancelled(__FILE__, __LINE__,
                                                 WZObservationSupport::classNameOrNil(m_object));
        m_connection.cancel();
    }
}

void WZDeallocObservation::objectDestroyed()
{
    if (m_cancelled.load() || !m_block)
        return;
    // The object is in its destruction: from here on it is an identity only.
    const Block block = m_block;
    // The local copy is called because cancel() from inside the block empties m_block, which would
    // otherwise destroy the running closure.
    block(*this);
    m_object = nullptr;
}

void WZDeallocObservation::cancel()
{
    // The exchange lets just the first call do the teardown.
    if (m_cancelled.exchange(true))
        return;
    m_connection.cancel();
    m_object = nullptr;
    m_block = nullptr;
}

QString WZDeallocObservation::description() const
{
    return WZObservationSupport::baseDescription("WZDeallocObservation", this)
        + QStringLiteral("{object=%1}").arg(WZObservationSupport::describe(m_object));
}
