#pragma once

#include "Platform/Foundation/ValueTransformer.h"

#include <QString>
#include <QVariant>

inline const QString VKTIsNotEmptyTransformerName = QStringLiteral("VKTIsNotEmptyTransformerName");

/*!
    \brief Whether a collection has elements: true when its count is not 0. Nil and the null
    value give false; selection markers pass unchanged; a value without a count (anything but an
    array, a set, an ordered set or a dictionary) raises Platform::InternalInconsistency "Cannot
    transform value (<type>)." Registered as "VKTIsNotEmptyTransformerName". Not reversible; any
    thread.
*/
class VKTIsNotEmptyTransformer : public Platform::ValueTransformer
{
public:
    static QString transformerName() { return VKTIsNotEmptyTransformerName; }
    static void registerTransformer();

    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return false; }
};
