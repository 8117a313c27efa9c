#pragma once

// Internal to the property-list reader and writers: the value kinds, the error helpers and the
// per-format entry points that PropertyList dispatches to.

#include "Platform/Archiving/PropertyList.h"

#include <QByteArray>
#include <QHashFunctions>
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

// The most values a value may expand to when shared parts count once per reference. Readers
// refuse more, and the XML writer, which cannot share, refuses more too: parsed values share
// their data, but whoever walks or writes them out without sharing would not.
inline constexpr quint64 maximumExpandedValues = quint64(1) << 24;

// The storage that copies of an implicitly shared value have in common: lists, dictionaries,
// strings and data that are not empty. Two values with the same storage hold the same contents
// while both exist, so writers write such a value once and refer to it wherever it recurs.
struct SharedStorage
{
    int type = 0;
    const void *data = nullptr; // null: nothing to share
    qsizetype size = 0;

    explicit operator bool() const { return data != nullptr; }
    friend bool operator==(const SharedStorage &, const SharedStorage &) = default;
};

inline size_t qHash(const SharedStorage &storage, size_t seed = 0)
{
    return qHashMulti(seed, storage.type, storage.data, storage.size);
}

SharedStorage sharedStorageOf(const QVariant &value);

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
