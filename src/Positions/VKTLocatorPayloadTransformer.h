#pragma once

#include "Positions/VKTLocatorDataTransformer.h"

/*!
    \brief The common base of the eight per-kind transformers of the locator record: each writes
    the payload of its kind alone (without the five header bytes) and reads a whole record whose
    header was checked, the payload from offset 5.

    transformedValue() takes a VKTLocatorPtr of the kind and answers the payload as a QByteArray
    (an invalid QVariant for another kind); reverseTransformedValue() takes a whole record and
    answers a new VKTLocatorPtr, or an invalid QVariant for a record too short for the payload.
*/
class VKTLocatorPayloadTransformer : public VKTLocatorDataTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;

protected:
    VKTLocatorPayloadTransformer() = default;
};
