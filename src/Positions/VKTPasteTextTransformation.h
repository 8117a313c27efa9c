#pragma once

#include "Positions/VKTTextTransformation.h"

/*!
    \brief A paste: the pasted text as the after-range.

    Put at an empty before-range, ranges are carried as across an insertion; put in place of a
    non-empty one, as across a replacement.
*/
class VKTPasteTextTransformation : public VKTTextTransformation
{
public:
    // Not for use (see VKTTextTransformation()).
    VKTPasteTextTransformation() = default;
    // Before {location, 0}, after {location, length}.
    VKTPasteTextTransformation(quint64 naturalPasteLocation, quint64 naturalLength);
    // Before the replaced range, after {range location, length after}.
    VKTPasteTextTransformation(VKTNaturalRange naturalRangeBefore, quint64 naturalLengthAfter);
    // The designated constructor, as decoding runs it: the three fields unchanged.
    using VKTTextTransformation::VKTTextTransformation;

    QString className() const override;

protected:
    VKTNaturalRange specificApply(VKTNaturalRange range) const override;
    VKTTextTransformationPtr makeCopy() const override;
};
