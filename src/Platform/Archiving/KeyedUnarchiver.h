#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace Platform {

/*!
    \brief Reads archives in the standard keyed-archive form (see KeyedArchiver) and rebuilds
    the object graph, with the values of KeyedArchiver's table (NSMutableArray, NSMutableString,
    NSMutableData and the other mutable classes decode as their plain values).

    Classes other than the platform's value classes decode through factories registered with
    registerClass(). A factory reads the object's keys from the unarchiver it is given and returns
    the object, or null: then the object decodes as nil (and, when the factory called
    failWithError(), the whole decoding fails). Right after a factory returns, the object's
    awakeAfterUsingCoder() may substitute another object for it.

    With secure coding required, every object's class must be allowed: the classes of
    standardValueClassNames() plus those the caller names. A registered class is allowed when its
    name or one of the base names it was registered with is allowed (the "$classes" list of the
    archive itself is not trusted). Without secure coding every registered class decodes.

    Hostile archives fail, never crash: a structure that is not a keyed archive, references out
    of range, objects that refer to themselves while being decoded, nesting deeper than
    maximumDepth and values of the wrong type end in CoderReadCorruptError (4864); a value class
    dictionary that lacks its contents (an "NSDate" without "NS.time") in CoderValueNotFoundError
    (4865). Graphs whose shared objects would expand to more than maximumExpandedObjects fail
    too. After the first failure every further decode answers nil or 0.

    Not thread-safe; use one unarchiver per thread. The class registry is shared and thread-safe.
*/
class KeyedUnarchiver
{
public:
    using Factory = std::function<CodingPtr(KeyedUnarchiver &coder)>;

    // The most levels of objects inside each other (the root is the first), counting a shared
    // object at every place it is reached from. KeyedArchiver refuses deeper graphs too.
    static constexpr int maximumDepth = 256;
    // The most objects a decoded graph may expand to when shared objects are counted once per
    // reference: decoded values share their data, but whoever walks or re-archives them would not.
    static constexpr quint64 maximumExpandedObjects = quint64(1) << 24;

    // Parses \a data (a binary or XML property list). On failure error() is set and every decode
    // answers nil.
    explicit KeyedUnarchiver(const QByteArray &data);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver &) = delete;
    KeyedUnarchiver &operator=(const KeyedUnarchiver &) = delete;

    // The root object of \a data (its "root" key); nil without an error when the archive has no
    // such key. With \a requiresSecureCoding, classes outside standardValueClassNames() and
    // \a allowedClassNames fail with CoderReadCorruptError.
    [[nodiscard]] static QVariant unarchivedObject(const QByteArray &data,
                                                   bool requiresSecureCoding,
                                                   const QStringList &allowedClassNames = {},
                                                   Error *error = nullptr);

    // The 14 platform classes allowed in every secure decoding: "NSArray", "NSDictionary",
    // "NSSet", "NSOrderedSet", "NSString", "NSNumber", "NSValue", "NSDate", "NSData", "NSNull",
    // "NSURL", "NSUUID", "NSError" and "NSTimeZone".
    static QStringList standardValueClassNames();

    // Registers the decoder of \a className (replacing an earlier one). \a baseClassNames are
    // the names under which an allow-list may admit the class. Thread-safe.
    static void registerClass(const QString &className, const QStringList &baseClassNames,
                              Factory factory);
    static void unregisterClass(const QString &className);

    void setRequiresSecureCoding(bool required) { m_requiresSecureCoding = required; }
    bool requiresSecureCoding() const { return m_requiresSecureCoding; }
    // The classes allowed besides the standard value classes, for the whole graph.
    void setAllowedClassNames(const QStringList &classNames);

    // Reading the current object's keys (the top-level keys before any object is entered).
    bool containsValueForKey(const QString &key) const;
    QVariant decodeObjectForKey(const QString &key);
    // As decodeObjectForKey, with \a classNames allowed too for this object and what it holds;
    // with secure coding, the object itself must be of one of \a classNames.
    QVariant decodeObjectOfClassesForKey(const QStringList &classNames, const QString &key);
    // The class name the archive gives the object under \a key of the current object ("NSString",
    // "NSNumber" and "NSData" for plain values); null when the key holds no object or nil. Read
    // from the archive as written, not from what decoding would allow; a broken class entry
    // fails the decoding as decodeObjectForKey() would.
    QString classNameForKey(const QString &key);
    // Scalars: 0 / false when the key is absent; a value of the wrong kind or out of range fails
    // the decoding (CoderReadCorruptError) and answers 0.
    bool decodeBoolForKey(const QString &key);
    qint32 decodeInt32ForKey(const QString &key);
    qint64 decodeInt64ForKey(const QString &key);
    qint64 decodeIntegerForKey(const QString &key) { return decodeInt64ForKey(key); }
    float decodeFloatForKey(const QString &key);
    double decodeDoubleForKey(const QString &key);
    QByteArray decodeBytesForKey(const QString &key);

    // Records a failure (the first wins); decoding stops.
    void failWithError(const Error &error);
    Error error() const { return m_error; }

private:
    QVariant decodeReference(const QVariant &reference);
    QVariant decodeObjectAt(quint64 index);
    QVariant decodeInstance(const QVariantMap &entry, const QString &className);
    QVariant decodeValueClass(const QString &className, const QVariantMap &entry, bool &handled);
    std::optional<QVariant> scalar(const QString &key, const char *expected);
    bool isAllowed(const QString &className) const;
    QString classNameOf(quint64 index);
    bool fail(const QString &reason, qint64 code = CoderReadCorruptError);
    bool count(quint64 objects);
    void noteChildHeight(int height);

    QVariantList m_objects;
    std::vector<QVariantMap> m_current; // the dictionaries being read; the first is "$top"
    std::vector<std::optional<QVariant>> m_decoded;
    std::vector<quint8> m_inProgress;
    std::vector<QSet<QString>> m_allowed; // allowed class names, innermost scope last
    std::vector<QString> m_classNames; // per object, once known
    std::vector<quint64> m_expanded; // per decoded object: its size with shared parts repeated
    std::vector<quint64> m_counting; // expanded sizes of the objects being decoded
    // Per decoded object: the levels of objects from it down, itself included.
    std::vector<int> m_heights;
    std::vector<int> m_childHeights; // per object being decoded: the highest child so far
    bool m_requiresSecureCoding = false;
    int m_depth = 0;
    Error m_error;
};

} // namespace Platform
