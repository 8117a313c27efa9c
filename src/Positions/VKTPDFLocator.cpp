/*
 * Answers the class name and tests by dynamic cast, so null gives false.
 */
#include "Positions/VKTPDFLocator.h"

QString VKTPDFLocator::className() const
{
    return QStringLiteral("VKTPDFLocator");
}

bool VKTPDFLocator::isOfReceiverClass(const VKTLocator *other) const
{
    return dynamic_cast<const VKTPDFLocator *>(other) != nullptr;
}
