#include "InterfaceUI/VKTArea.h"

#include "InterfaceUI/VKTAreaHost.h"

VKTArea::VKTArea(const QString &nibName, QObject *parent)
    : WZViewController(nibName, parent)
{ }

VKTArea::~VKTArea() = default;

void VKTArea::setAreaHost(VKTAreaHost *host)
{
    m_areaHost = host;
}
