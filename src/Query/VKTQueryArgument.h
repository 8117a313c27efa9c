#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

/*!
    \brief One argument of a computation query term: a number (also a flag), an object ID, a
    string, a date, a colour (the object ID of a VKTColor) or the null marker (no colour).

    Numbers are kept signed so that a negative one can be refused by the term's checks; a flag is
    a number read as a boolean. Values compare and hash by kind and value; equal arguments hash
    alike.

    \note Thread: any; a value.
*/
class VKTQueryArgument
{
public:
    enum class Kind { Number, ObjectID, String, Date, Color, Null };

    VKTQueryArgument(); // the null marker
    static VKTQueryArgument number(qint64 value);
    static VKTQueryArgument flag(bool value);
    static VKTQueryArgument objectID(const Platform::ObjectID &id);
    static VKTQueryArgument string(const QString &value);
    static VKTQueryArgument date(const QDateTime &value);
    static VKTQueryArgument color(const Platform::ObjectID &colorID);
    static VKTQueryArgument null();

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    qint64 numberValue() const;
    bool flagValue() const;
    Platform::ObjectID objectIDValue() const; // also the colour's ID
    QString stringValue() const;
    QDateTime dateValue() const;

    // The value as the predicates and descriptions use it (number, ObjectID, string, date;
    // an invalid variant for the null marker).
    QVariant toVariant() const;
    // For descriptions: the number, the ID's description, the string, the date or "<null>".
    QString description() const;

    bool operator==(const VKTQueryArgument &other) const;
    bool operator!=(const VKTQueryArgument &other) const { return !(*this == other); }
    // The argument's hash as the term hash folds it in.
    quint64 hash() const;

private:
    Kind m_kind = Kind::Null;
    qint64 m_number = 0;
    Platform::ObjectID m_id;
    QString m_string;
    QDateTime m_date;
};

using VKTQueryArguments = QList<VKTQueryArgument>;
