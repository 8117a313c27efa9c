/*
 * Builds a transformation that shrinks the cut range to an empty one at its start, {5, 3} becoming
 * {5, 0}, and carries other ranges through deletionApply.
 */
#include "Positions/VKTCutTextTransformation.h"

VKTCutTextTransformation::VKTCutTextTransformation(VKTNaturalRange naturalCutRange)
    : VKTTextTransformation(VKTTextTransformationTypeCut, naturalCutRange,
                            VKTNaturalRangeMake(naturalCutRange.location, 0))
{ }

QString VKTCutTextTransformation::className() const
{
    return QStringLiteral("VKTCutTextTransformation");
}

VKTNaturalRange VKTCutTextTransformation::specificApply(VKTNaturalRange range) const
{
    return deletionApply(range);
}

VKTTextTransformationPtr VKTCutTextTransformation::makeCopy() const
{
    // Passes the stored fields on; the one-range constructor would derive the after range anew.
    return std::make_shared<VKTCutTextTransformation>(type(), naturalRangeBefore(),
                                                      naturalRangeAfter());
}
