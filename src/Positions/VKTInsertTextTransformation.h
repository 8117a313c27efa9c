#pragma once

#include "Positions/VKTTextTransformation.h"

/*!
    \brief An insertion: an empty before-range at the insertion location, the inserted text as the
    after-range. Text inserted inside a range stretches it; text inserted at or after an empty
    range leaves it in place.
*/
class VKTInsertTextTransformation : public VKTTextTransformation
{
public:
    // Not for use (see VKTTextTransformation()).
    VKTInsertTextTransformation() = default;
    // Before {location, 0}, after {location, length}.
    VKTInsertTextTransformation(quint64 naturalInsertionLocation, quint64 naturalLength);
    // The designated constructor, as decoding runs it: the three fields unchanged.
    using VKTTextTransformation::VKTTextTransformation;

    QString className() const override;

protected:
    VKTNaturalRange specificApply(VKTNaturalRange range) const override;
    VKTTextTransformationPtr makeCopy() const override;
};
