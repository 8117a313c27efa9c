#pragma once

#include "Platform/Foundation/ValueTransformer.h"

#include <QString>
#include <QVariant>

inline const QString VKTRelationLineStyleTransformerName
    = QStringLiteral("VKTRelationLineStyleTransformerName");

/*!
    \brief A relation's stored line style as its localised title, 0 "Solid" and 1 "Dashed" (nil
    for any other number), and those titles back into 0 and 1 (nil for any other string).

    Nil and the null value give the empty string (nil reversed); selection markers pass
    unchanged; any other value raises Platform::InternalInconsistency "Cannot transform value
    (<type>)." Registered as "VKTRelationLineStyleTransformerName". Any thread.
*/
class VKTRelationLineStyleTransformer : public Platform::ValueTransformer
{
public:
    static QString transformerName() { return VKTRelationLineStyleTransformerName; }
    static void registerTransformer();

    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return true; }
};
