#include "Platform/Foundation/KeyValueChange.h"

#include "Platform/Foundation/Object.h"

#include <QStringList>

namespace Platform {

// Values compare with objects by identity and the null marker equal to itself.
static bool sameValue(const std::optional<QVariant> &a, const std::optional<QVariant> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (isNullValue(*a) || isNullValue(*b))
        return isNullValue(*a) && isNullValue(*b);
    return *a == *b;
}

bool KeyValueChangeRecord::operator==(const KeyValueChangeRecord &other) const
{
    return m_kind == other.m_kind && m_prior == other.m_prior && m_indexes == other.m_indexes
        && sameValue(m_new, other.m_new) && sameValue(m_old, other.m_old);
}

static QString describe(const QVariant &value)
{
    if (isNullValue(value))
        return QStringLiteral("<null>");
    if (Object *object = objectFromVariant(value))
        return object->description();
    if (ToMany::isToMany(value)) {
        QStringList parts;
        const QVariantList elements = ToMany::elements(value);
        for (const QVariant &element : elements)
            parts.append(describe(element));
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    if (!value.isValid())
        return QStringLiteral("<invalid>");
    return value.toString();
}

QString KeyValueChangeRecord::debugDescription() const
{
    QStringList parts { QStringLiteral("kind=%1").arg(unsigned(m_kind)) };
    if (m_new)
        parts.append(QStringLiteral("new=") + describe(*m_new));
    if (m_old)
        parts.append(QStringLiteral("old=") + describe(*m_old));
    if (m_indexes)
        parts.append(QStringLiteral("indexes=") + m_indexes->debugDescription());
    if (m_prior)
        parts.append(QStringLiteral("prior"));
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

} // namespace Platform
