#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Archiving/PropertyListCodec_p.h"
#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <optional>
#include <vector>

namespace Platform {

// CocoaErrorDomain code of a value that an archiver cannot encode.
inline constexpr qint64 CoderInvalidValueError = 4866;

/*!
    \brief Writes an object graph in the standard keyed-archive form: a property list with
    "$archiver" = "NSKeyedArchiver", "$version" = 100000, "$top" (the top-level keys, "root" for
    archivedDataWithRootObject) and "$objects" ("$null" first, then every object; objects that are
    not plain values are dictionaries whose "$class" refers to a dictionary with "$classname" and
    "$classes").

    encodeObject() takes these values:

    | QVariant                       | archived as                                            |
    |--------------------------------|--------------------------------------------------------|
    | invalid (nil)                  | a reference to "$null"                                 |
    | nullMarker()                   | NSNull                                                 |
    | QString, bool, integers, double, float, QByteArray | the plain value in "$objects"      |
    | QDateTime                      | NSDate ("NS.time", seconds since 2001-01-01)           |
    | QVariantList, QStringList      | NSArray ("NS.objects")                                  |
    | ArchivedSet                    | NSSet ("NS.objects")                                    |
    | QVariantMap, QVariantHash      | NSDictionary ("NS.keys", "NS.objects")                  |
    | QUuid                          | NSUUID ("NS.uuidbytes")                                 |
    | QUrl                           | NSURL ("NS.base", "NS.relative")                        |
    | BoxedRange, BoxedRect          | NSValue ("NS.special" 4 or 3)                           |
    | CodingPtr                      | the object's own dictionary (encodeWithCoder)           |

    Scalars written with encodeBool(), encodeInt32() and the like sit in the current object's
    dictionary itself. An object reached twice (the same CodingPtr) is written once, and so is a
    list, set, dictionary, string or data reached again through storage it shares with an earlier
    one, so that a graph decoded with shared parts is archived with them shared. Graphs nested
    deeper than KeyedUnarchiver::maximumDepth (a shared object counted at every place it is
    reached from) are refused, so that every archive written reads back. Arrays, sets
    and dictionaries cannot hold nil: encoding one that does fails (store nullMarker() instead).

    \code
        KeyedArchiver archiver;
        archiver.encodeObject(QVariant::fromValue(table), u"root"_s);
        const QByteArray data = archiver.encodedData(&error);
    \endcode

    Not thread-safe; use one archiver per thread.
*/
class KeyedArchiver
{
public:
    explicit KeyedArchiver(bool requiresSecureCoding = false);
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver &) = delete;
    KeyedArchiver &operator=(const KeyedArchiver &) = delete;

    // The archive of \a rootObject under "root" as a binary property list; empty with \a error
    // set (CoderInvalidValueError, or the object's own failure) when a value cannot be encoded.
    [[nodiscard]] static QByteArray archivedDataWithRootObject(const QVariant &rootObject,
                                                               bool requiresSecureCoding,
                                                               Error *error = nullptr);

    bool requiresSecureCoding() const { return m_requiresSecureCoding; }

    void encodeObject(const QVariant &object, const QString &key);
    void encodeBool(bool value, const QString &key);
    void encodeInt32(qint32 value, const QString &key);
    void encodeInt64(qint64 value, const QString &key);
    void encodeInteger(qint64 value, const QString &key) { encodeInt64(value, key); }
    void encodeFloat(float value, const QString &key);
    void encodeDouble(double value, const QString &key);
    // Bytes stored inline in the current object's dictionary (not as an object).
    void encodeBytes(const QByteArray &bytes, const QString &key);
    // \a data as a mutable data object: a dictionary of class "NSMutableData" whose "NS.data"
    // holds the bytes (the plain encodeObject() form stores the bytes themselves).
    void encodeMutableData(const QByteArray &data, const QString &key);

    // Records a failure; the first one wins and encodedData() then fails with it.
    void failWithError(const Error &error);
    Error error() const { return m_error; }

    // The finished archive. Encoding may not go on afterwards.
    [[nodiscard]] QByteArray
    encodedData(Error *error = nullptr, PropertyList::Format format = PropertyList::Format::Binary);
    // The finished archive as a property-list value (the dictionary with "$top" and "$objects").
    [[nodiscard]] QVariant propertyList(Error *error = nullptr);

private:
    PropertyListUID encodeValue(const QVariant &object);
    PropertyListUID encodeNewValue(const QVariant &object);
    // The object already written for \a object, if any; \a storage receives the storage by
    // which a list, dictionary, set, string or data is recognised when reached again.
    std::optional<PropertyListUID> writtenObject(const QVariant &object,
                                                 PropertyListCodec::SharedStorage &storage) const;
    PropertyListUID appendObject(const QVariant &entry);
    // Records an object of \a height levels just written below the object being written.
    void noteChildHeight(int height);
    // The dictionary of a class, written once per archive; the one-argument form is for classes
    // whose only base is "NSObject".
    PropertyListUID classReference(const QString &className);
    PropertyListUID classReference(const QString &className, const QStringList &classes);
    PropertyListUID encodeCollection(const QString &className, const QVariantList &objects);
    void setEntry(const QString &key, const QVariant &value);

    bool m_requiresSecureCoding;
    bool m_finished = false;
    QVariantList m_objects;
    std::vector<QVariantMap> m_stack; // the dictionaries being written; the first is "$top"
    QHash<QString, quint64> m_strings;
    QHash<QString, quint64> m_classes;
    QHash<const Coding *, quint64> m_coded;
    std::vector<CodingPtr> m_retained; // keeps m_coded's keys alive while encoding
    struct SharedObject
    {
        quint64 value = 0;
        QVariant retained; // keeps the storage of the key alive while encoding
    };
    QHash<PropertyListCodec::SharedStorage, SharedObject> m_shared;
    // Per object: the levels of objects from it down, itself included (0 while being written).
    std::vector<int> m_heights;
    std::vector<int> m_childHeights; // per object being written: the highest child so far
    int m_depth = 0;
    Error m_error;
};

} // namespace Platform
