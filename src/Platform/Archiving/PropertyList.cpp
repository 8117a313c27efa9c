/*
 * Converts between property-list bytes or files and QVariant trees, picking a reader from the
 * leading bytes and a writer from the requested format. The file functions wrap fromData() and
 * toData(), so parsing and writing take the same path for files and for memory. Failure shows in
 * the result itself, an invalid QVariant from reading or an empty QByteArray from writing, with
 * the details in the Error. The helpers before them classify variants, identify shared storage,
 * convert dates and build those errors. Nothing here keeps state between calls.
 */
#include "Platform/Archiving/PropertyList.h"

#include "Platform/Archiving/PropertyListCodec_p.h"
#include "Platform/FileSystem/FileSystem.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace Platform {

namespace PropertyListCodec {

// Sorts by the stored type alone, without trying conversions: a string holding "12" is
// Kind::String. A type without a case ends as Kind::Invalid.
Kind kindOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return Kind::Dict;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return Kind::Array;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::QByteArray:
        return Kind::Data;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Kind::Integer;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned values join the signed ones while they fit in qint64. So 9223372036854775807 is
        // Kind::Integer, and one more is Kind::Unsigned.
        return value.toULongLong() > quint64(std::numeric_limits<qint64>::max()) ? Kind::Unsigned
                                                                                 : Kind::Integer;
    case QMetaType::Double:
        return Kind::Real;
    case QMetaType::Float:
        return Kind::Float;
    case QMetaType::Bool:
        return Kind::Bool;
    default:
        // The id of a custom type is assigned at run time, so it can't be a case label and is
        // compared here.
        if (value.typeId() == qMetaTypeId<PropertyListUID>())
            return Kind::UID;
        return Kind::Invalid;
    }
}

// Gives both dictionary types one form. Copying a hash into a map also puts its entries in key
// order, where the hash's own order is unspecified. A value that can't convert to a map comes back
// empty.
QVariantMap dictionaryOf(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantHash)
        return value.toMap();
    QVariantMap map;
    const QVariantHash hash = value.toHash();
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Identifies the heap data that implicitly shared copies have in common: two variants copied from
// each other give the same type, address and size. The address is borrowed, so it means something
// only while a copy still holds that data. Empty values and other types, QVariantHash and
// QStringList among them, give the default result, which identifies nothing.
SharedStorage sharedStorageOf(const QVariant &value)
{
    const int type = value.typeId();
    switch (type) {
    case QMetaType::QVariantList: {
        const auto *list = static_cast<const QVariantList *>(value.constData());
        if (!list->isEmpty())
            return { type, list->constData(), list->size() };
        break;
    }
    case QMetaType::QVariantMap: {
        // The nodes of a map belong to the data its copies share.
        const auto *map = static_cast<const QVariantMap *>(value.constData());
        if (!map->isEmpty())
            return { type, &*map->constBegin(), map->size() };
        break;
    }
    case QMetaType::QString: {
        const auto *text = static_cast<const QString *>(value.constData());
        if (!text->isEmpty())
            return { type, text->constData(), text->size() };
        break;
    }
    case QMetaType::QByteArray: {
        const auto *bytes = static_cast<const QByteArray *>(value.constData());
        if (!bytes->isEmpty())
            return { type, bytes->constData(), bytes->size() };
        break;
    }
    default:
        break;
    }
    return {};
}

// Narrower than kindOf(): an int or short variant answers false here although kindOf() calls it
// Kind::Integer.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The description is fixed; what went wrong in the particular case travels as the failure reason
// in the user info. invalidError() is the counterpart for writing.
Error corruptError(const QString &reason)
{
    return Error::make(CocoaErrorDomain, PropertyListReadCorruptError,
                       QStringLiteral("The data couldn’t be read because it isn’t in the correct "
                                      "format."),
                       { { LocalizedFailureReasonErrorKey, reason } });
}

Error invalidError(const QString &reason)
{
    return Error::make(CocoaErrorDomain, PropertyListWriteInvalidError,
                       QStringLiteral("The data couldn’t be written because it isn’t in the "
                                      "correct format."),
                       { { LocalizedFailureReasonErrorKey, reason } });
}

bool isWritableDate(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return false;
    // The year is taken in UTC, not in the date's own zone. 9999-12-31 23:00 at UTC-5 is already
    // year 10000 in UTC and is refused.
    const int year = dateTime.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

double toReferenceSeconds(const QDateTime &dateTime)
{
    // Resolution is whole milliseconds: a date 1500 ms after the reference date gives 1.5, and one
    // before it gives a negative number.
    return double(dateTime.toMSecsSinceEpoch()) / 1000.0
        - double(PropertyList::referenceDateOffsetSeconds);
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Years 1 to 9999 lie within ±3.2e11 seconds of 2001; anything beyond is not a date we hold.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 3.2e11)
        return {};
    // The check above must come first: it keeps NaN, infinity and huge values from llround(),
    // whose result would be unspecified. What passes is near 3.2e14 ms at most, far inside qint64.
    const double msecs = (seconds + double(PropertyList::referenceDateOffsetSeconds)) * 1000.0;
    const QDateTime result = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(msecs)), Qt::UTC);
    // The bound in seconds is coarser than the year range. 3.2e11 seconds is over 10,000 years, so
    // a value just below it passes the first check but lands beyond year 9999 and is dropped here.
    return isWritableDate(result) ? result : QDateTime();
}

} // namespace PropertyListCodec

using namespace PropertyListCodec;

namespace {

// Where the first significant byte of \a data is, after a UTF-8 byte-order mark and whitespace.
qsizetype firstSignificantByte(const QByteArray &data)
{
    // The result equals data.size() when nothing but the mark and whitespace is present; callers
    // must check that before indexing.
    qsizetype index = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (index < data.size()
           && (data[index] == ' ' || data[index] == '\t' || data[index] == '\n'
               || data[index] == '\r'))
        ++index;
    return index;
}

// Whether the "<" at \a at opens old-style data ("<0fbd 77>") rather than an XML tag.
bool isOpenStepData(const QByteArray &data, qsizetype at)
{
    // Scans to the first byte that decides. "<dict>" passes "d" as a hex digit and stops at "i",
    // so it is a tag; "<>" counts as data. Without a closing ">" the answer is false and the input
    // goes to the XML reader.
    for (qsizetype i = at + 1; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '>')
            return true;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return false;
}

} // namespace

// The order of the tests matters, from the most specific signature to the loosest. \a format is
// set before parsing, so it also tells which reader failed; it stays untouched when the data is
// empty or unrecognised.
QVariant PropertyList::fromData(const QByteArray &data, Format *format, Error *error)
{
    // Must precede the text tests, since the leading "b" would otherwise pass as the start of an
    // old-style string.
    if (data.startsWith("bplist")) {
        if (format)
            *format = Format::Binary;
        if (!data.startsWith("bplist00")) {
            setError(error,
                     corruptError(QStringLiteral("Unsupported binary property list "
                                                 "version.")));
            return {};
        }
        return readBinary(data, error);
    }
    if (data.startsWith("\xFE\xFF") || data.startsWith("\xFF\xFE")) {
        if (format)
            *format = Format::XML; // UTF-16 XML; the XML reader decodes it
        return readXML(data, error);
    }
    const qsizetype first = firstSignificantByte(data);
    if (first >= data.size()) {
        setError(error, corruptError(QStringLiteral("The data is empty.")));
        return {};
    }
    if (data[first] == '<' && !isOpenStepData(data, first)) {
        if (format)
            *format = Format::XML;
        return readXML(data, error);
    }
    const char c = data[first];
    // A "<" gets here only when isOpenStepData() accepted it. Any leading ASCII letter or digit
    // qualifies, so ordinary text also reaches the old-style reader, which has to judge it.
    if (c == '{' || c == '(' || c == '"' || c == '\'' || c == '/' || c == '<'
        || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        if (format)
            *format = Format::OpenStep;
        return readOpenStep(data, error);
    }
    setError(error, corruptError(QStringLiteral("The data is not a property list.")));
    return {};
}

QByteArray PropertyList::toData(const QVariant &value, Format format, Error *error)
{
    switch (format) {
    case Format::XML:
        return writeXML(value, error);
    case Format::Binary:
        return writeBinary(value, error);
    case Format::OpenStep:
        break;
    }
    setError(error,
             invalidError(QStringLiteral("Old-style (OpenStep) text property lists cannot "
                                         "be written.")));
    return {};
}

bool PropertyList::writeToFile(const QVariant &value, const QString &path, Format format,
                               Error *error)
{
    const QByteArray data = toData(value, format, error);
    // An empty result means the conversion failed and toData() was given \a error to fill.
    // Returning now leaves an existing file at \a path alone.
    if (data.isEmpty())
        return false;
    return FileSystem::writeDataAtomically(data, path, error);
}

QVariant PropertyList::readFromFile(const QString &path, Format *format, Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const bool missing = !QFileInfo::exists(path);
        setError(
            error,
            Error::make(
                CocoaErrorDomain, missing ? FileReadNoSuchFileError : FileReadUnknownError,
                QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(path).fileName()),
                { { FilePathErrorKey, path } }));
        return {};
    }
    const QByteArray data = file.readAll();
    // readAll() has no failure result of its own and may return a partial read, so the file's
    // error state is checked before parsing.
    if (file.error() != QFileDevice::NoError) {
        setError(error,
                 Error::make(CocoaErrorDomain, FileReadUnknownError, file.errorString(),
                             { { FilePathErrorKey, path } }));
        return {};
    }
    // The parse error is collected locally so that the path can be added before the caller sees
    // it. After a successful parse \a error is not touched.
    Error parseError;
    QVariant value = fromData(data, format, &parseError);
    if (!value.isValid())
        setError(error, parseError.withUserInfoValue(FilePathErrorKey, path));
    return value;
}

// Decides by really writing the value, so it costs as much as toData() and discards the bytes. For
// Format::OpenStep the answer is always false, because that format can't be written.
bool PropertyList::isValidPropertyList(const QVariant &value, Format format)
{
    return !toData(value, format).isEmpty();
}

} // namespace Platform
