#include "Platform/ObjectStore/AttributeDescription.h"

#include "Platform/ObjectStore/ValueComparison.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace Platform {

QString attributeTypeName(AttributeType type)
{
    switch (type) {
    case AttributeType::Integer16:
        return QStringLiteral("Integer16");
    case AttributeType::Integer32:
        return QStringLiteral("Integer32");
    case AttributeType::Integer64:
        return QStringLiteral("Integer64");
    case AttributeType::Double:
        return QStringLiteral("Double");
    case AttributeType::Float:
        return QStringLiteral("Float");
    case AttributeType::String:
        return QStringLiteral("String");
    case AttributeType::Boolean:
        return QStringLiteral("Boolean");
    case AttributeType::Date:
        return QStringLiteral("Date");
    case AttributeType::Binary:
        return QStringLiteral("Binary");
    case AttributeType::Transformable:
        return QStringLiteral("Transformable");
    }
    return QString();
}

AttributeDescription::AttributeDescription(const QString &name, AttributeType type)
    : m_name(name)
    , m_type(type)
{ }

namespace {

bool isIntegral(const QVariant &value)
{
    return ValueComparison::isInteger(value);
}

bool coerceInteger(const QVariant &value, qint64 min, qint64 max, QVariant *coerced)
{
    qint64 integer = 0;
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        const quint64 u = value.toULongLong();
        // Unsigned values above the signed range keep their bit pattern (read back as u64).
        integer = qint64(u);
        if (max != std::numeric_limits<qint64>::max() && u > quint64(max))
            return false;
    } else if (isIntegral(value)) {
        integer = value.toLongLong();
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::floor(d) || d < double(min) || d > double(max))
            return false;
        integer = qint64(d);
    } else {
        return false;
    }
    if (integer < min || integer > max)
        return false;
    *coerced = QVariant(integer);
    return true;
}

} // namespace

bool AttributeDescription::coerceValue(const QVariant &value, QVariant *coerced) const
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        *coerced = QVariant();
        return true;
    }
    switch (m_type) {
    case AttributeType::Integer16:
        return coerceInteger(value, std::numeric_limits<qint16>::min(),
                             std::numeric_limits<quint16>::max(), coerced);
    case AttributeType::Integer32:
        return coerceInteger(value, std::numeric_limits<qint32>::min(),
                             std::numeric_limits<quint32>::max(), coerced);
    case AttributeType::Integer64:
        return coerceInteger(value, std::numeric_limits<qint64>::min(),
                             std::numeric_limits<qint64>::max(), coerced);
    case AttributeType::Double:
    case AttributeType::Float:
        if (!isIntegral(value) && value.typeId() != QMetaType::Double
            && value.typeId() != QMetaType::Float)
            return false;
        *coerced = QVariant(m_type == AttributeType::Float ? double(float(value.toDouble()))
                                                           : value.toDouble());
        return true;
    case AttributeType::String:
        if (value.typeId() != QMetaType::QString)
            return false;
        *coerced = value;
        return true;
    case AttributeType::Boolean:
        if (!isIntegral(value))
            return false;
        *coerced = QVariant(value.toLongLong() != 0);
        return true;
    case AttributeType::Date:
        if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
            return false;
        *coerced = QVariant(value.toDateTime().toUTC());
        return true;
    case AttributeType::Binary:
    case AttributeType::Transformable:
        if (value.typeId() != QMetaType::QByteArray)
            return false;
        *coerced = value;
        return true;
    }
    return false;
}

} // namespace Platform
