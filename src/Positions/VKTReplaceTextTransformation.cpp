/*
 * Builds a replacement as two natural ranges sharing one location, and leaves the range arithmetic
 * to replacementApply and undeletableTransformations.
 */
#include "Positions/VKTReplaceTextTransformation.h"

VKTReplaceTextTransformation::VKTReplaceTextTransformation(VKTNaturalRange naturalRangeBefore,
                                                           quint64 naturalLengthAfter)
    : VKTTextTransformation(VKTTextTransformationTypeReplace, naturalRangeBefore,
                            VKTNaturalRangeMake(naturalRangeBefore.location, naturalLengthAfter))
{ }

QList<VKTTextTransformationPtr>
VKTReplaceTextTransformation::transformationsWithUndeletableLocationCount(quint64 count) const
{
    return undeletableTransformations(count);
}

QString VKTReplaceTextTransformation::className() const
{
    return QStringLiteral("VKTReplaceTextTransformation");
}

VKTNaturalRange VKTReplaceTextTransformation::specificApply(VKTNaturalRange range) const
{
    return replacementApply(range);
}

// Passes both stored ranges through the three-field constructor. The two-argument one would put
// the after range at the before range's location: {10, 4} with length 7 always gives {10, 7}.
VKTTextTransformationPtr VKTReplaceTextTransformation::makeCopy() const
{
    return std::make_shared<VKTReplaceTextTransformation>(type(), naturalRangeBefore(),
                                                          naturalRangeAfter());
}
