#pragma once

#include "Platform/Foundation/Error.h"

#include <QMetaType>
#include <QVariant>

namespace Platform {

/*!
    \brief An object reference inside a keyed archive: the index of an entry of "$objects".

    Property lists carry it as their own value kind (binary marker 0x8, XML "CF$UID" dictionary).
*/
struct PropertyListUID
{
    quint64 value = 0;

    friend bool operator==(PropertyListUID a, PropertyListUID b) { return a.value == b.value; }
    friend bool operator!=(PropertyListUID a, PropertyListUID b) { return a.value != b.value; }
};

/*!
    \brief Reads and writes property lists: XML (version 1.0) and binary ("bplist00").

    The value model is QVariant:

    | property list | QVariant                                                          |
    |---------------|-------------------------------------------------------------------|
    | dict          | QVariantMap (QString keys; QVariantHash is accepted when writing) |
    | array         | QVariantList (QStringList is accepted when writing)               |
    | set (binary)  | read as QVariantList; never written                               |
    | string        | QString                                                           |
    | date          | QDateTime in UTC (millisecond precision; XML keeps whole seconds)  |
    | data          | QByteArray                                                        |
    | integer       | qint64; quint64 only for values above INT64_MAX                   |
    |               | (any signed or unsigned integer type is accepted when writing)    |
    | real          | double (a binary 32-bit real is read as float; float is written   |
    |               | as a 32-bit real in binary)                                       |
    | bool          | bool                                                              |
    | UID           | Platform::PropertyListUID                                         |

    Readers accept hostile input: truncated or garbage bytes, cyclic or out-of-range references
    in binary lists, nesting deeper than maximumDepth and counts larger than the data can hold
    all end in an Error of CocoaErrorDomain with code PropertyListReadCorruptError (3840), never
    in a crash or an allocation beyond a small multiple of the input's size. Old-style (OpenStep)
    text property lists are read (every leaf is then a QString or QByteArray), never written.

    Writers refuse values outside the model (null QVariants, QObjects, invalid dates, keys that
    are not strings, text that XML 1.0 cannot carry) with PropertyListWriteInvalidError (3852).

    All functions are reentrant and may run on any thread.
*/
class PropertyList
{
public:
    enum class Format {
        XML,
        Binary,
        OpenStep, // old-style text: read, never written
    };

    // The most arrays and dictionaries a value may sit in. Every reader refuses deeper input and
    // every writer deeper values, so whatever is written reads back; a shared part counts at
    // every place it is reached from.
    static constexpr int maximumDepth = 512;

    // Parses \a data in whichever format it is in; \a format, when given, receives that format.
    // Returns an invalid QVariant and fills \a error on failure.
    [[nodiscard]] static QVariant fromData(const QByteArray &data, Format *format = nullptr,
                                           Error *error = nullptr);

    // Serialises \a value. XML output is UTF-8 with the platform's header, tab indentation and a
    // final newline. Returns an empty QByteArray and fills \a error on failure.
    [[nodiscard]] static QByteArray toData(const QVariant &value, Format format,
                                           Error *error = nullptr);

    // Writes \a value to \a path atomically: a temporary file beside it, flushed to disk, renamed
    // over the target, then the folder flushed. On failure the previous file is left untouched
    // and no temporary file remains.
    static bool writeToFile(const QVariant &value, const QString &path, Format format,
                            Error *error = nullptr);

    // Reads and parses the file at \a path (any format). A missing file gives
    // FileReadNoSuchFileError (260), an unreadable one FileReadUnknownError (256), a file that is
    // not a property list PropertyListReadCorruptError (3840) with FilePathErrorKey.
    [[nodiscard]] static QVariant readFromFile(const QString &path, Format *format = nullptr,
                                               Error *error = nullptr);

    // Whether \a value lies inside the value model and can be written in \a format.
    static bool isValidPropertyList(const QVariant &value, Format format);

    // Seconds between 1970-01-01 and 2001-01-01, the reference date of stored dates.
    static constexpr qint64 referenceDateOffsetSeconds = 978307200;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::PropertyListUID)
