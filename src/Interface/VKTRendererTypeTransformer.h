#pragma once

#include "Platform/Foundation/ValueTransformer.h"

#include <QString>
#include <QVariant>

inline const QString VKTRendererTypeTransformerName
    = QStringLiteral("VKTRendererTypeTransformerName");

/*!
    \brief A document's renderer type as a word: "PDF", "Image", "Video", "Audio", "Text", "Geo",
    and "Unknown" for any other string. Nil and the null value give the empty string; selection
    markers pass unchanged; a value that is not a string raises Platform::InternalInconsistency
    "Cannot transform value (<type>)." Registered as "VKTRendererTypeTransformerName", which the
    entity presentation reads. Not reversible; any thread.
*/
class VKTRendererTypeTransformer : public Platform::ValueTransformer
{
public:
    static QString transformerName() { return VKTRendererTypeTransformerName; }
    static void registerTransformer();

    QVariant transformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return false; }
};
