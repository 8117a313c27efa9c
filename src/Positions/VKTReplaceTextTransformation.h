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

    // Nothing when the before-range is empty; otherwise a copy of this transformation followed
    // by an insertion of \a count at the before-range's location: characters that editing must
    // not delete were removed and put back at the start of the edit.
    [[nodiscard]] QList<VKTTextTransformationPtr>
    transformationsWithUndeletableLocationCount(quint64 count) const;

    QString className() const override;

protected:
    VKTNaturalRange specificApply(VKTNaturalRange range) const override;
    VKTTextTransformationPtr makeCopy() const override;
};
