#pragma once

#include "Positions/VKTTextTransformation.h"

/*!
    \brief A cut: the cut range before, an empty range at its location after.

    The cut text leaves the document, so ranges are carried as across a deletion.
*/
class VKTCutTextTransformation : public VKTTextTransformation
{
public:
    // Not for use (see VKTTextTransformation()).
    VKTCutTextTransformation() = default;
    // Before the range, after {range location, 0}.
    explicit VKTCutTextTransformation(VKTNaturalRange naturalCutRange);
    // The designated constructor, as decoding runs it: the three fields unchanged.
    using VKTTextTransformation::VKTTextTransformation;

    QString className() const override;

protected:
    VKTNaturalRange specificApply(VKTNaturalRange range) const override;
    VKTTextTransformationPtr makeCopy() const override;
};
