#pragma once

#include <QString>
#include <QVariant>

namespace Platform {

class Error;

// The kinds of stored value an attribute holds. Values travel as QVariant: QString (String),
// QDateTime in UTC (Date), QByteArray (Binary and Transformable), bool (Boolean), qint64 (the three
// integer kinds), double (Double and Float). An invalid QVariant is nil.
enum class AttributeType {
    Integer16,
    Integer32,
    Integer64,
    Double,
    Float,
    String,
    Boolean,
    Date,
    Binary,
    // Stored as bytes; the named value transformer turns them into the object's value and back.
    // The store never transforms: it keeps and returns the bytes.
    Transformable,
};

QString attributeTypeName(AttributeType type);

/*!
    \brief One attribute of an entity: name, kind, optionality, default value, transience.

    A value class, built by Platform::ObjectModelBuilder and read-only once the model is built.
    Transient attributes belong to the object only; the store has no column for them.
*/
class AttributeDescription
{
public:
    AttributeDescription() = default;
    AttributeDescription(const QString &name, AttributeType type);

    const QString &name() const { return m_name; }
    AttributeType attributeType() const { return m_type; }
    bool isOptional() const { return m_optional; }
    bool isTransient() const { return m_transient; }
    bool isIndexed() const { return m_indexed; }
    // A wide Integer 16 or Integer 32 attribute takes the range of Integer 64. Its stored shape,
    // and so the model's version hash, still names its declared kind: the store keeps every
    // integer in 64 bits, so stores written before open unchanged and hold the same values.
    bool isWide() const { return m_wide; }
    // The value a new object gets (invalid: nil). Already in the attribute's value form.
    const QVariant &defaultValue() const { return m_defaultValue; }
    // Name of the value transformer of a Transformable attribute; empty otherwise.
    const QString &valueTransformerName() const { return m_valueTransformerName; }

    void setOptional(bool optional) { m_optional = optional; }
    void setTransient(bool transient) { m_transient = transient; }
    void setIndexed(bool indexed) { m_indexed = indexed; }
    void setWide(bool wide) { m_wide = wide; }
    void setDefaultValue(const QVariant &value) { m_defaultValue = value; }
    void setValueTransformerName(const QString &name) { m_valueTransformerName = name; }

    // Converts \a value to this attribute's value form (integers to qint64 in the kind's range,
    // strings to QString, ...). Nil stays nil. Returns false when the value cannot be of this kind.
    bool coerceValue(const QVariant &value, QVariant *coerced) const;

    // Integer kinds take the signed and the unsigned range of their width, so that a value
    // read back as either is kept exactly: Integer 16 from -2^15 to 2^16 - 1, Integer 32 from
    // -2^31 to 2^32 - 1, Integer 64 (and a wide attribute of the others) its signed range
    // (unsigned values above it keep their bit pattern). False for other kinds.
    bool integerRange(qint64 *minimum, qint64 *maximum) const;
    enum class IntegerFit { NotAnInteger, Fits, TooSmall, TooLarge };
    // Where the integral \a value lies against integerRange(); NotAnInteger for a value that is
    // no whole number, or an attribute of another kind.
    IntegerFit integerFit(const QVariant &value) const;
    // False for a whole number outside integerRange(), with \a error 1610 (too large) or 1620
    // (too small) naming the value, the attribute and the range; true for anything else.
    bool validateIntegerRange(const QVariant &value, Error *error = nullptr) const;

private:
    QString m_name;
    AttributeType m_type = AttributeType::String;
    bool m_optional = true;
    bool m_transient = false;
    bool m_indexed = false;
    bool m_wide = false;
    QVariant m_defaultValue;
    QString m_valueTransformerName;
};

} // namespace Platform
