#pragma once

#include "Positions/VKTTextTransformation.h"

#include <QList>

/*!
    \brief A replacement: the replaced range before, the new text at its location after. New text
    strictly inside a range becomes part of it; new text at one of its edges does not.
*/
class VKTReplaceTextTransformation : public VKTTextTransformation
{
public:
    // Not for use (see VKTTextTransformation()).
    VKTReplaceTextTransformation() = default;
    // Before the range, after {range location, length after}.
    VKTReplaceTextTransformation(VKTNaturalRange naturalRangeBefore, quint64 naturalLengthAfter);
    // The designated constructor, as decoding runs it: the three fields unchanged.
    using VKTTextTransformation::VKTTextTransformation;

    // As for deletions (VKTDeleteTextTransformation).
    [[nodiscard]] QList<VKTTextTransformationPtr>
    transformationsWithUndeletableLocationCount(quint64 count) const;

    QString className() const override;

protected:
    VKTNaturalRange specificApply(VKTNaturalRange range) const override;
    VKTTextTransformationPtr makeCopy() const override;
};
