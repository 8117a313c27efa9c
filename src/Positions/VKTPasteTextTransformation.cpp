/*
 * Carries ranges across a paste either as an insertion or as a replacement, chosen by the length
 * of the stored before-range. Both constructors defined here put the before- and after-range at
 * one location, so such pastes differ only in where they lie, how much they remove and how much
 * they put in.
 */
#include "Positions/VKTPasteTextTransformation.h"

VKTPasteTextTransformation::VKTPasteTextTransformation(quint64 naturalPasteLocation,
                                                       quint64 naturalLength)
    : VKTTextTransformation(VKTTextTransformationTypePaste,
                            VKTNaturalRangeMake(naturalPasteLocation, 0),
                            VKTNaturalRangeMake(naturalPasteLocation, naturalLength))
{ }

VKTPasteTextTransformation::VKTPasteTextTransformation(VKTNaturalRange naturalRangeBefore,
                                                       quint64 naturalLengthAfter)
    : VKTTextTransformation(VKTTextTransformationTypePaste, naturalRangeBefore,
                            VKTNaturalRangeMake(naturalRangeBefore.location, naturalLengthAfter))
{ }

QString VKTPasteTextTransformation::className() const
{
    return QStringLiteral("VKTPasteTextTransformation");
}

VKTNaturalRange VKTPasteTextTransformation::specificApply(VKTNaturalRange range) const
{
    // A paste at an empty range inserts its text; one over a stretch replaces it.
    if (naturalRangeBefore().length == 0)
        return insertionApply(range);
    return replacementApply(range);
}

VKTTextTransformationPtr VKTPasteTextTransformation::makeCopy() const
{
    // Goes through the inherited three-field constructor, which takes the after-range as it is
    // instead of deriving its location from the before-range.
    return std::make_shared<VKTPasteTextTransformation>(type(), naturalRangeBefore(),
                                                        naturalRangeAfter());
}
