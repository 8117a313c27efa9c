/*
 * Builds and reads a tagged value. A factory starts from the null marker, sets the kind and fills
 * the single field that kind uses, leaving the others at their defaults. The typed getters return
 * their field without looking at the kind, so a caller has to know it first; equality, hashing and
 * the two conversions switch on it instead.
 */
#include "Query/VKTQueryArgument.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

VKTQueryArgument::VKTQueryArgument() = default;

VKTQueryArgument VKTQueryArgument::number(qint64 value)
{
    VKTQueryArgument a;
    a.m_kind = Kind::Number;
    a.m_number = value;
    return a;
}

// Kept as a Number, so flag(true) equals number(1) and hashes like it; kind() cannot tell the two
// apart.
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

// Shares m_id with object ID arguments: only the kind keeps a colour from equalling an object ID
// argument that holds the same ID.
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

// Any number but 0 reads as true, so number(-3) does too, while an argument of another kind reads
// as false because its number stays 0.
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
    switch (m_kind) {
    case Kind::Number:
        return QVariant::fromValue(m_number);
    case Kind::ObjectID:
    case Kind::Color:
        return QVariant::fromValue(m_id);
    case Kind::String:
        return m_string;
    case Kind::Date:
        return m_date;
    case Kind::Null:
        break;
    }
    return {};
}

QString VKTQueryArgument::description() const
{
    switch (m_kind) {
    case Kind::Number:
        return QString::number(m_number);
    case Kind::ObjectID:
    case Kind::Color:
        return m_id.debugDescription();
    case Kind::String:
        return m_string;
    case Kind::Date:
        // As dates print in logs: "2001-01-01 00:00:00 +0000".
        return m_date.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" +0000"_s;
    case Kind::Null:
        break;
    }
    return QStringLiteral("<null>");
}

bool VKTQueryArgument::operator==(const VKTQueryArgument &other) const
{
    // Without this test the null marker and number(0), which both hash to 0, would need telling
    // apart by their fields.
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Number:
        return m_number == other.m_number;
    case Kind::ObjectID:
    case Kind::Color:
        return m_id == other.m_id;
    case Kind::String:
        return m_string == other.m_string;
    case Kind::Date:
        return m_date == other.m_date;
    case Kind::Null:
        return true;
    }
    return false;
}

quint64 VKTQueryArgument::hash() const
{
    // Each kind hashes what its equality compares, so equal arguments hash alike; the values are
    // the same in every run (no per-process seed), so a term's hash is too.
    switch (m_kind) {
    case Kind::Number:
        return quint64(m_number);
    case Kind::ObjectID:
    case Kind::Color:
        // Only the key goes in, so two different IDs with the same key hash alike and are told
        // apart by operator==.
        return quint64(m_id.key());
    case Kind::String:
        return quint64(qHash(m_string, 0));
    case Kind::Date:
        // An invalid date has no moment to convert, so it gets a fixed 0.
        return m_date.isValid() ? quint64(m_date.toMSecsSinceEpoch()) : 0;
    case Kind::Null:
        break;
    }
    return 0;
}
