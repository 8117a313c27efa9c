#pragma once

#include "Platform/Foundation/ValueTransformer.h"

#include <QVariant>

/*!
    \brief A value paired with maximumValue() for the bar value cell: the two-element list
    (value, maximum), each 0 when nil. Not registered: its owner makes one and sets the maximum.
    Not reversible.
*/
class VKTMaximumValueTransformer : public Platform::ValueTransformer
{
public:
    QVariant maximumValue() const { return m_maximumValue; }
    void setMaximumValue(const QVariant &maximumValue) { m_maximumValue = maximumValue; }

    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return false; }

private:
    QVariant m_maximumValue;
};
