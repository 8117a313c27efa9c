#pragma once

#include "Platform/Foundation/ValueTransformer.h"

#include <QString>
#include <QVariant>

inline const QString VKTBooleanStringTransformerName
    = QStringLiteral("VKTBooleanStringTransformerName");

/*!
    \brief A yes/no value as the localised "Yes" or "No", and back.

    Nil and the null value give the empty string; selection markers pass unchanged; a number
    gives "Yes" when true. Reversed, a string is true exactly when it equals "Yes" ignoring case;
    nil gives nil. Any other value raises Platform::InternalInconsistency "Cannot transform value
    (<type>)." Registered as "VKTBooleanStringTransformerName". Any thread.
*/
class VKTBooleanStringTransformer : public Platform::ValueTransformer
{
public:
    static QString transformerName() { return VKTBooleanStringTransformerName; }
    // Registers one shared instance under transformerName(), once.
    static void registerTransformer();

    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override { return true; }
};
