#include "Externals/WZFoundation/Observations/WZMajorEventObservation.h"

#include "Externals/WZFoundation/Observations/WZObservationSupport_p.h"

#include "Platform/Foundation/Assertions.h"

namespace {

WZLocalEventMonitor *s_monitor = nullptr; // main thread only

} // namespace

WZLocalEventMonitor::~WZLocalEventMonitor() = default;

void WZMajorEventObservation::setLocalEventMonitor(WZLocalEventMonitor *monitor)
{
    s_monitor = monitor;
}

WZLocalEventMonitor *WZMajorEventObservation::localEventMonitor()
{
    return s_monitor;
}

std::shared_ptr<WZMajorEventObservation> WZMajorEventObservation::observationWithBlock(Block block)
{
    TAVREL_PARAMETER_ASSERT(block);
    auto observation = std::make_shared<WZMajorEventObservation>(PrivateTag(), std::move(block));
    if (s_monitor) {
        const std::weak_ptr<WZMajorEventObservation> weak = observation;
        observation->m_monitor = s_monitor;
        observation->m_monitorToken
            = s_monitor->addLocalMonitorForEvents(WZMajorEventMask, [weak](const QEvent &event) {
                  const auto strong = weak.lock();
                  if (!strong || strong->isCancelled())
                      return;
                  const Block block = strong->m_block; // the block may cancel the observation
                  block(*strong, event);
              });
    }
    return observation;
}

WZMajorEventObservation::WZMajorEventObservation(PrivateTag, Block block)
    : m_block(std::move(block))
{ }

WZMajorEventObservation::~WZMajorEventObservation()
{
    if (!m_cancelled.load()) {
        WZObservationSupport::reportNotCancelled(__FILE__, __LINE__,
                                                 QStringLiteral("%1").arg(description()));
        cancel();
    }
}

void WZMajorEventObservation::cancel()
{
    if (m_cancelled.exchange(true))
        return;
    if (m_monitor && m_monitorToken)
        m_monitor->removeMonitor(m_monitorToken);
    m_monitor = nullptr;
    m_monitorToken = 0;
    m_block = nullptr;
}

QString WZMajorEventObservation::description() const
{
    return WZObservationSupport::baseDescription("WZMajorEventObservation", this);
}
