#pragma once

#include "Platform/Foundation/ValueTransformer.h"

#include <QString>
#include <QVariant>

inline const QString VKTOneBasedNumberTransformerName
    = QStringLiteral("VKTOneBasedNumberTransformerName");

/*!
    \brief A zero-based index shown one-based: the integer value + 1, and back − 1. Nil and the
    null value give false (which reads as 0); selection markers pass unchanged; strings answer
    their integer value ("3" gives 4); a value that answers no integer raises
    Platform::InternalInconsistency "Cannot transform value (<type>)." Registered as
    "VKTOneBasedNumberTransformerName" (registerTransformer()). Any thread.
*/
class VKTOneBasedNumberTransformer : public Platform::ValueTransformer
{
public:
    static QString transformerName() { return VKTOneBasedNumberTransformerName; }
    // Registers a shared instance under transformerName() (again).
    static void registerTransformer();

    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return true; }
};
