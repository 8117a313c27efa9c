#include "Query/VKTQueryArgument.h"

VKTQueryArgument::VKTQueryArgument() = default;

VKTQueryArgument VKTQueryArgument::number(qint64 value)
{
    VKTQueryArgument a;
    a.m_kind = Kind::Number;
    a.m_number = value;
    return a;
}

VKTQueryArgument VKTQueryArgument::flag(bool value)
{
    return number(value ? 1 : 0);
}

VKTQueryArgument VKTQueryArgument::objectID(const Platform::ObjectID &id)
{
    VKTQueryArgument a;
    a.m_kind = Kind::ObjectID;
    a.m_id = id;
    return a;
}

VKTQueryArgument VKTQueryArgument::string(const QString &value)
{
    VKTQueryArgument a;
    a.m_kind = Kind::String;
    a.m_string = value;
    return a;
}

VKTQueryArgument VKTQueryArgument::date(const QDateTime &value)
{
    VKTQueryArgument a;
    a.m_kind = Kind::Date;
    a.m_date = value;
    return a;
}

VKTQueryArgument VKTQueryArgument::color(const Platform::ObjectID &colorID)
{
    VKTQueryArgument a;
    a.m_kind = Kind::Color;
    a.m_id = colorID;
    return a;
}

VKTQueryArgument VKTQueryArgument::null()
{
    return {};
}

qint64 VKTQueryArgument::numberValue() const
{
    return m_number;
}

bool VKTQueryArgument::flagValue() const
{
    return m_number != 0;
}

Platform::ObjectID VKTQueryArgument::objectIDValue() const
{
    return m_id;
}

QString VKTQueryArgument::stringValue() const
{
    return m_string;
}

QDateTime VKTQueryArgument::dateValue() const
{
    return m_date;
}

QVariant VKTQueryArgument::toVariant() const
{
    return {};
}

QString VKTQueryArgument::description() const
{
    return {};
}

bool VKTQueryArgument::operator==(const VKTQueryArgument &other) const
{
    return m_kind == other.m_kind && m_number == other.m_number && m_id == other.m_id
        && m_string == other.m_string && m_date == other.m_date;
}

quint64 VKTQueryArgument::hash() const
{
    return 0;
}
