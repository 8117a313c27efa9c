#pragma once

#include "Platform/Foundation/ValueTransformer.h"

inline const QString WZFirstInArrayTransformerName
    = QStringLiteral("WZFirstInArrayTransformerName");

/*!
    \brief Registered as "WZFirstInArrayTransformerName": an array's first element (nil for an
    empty array); reversed, a value wrapped in a one-element array.

    Nil and the null value give nil both ways; binding markers pass through unchanged. A forward
    value that is not an array raises Platform::InternalInconsistency "Cannot transform value
    (<type>)." Reversible; any thread. One instance is registered under the name at start-up when
   the program links this file; the launch calls registerTransformer() to be sure.
*/
class WZFirstInArrayTransformer : public Platform::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return true; }

    // Registers an instance under WZFirstInArrayTransformerName (again).
    static void registerTransformer();
};
