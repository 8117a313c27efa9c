/*
 * Builds a transformation whose before and after ranges are equal; specificApply is not
 * overridden, so carrying ranges is left to the base class, and makeCopy keeps the concrete type.
 */
#include "Positions/VKTCopyTextTransformation.h"

VKTCopyTextTransformation::VKTCopyTextTransformation(VKTNaturalRange naturalCopyRange)
    : VKTTextTransformation(VKTTextTransformationTypeCopy, naturalCopyRange, naturalCopyRange)
{ }

QString VKTCopyTextTransformation::className() const
{
    return QStringLiteral("VKTCopyTextTransformation");
}

VKTTextTransformationPtr VKTCopyTextTransformation::makeCopy() const
{
    return std::make_shared<VKTCopyTextTransformation>(type(), naturalRangeBefore(),
                                                       naturalRangeAfter());
}
