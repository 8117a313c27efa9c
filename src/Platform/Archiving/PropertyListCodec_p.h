#pragma once

// Internal to the property-list reader and writers: the value kinds, the error helpers and the
// per-format entry points that PropertyList dispatches to.

#include "Platform/Archiving/PropertyList.h"

#include <QByteArray>
#include <QVariant>

namespace Platform::PropertyListCodec {

enum class Kind {
    Invalid,
    Dict,
    Array,
    String,
    Date,
    Data,
    Integer,
    Unsigned,
    Real,
    Float,
    Bool,
    UID
};

// The kind of a value to be written; Invalid for values outside the model.
Kind kindOf(const QVariant &value);

// A dictionary value (QVariantMap or QVariantHash) as a QVariantMap, so that keys come sorted.
QVariantMap dictionaryOf(const QVariant &value);

// Whether \a value is a number as readers make them: bool, qint64, quint64, double or float.
bool isNumber(const QVariant &value);

// Errors of the reader (3840) and the writers (3852).
Error corruptError(const QString &reason);
Error invalidError(const QString &reason);

// Whether \a dateTime lies in the range every format can hold (years 1 to 9999).
bool isWritableDate(const QDateTime &dateTime);

// Seconds since the reference date (2001-01-01 UTC) of \a dateTime, and back. fromReferenceSeconds
// returns an invalid QDateTime for values outside the writable range or not finite.
double toReferenceSeconds(const QDateTime &dateTime);
QDateTime fromReferenceSeconds(double seconds);

QVariant readBinary(const QByteArray &data, Error *error);
QByteArray writeBinary(const QVariant &value, Error *error);
QVariant readXML(const QByteArray &data, Error *error);
QByteArray writeXML(const QVariant &value, Error *error);
QVariant readOpenStep(const QByteArray &data, Error *error);

} // namespace Platform::PropertyListCodec
