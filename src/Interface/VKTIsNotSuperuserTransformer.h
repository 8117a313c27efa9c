#pragma once

#include "Platform/Foundation/ValueTransformer.h"

#include <QString>
#include <QVariant>

inline const QString VKTIsNotSuperuserTransformerName
    = QStringLiteral("VKTIsNotSuperuserTransformerName");

/*!
    \brief A user list without the built-in super user: for a non-empty array whose first
    element answers a UUID (a stored object with "uuidData"), the array of its elements whose
    UUID is not VKTUser::superUserUUID(), in order (elements without a UUID are kept). Any other
    value (nil, not an array, empty, a first element without UUID) is returned unchanged.
    Registered as "VKTIsNotSuperuserTransformerName". Not reversible; the context's thread.
*/
class VKTIsNotSuperuserTransformer : public Platform::ValueTransformer
{
public:
    static QString transformerName() { return VKTIsNotSuperuserTransformerName; }
    static void registerTransformer();

    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return false; }
};
