/*
 * Describes inserted text as a pair of natural ranges and leaves the range arithmetic to the base
 * class's insertionApply.
 */
#include "Positions/VKTInsertTextTransformation.h"

// Inserting 3 units at 5 gives before {5, 0} and after {5, 3}.
VKTInsertTextTransformation::VKTInsertTextTransformation(quint64 naturalInsertionLocation,
                                                         quint64 naturalLength)
    : VKTTextTransformation(VKTTextTransformationTypeInsert,
                            VKTNaturalRangeMake(naturalInsertionLocation, 0),
                            VKTNaturalRangeMake(naturalInsertionLocation, naturalLength))
{ }

QString VKTInsertTextTransformation::className() const
{
    return QStringLiteral("VKTInsertTextTransformation");
}

VKTNaturalRange VKTInsertTextTransformation::specificApply(VKTNaturalRange range) const
{
    return insertionApply(range);
}

VKTTextTransformationPtr VKTInsertTextTransformation::makeCopy() const
{
    // Passes the stored fields through the inherited constructor, so nothing is derived again.
    return std::make_shared<VKTInsertTextTransformation>(type(), naturalRangeBefore(),
                                                         naturalRangeAfter());
}
