#pragma once

#include "Platform/Foundation/ValueTransformer.h"

#include <QVariant>

/*!
    \brief A value as a percentage of maximumValue(): value ÷ maximum × 100 as a double (no
    rounding, no clamping); the integer 0 while the maximum is 0 or unset. Not registered: its
    owner makes one and sets the maximum. Not reversible.

    \note Set the maximum before handing the transformer out; transforming keeps no state.
*/
class VKTPercentValueTransformer : public Platform::ValueTransformer
{
public:
    QVariant maximumValue() const { return m_maximumValue; }
    void setMaximumValue(const QVariant &maximumValue) { m_maximumValue = maximumValue; }

    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return false; }

private:
    QVariant m_maximumValue;
};
