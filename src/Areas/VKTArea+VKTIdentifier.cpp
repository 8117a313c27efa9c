/*
 * Keeps an area's identifier in its QObject name, apart from areaIdentifier, so setting one leaves
 * the other alone.
 */
#include "Areas/VKTArea+VKTIdentifier.h"

#include "Areas/VKTArea.h"

namespace VKTIdentifier {

void vkt_setIdentifier(VKTArea *area, const QString &identifier)
{
    if (area)
        area->setObjectName(identifier);
}

QString vkt_identifier(const VKTArea *area)
{
    return area ? area->objectName() : QString();
}

} // namespace VKTIdentifier
