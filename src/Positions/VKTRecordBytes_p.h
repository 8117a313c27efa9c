#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <bit>
#include <cstring>

/*!
    \internal
    \brief Little-endian fields of the stored byte records: appending to a record and reading at
    an offset the caller has checked against the record's size.
*/
namespace VKTRecordBytes {

template<typename T> void append(QByteArray &record, T value)
{
    const T stored = qToLittleEndian(value);
    record.append(reinterpret_cast<const char *>(&stored), sizeof(T));
}

inline void appendDouble(QByteArray &record, double value)
{
    append(record, std::bit_cast<quint64>(value));
}

template<typename T> T read(QByteArrayView record, qsizetype offset)
{
    T value;
    std::memcpy(&value, record.data() + offset, sizeof(T));
    return qFromLittleEndian(value);
}

inline double readDouble(QByteArrayView record, qsizetype offset)
{
    return std::bit_cast<double>(read<quint64>(record, offset));
}

} // namespace VKTRecordBytes
