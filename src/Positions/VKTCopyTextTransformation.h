#pragma once

#include "Positions/VKTTextTransformation.h"

/*!
    \brief A copy: the copied range before and after. It changes no text and moves no range.
*/
class VKTCopyTextTransformation : public VKTTextTransformation
{
public:
    // Not for use (see VKTTextTransformation()).
    VKTCopyTextTransformation() = default;
    // Before and after the range.
    explicit VKTCopyTextTransformation(VKTNaturalRange naturalCopyRange);
    // The designated constructor, as decoding runs it: the three fields unchanged.
    using VKTTextTransformation::VKTTextTransformation;

    QString className() const override;

protected:
    VKTTextTransformationPtr makeCopy() const override;
};
