#pragma once

#include "Positions/VKTTextTransformation.h"

#include <QList>

/*!
    \brief A deletion: the deleted range before, an empty range at its location after.

    A range inside the deleted text is lost (the none range); one that overlaps it is cut back.
*/
class VKTDeleteTextTransformation : public VKTTextTransformation
{
public:
    // Not for use (see VKTTextTransformation()).
    VKTDeleteTextTransformation() = default;
    // Before the range, after {range location, 0}.
    explicit VKTDeleteTextTransformation(VKTNaturalRange naturalDeletionRange);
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
