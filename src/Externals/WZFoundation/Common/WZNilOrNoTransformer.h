#pragma once

#include "Platform/Foundation/ValueTransformer.h"

inline const QString WZNilOrNoTransformerName = QStringLiteral("WZNilOrNoTransformerName");

/*!
    \brief Registered as "WZNilOrNoTransformerName": nil and the null value become false,
    numbers pass through, binding markers pass unchanged; anything else raises
    Platform::InternalInconsistency "Cannot transform value (<type>)." Not reversible; any
    thread. One instance is registered under the name at start-up when the program links
    this file; the launch calls registerTransformer() to be sure.
*/
class WZNilOrNoTransformer : public Platform::ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return false; }

    // Registers an instance under WZNilOrNoTransformerName (again).
    static void registerTransformer();
};
