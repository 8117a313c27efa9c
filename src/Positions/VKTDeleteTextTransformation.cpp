#include "Positions/VKTDeleteTextTransformation.h"

VKTDeleteTextTransformation::VKTDeleteTextTransformation(VKTNaturalRange naturalDeletionRange)
    : VKTTextTransformation(VKTTextTransformationTypeDelete, naturalDeletionRange,
                            VKTNaturalRangeMake(naturalDeletionRange.location, 0))
{ }

QList<VKTTextTransformationPtr>
VKTDeleteTextTransformation::transformationsWithUndeletableLocationCount(quint64 count) const
{
    return undeletableTransformations(count);
}

QString VKTDeleteTextTransformation::className() const
{
    return QStringLiteral("VKTDeleteTextTransformation");
}

VKTNaturalRange VKTDeleteTextTransformation::specificApply(VKTNaturalRange range) const
{
    return deletionApply(range);
}

VKTTextTransformationPtr VKTDeleteTextTransformation::makeCopy() const
{
    return std::make_shared<VKTDeleteTextTransformation>(type(), naturalRangeBefore(),
                                                         naturalRangeAfter());
}
