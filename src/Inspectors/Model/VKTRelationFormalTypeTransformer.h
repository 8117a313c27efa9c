#pragma once

#include "Platform/Foundation/ValueTransformer.h"

#include <QString>
#include <QVariant>

inline const QString VKTRelationFormalTypeTransformerName
    = QStringLiteral("VKTRelationFormalTypeTransformerName");

/*!
    \brief A relation's stored formal type as its localised title: 0 "Symmetric", 1
    "Asymmetric", 2 "Transitive", the all-bits-set value (a signed -1) "Undefined"; nil for any
    other number. A list gives the list of its elements' results.

    Nil and the null value give the empty string; selection markers pass unchanged; any other
    value raises Platform::InternalInconsistency "Cannot transform value (<type>)." Registered
    as "VKTRelationFormalTypeTransformerName", which the relation presentation reads. Not
    reversible; any thread.
*/
class VKTRelationFormalTypeTransformer : public Platform::ValueTransformer
{
public:
    static QString transformerName() { return VKTRelationFormalTypeTransformerName; }
    static void registerTransformer();

    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return false; }
};
