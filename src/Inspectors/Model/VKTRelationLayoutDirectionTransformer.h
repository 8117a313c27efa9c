#pragma once

#include "Platform/Foundation/ValueTransformer.h"

#include <QString>
#include <QVariant>

inline const QString VKTRelationLayoutDirectionTransformerName
    = QStringLiteral("VKTRelationLayoutDirectionTransformerName");

/*!
    \brief A relation's stored layout direction as its localised title: 0 "None", 1 "Left →
    Right", 2 "Right → Left", 3 "Top → Bottom", 4 "Bottom → Top"; nil for any other number.

    Nil and the null value give the empty string; selection markers pass unchanged; any other
    value raises Platform::InternalInconsistency "Cannot transform value (<type>)." Registered
    as "VKTRelationLayoutDirectionTransformerName". Not reversible; any thread.
*/
class VKTRelationLayoutDirectionTransformer : public Platform::ValueTransformer
{
public:
    static QString transformerName() { return VKTRelationLayoutDirectionTransformerName; }
    static void registerTransformer();

    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return false; }
};
