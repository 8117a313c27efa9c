#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Platform {

class ValueTransformer;
using ValueTransformerPtr = std::shared_ptr<ValueTransformer>;

// Names of the transformers registered from the start.
inline const QString NegateBooleanTransformerName = QStringLiteral("NSNegateBoolean");
inline const QString IsNilTransformerName = QStringLiteral("NSIsNil");
inline const QString IsNotNilTransformerName = QStringLiteral("NSIsNotNil");

/*!
    \brief Turns a value into another for a binding, and optionally back.

    The default transformer passes values through unchanged in both directions. Subclasses
    override transformedValue(), and reverseTransformedValue() when allowsReverseTransformation()
    answers true. Transformers are shared and may be used from any thread, so they keep no state
    that a transformation changes.

    A process-wide registry maps names to shared instances: setValueTransformer(transformer, name)
    registers (null removes), valueTransformerForName() looks up. Registry access is thread-safe.
*/
class ValueTransformer
{
public:
    virtual ~ValueTransformer();

    virtual QVariant transformedValue(const QVariant &value) const;
    // Only called when allowsReverseTransformation(); the default calls transformedValue().
    virtual QVariant reverseTransformedValue(const QVariant &value) const;
    virtual bool allowsReverseTransformation() const;

    static void setValueTransformer(const ValueTransformerPtr &transformer, const QString &name);
    static ValueTransformerPtr valueTransformerForName(const QString &name);
    static QStringList valueTransformerNames();
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::ValueTransformerPtr)
