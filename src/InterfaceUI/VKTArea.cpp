/*
 * Keeps the area's link to its host in a QPointer, which reads null once the host is destroyed.
 */
#include "InterfaceUI/VKTArea.h"

#include "InterfaceUI/VKTAreaHost.h"

VKTArea::VKTArea(const QString &nibName, QObject *parent)
    : VKTViewController(nibName, parent)
{ }

VKTArea::~VKTArea() = default;

VKTAreaHost *VKTArea::areaHost() const
{
    return m_areaHost;
}

// Records the link only; VKTAreaHost::setArea() is what moves the view.
void VKTArea::setAreaHost(VKTAreaHost *host)
{
    m_areaHost = host;
}
