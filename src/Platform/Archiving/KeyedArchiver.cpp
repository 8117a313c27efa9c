/*
 * Flattens a graph of QVariant values and Coding objects into a table whose entries refer to one
 * another by index. encodeObject() hands a value to encodeValue(), which reuses an earlier slot or
 * lets encodeNewValue() append one, and setEntry() files the reference in the map on top of
 * m_stack. Coding objects call back into the same encode methods, so the graph is walked
 * recursively while m_depth and m_heights watch its nesting. The first failure is kept in m_error
 * and reaches the caller when propertyList() or encodedData() finishes the archive.
 */
#include "Platform/Archiving/KeyedArchiver.h"

#include "Platform/Archiving/KeyedArchive_p.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Archiving/PropertyListCodec_p.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QDateTime>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace Platform {

using namespace KeyedArchive;
using PropertyListCodec::SharedStorage;
using PropertyListCodec::sharedStorageOf;

namespace {

// The unarchiver's limit, so that every archive written reads back.
constexpr int maximumEncodingDepth = KeyedUnarchiver::maximumDepth;

Error invalidValueError(const QString &reason)
{
    return Error::make(CocoaErrorDomain, CoderInvalidValueError,
                       QStringLiteral("The data couldn’t be written because it isn’t in the "
                                      "correct format."),
                       { { LocalizedFailureReasonErrorKey, reason } });
}

// Uses the fewest digits that read back as the same double, so 0.1 becomes "0.1" and 100.0 becomes
// "100".
QString formatReal(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

KeyedArchiver::KeyedArchiver(bool requiresSecureCoding)
    : m_requiresSecureCoding(requiresSecureCoding)
{
    // Slot 0 is taken up front, so no real object can receive the index that means nil. m_heights
    // starts with a matching element because both lists share their indexes.
    m_objects.append(nullObject);
    m_heights.push_back(0);
    // The bottom map collects the top-level entries; maps for Coding objects are stacked above it.
    m_stack.emplace_back();
}

KeyedArchiver::~KeyedArchiver() = default;

QByteArray KeyedArchiver::archivedDataWithRootObject(const QVariant &rootObject,
                                                     bool requiresSecureCoding, Error *error)
{
    KeyedArchiver archiver(requiresSecureCoding);
    archiver.encodeObject(rootObject, QStringLiteral("root"));
    return archiver.encodedData(error);
}

void KeyedArchiver::failWithError(const Error &error)
{
    // Later errors are often consequences of the first, so only the first is kept.
    if (m_error.isNull())
        m_error = error;
}

void KeyedArchiver::setEntry(const QString &key, const QVariant &value)
{
    if (m_finished) {
        failWithError(invalidValueError(QStringLiteral("Encoding after the archive was "
                                                       "finished.")));
        return;
    }
    // The top map belongs to the object being written at the moment. Using the same key twice in
    // one object keeps the last value.
    m_stack.back().insert(key, value);
}

void KeyedArchiver::encodeObject(const QVariant &object, const QString &key)
{
    // setEntry() records the error here. Leaving before encodeValue() keeps a late call from
    // adding objects to the finished table.
    if (m_finished) {
        setEntry(key, {});
        return;
    }
    const PropertyListUID uid = encodeValue(object);
    setEntry(key, QVariant::fromValue(uid));
}

void KeyedArchiver::encodeBool(bool value, const QString &key)
{
    setEntry(key, value);
}

void KeyedArchiver::encodeInt32(qint32 value, const QString &key)
{
    setEntry(key, qint64(value));
}

void KeyedArchiver::encodeInt64(qint64 value, const QString &key)
{
    setEntry(key, value);
}

void KeyedArchiver::encodeFloat(float value, const QString &key)
{
    setEntry(key, value);
}

void KeyedArchiver::encodeDouble(double value, const QString &key)
{
    setEntry(key, value);
}

// The bytes are stored directly under the key, whereas encodeMutableData() makes a separate object
// and stores a reference to it.
void KeyedArchiver::encodeBytes(const QByteArray &bytes, const QString &key)
{
    setEntry(key, bytes);
}

void KeyedArchiver::encodeMutableData(const QByteArray &data, const QString &key)
{
    // The data object sits one level below the object being written, as any other would.
    if (m_depth >= maximumEncodingDepth) {
        failWithError(invalidValueError(QStringLiteral("The object graph is nested too deeply.")));
        return;
    }
    // The object is appended without passing through encodeValue(), so its one level has to be
    // reported to the enclosing object by hand.
    noteChildHeight(1);
    QVariantMap entry;
    entry.insert(dataEntryKey, data);
    entry.insert(classKey,
                 QVariant::fromValue(
                     classReference(QStringLiteral("NSMutableData"),
                                    { QStringLiteral("NSMutableData"), QStringLiteral("NSData"),
                                      QStringLiteral("NSObject") })));
    setEntry(key, QVariant::fromValue(appendObject(entry)));
}

// Adds to both lists together, so that a slot's index is valid in m_heights too. The height stays
// 0 until encodeValue() has finished the object.
PropertyListUID KeyedArchiver::appendObject(const QVariant &entry)
{
    m_objects.append(entry);
    m_heights.push_back(0);
    return { quint64(m_objects.size() - 1) };
}

// Raises the enclosing value's record of its deepest child. At the top level there is no enclosing
// value and nothing to record.
void KeyedArchiver::noteChildHeight(int height)
{
    if (!m_childHeights.empty())
        m_childHeights.back() = std::max(m_childHeights.back(), height);
}

PropertyListUID KeyedArchiver::classReference(const QString &className)
{
    return classReference(className, { className, QStringLiteral("NSObject") });
}

// Class descriptions are cached by name alone: the first list of bases given for a name is the one
// archived, and later lists for that name are ignored. They do not count towards the nesting
// depth.
PropertyListUID KeyedArchiver::classReference(const QString &className, const QStringList &classes)
{
    const auto found = m_classes.constFind(className);
    if (found != m_classes.constEnd())
        return { *found };
    QVariantMap entry;
    entry.insert(classNameKey, className);
    entry.insert(classesKey, classes);
    const PropertyListUID uid = appendObject(entry);
    m_classes.insert(className, uid.value);
    return uid;
}

PropertyListUID KeyedArchiver::encodeCollection(const QString &className,
                                                const QVariantList &objects)
{
    QVariantList references;
    references.reserve(objects.size());
    for (const QVariant &element : objects) {
        // Reference 0 would read back as nil, so an invalid element fails the archive. The null
        // marker is a valid QVariant and passes.
        if (!element.isValid()) {
            failWithError(invalidValueError(QStringLiteral("A collection cannot hold nil.")));
            return { 0 };
        }
        references.append(QVariant::fromValue(encodeValue(element)));
    }
    QVariantMap entry;
    entry.insert(objectsEntryKey, references);
    entry.insert(classKey, QVariant::fromValue(classReference(className)));
    return appendObject(entry);
}

// Looks for an earlier slot by three kinds of identity: Coding objects by address, containers by
// the storage they share, and strings by their text. A null CodingPtr yields reference 0. When
// nothing is found, storage may still come back filled, and encodeValue() uses it to register the
// new slot.
std::optional<PropertyListUID> KeyedArchiver::writtenObject(const QVariant &object,
                                                            SharedStorage &storage) const
{
    const int type = object.typeId();
    if (type == qMetaTypeId<CodingPtr>()) {
        const CodingPtr coded = object.value<CodingPtr>();
        if (!coded)
            return PropertyListUID { 0 };
        const auto found = m_coded.constFind(coded.get());
        if (found != m_coded.constEnd())
            return PropertyListUID { *found };
        return std::nullopt;
    }
    if (type == qMetaTypeId<ArchivedSet>()) {
        const QVariantList &objects = static_cast<const ArchivedSet *>(object.constData())->objects;
        // Empty sets are left out because their data pointer may be null and identifies no
        // particular set.
        if (!objects.isEmpty())
            storage = { type, objects.constData(), objects.size() };
    } else {
        storage = sharedStorageOf(object);
    }
    if (storage) {
        const auto found = m_shared.constFind(storage);
        if (found != m_shared.constEnd())
            return PropertyListUID { found->value };
    }
    if (type == QMetaType::QString) {
        const auto found = m_strings.constFind(object.toString());
        if (found != m_strings.constEnd())
            return PropertyListUID { *found };
    }
    return std::nullopt;
}

PropertyListUID KeyedArchiver::encodeValue(const QVariant &object)
{
    // After a failure nothing more is encoded, so the remaining calls unwind quickly with harmless
    // nil references.
    if (!m_error.isNull() || !object.isValid())
        return { 0 };
    // An object written before becomes a reference to it, and is as deep here as its own
    // nesting reaches from here (an object still being written, in a cycle, counts as one).
    SharedStorage storage;
    if (const std::optional<PropertyListUID> written = writtenObject(object, storage)) {
        if (written->value == 0)
            return *written;
        // A reused object brings its whole subtree to this depth. With a limit of 10, for
        // instance, an object of height 3 referenced at depth 8 would reach 11 and is refused,
        // even if it was first written near the top. The height is still 0 while the object is
        // being written, hence the minimum of 1.
        const int height = std::max(m_heights[size_t(written->value)], 1);
        if (m_depth + height > maximumEncodingDepth) {
            failWithError(
                invalidValueError(QStringLiteral("The object graph is nested too deeply.")));
            return { 0 };
        }
        noteChildHeight(height);
        return *written;
    }
    if (m_depth >= maximumEncodingDepth) {
        failWithError(invalidValueError(QStringLiteral("The object graph is nested too deeply.")));
        return { 0 };
    }
    ++m_depth;
    // Each value being written has its own element here for the height of its deepest child. For a
    // list of two strings, each string has height 0 + 1 = 1 and reports it, so the list gets 1 + 1
    // = 2.
    m_childHeights.push_back(0);
    const PropertyListUID uid = encodeNewValue(object);
    const int height = m_childHeights.back() + 1;
    m_childHeights.pop_back();
    --m_depth;
    // A failed value may have returned slot 0, whose height must not be overwritten.
    if (!m_error.isNull())
        return { 0 };
    m_heights[size_t(uid.value)] = height;
    noteChildHeight(height);
    // The stored copy of the variant keeps the shared storage alive, so its address cannot be
    // reused by another container while it serves as a key.
    if (storage)
        m_shared.insert(storage, { uid.value, object });
    return uid;
}

// Writes a value that has no slot yet, choosing the form by its type. It relies on encodeValue()
// for the depth check, the height and the registration of shared storage, so nested values must go
// through encodeValue() and not come here directly.
PropertyListUID KeyedArchiver::encodeNewValue(const QVariant &object)
{
    const int type = object.typeId();
    if (type == qMetaTypeId<CodingPtr>()) {
        const CodingPtr coded = object.value<CodingPtr>();
        if (m_requiresSecureCoding && !coded->supportsSecureCoding()) {
            failWithError(invalidValueError(
                QStringLiteral("This coder requires that objects conform to secure coding; "
                               "class “%1” does not.")
                    .arg(coded->classNameForKeyedArchiver())));
            return { 0 };
        }
        // The slot is taken before the object writes itself, so that cycles back to it become
        // references to this slot.
        const PropertyListUID uid = appendObject(QVariant());
        // Registered before encodeWithCoder() runs, since a cycle would otherwise recurse without
        // finding this object.
        m_coded.insert(coded.get(), uid.value);
        // Holds the object until the archiver goes. If it were freed earlier, a new object at the
        // same address would be mistaken for it.
        m_retained.push_back(coded);
        // A fresh map receives whatever the object encodes, so its keys cannot mix with those of
        // the object that contains it.
        m_stack.emplace_back();
        coded->encodeWithCoder(*this);
        QVariantMap entry = std::move(m_stack.back());
        m_stack.pop_back();
        // Inserted after the object's own entries, so "$class" holds the class reference even if
        // the object used that key itself.
        entry.insert(classKey,
                     QVariant::fromValue(classReference(coded->classNameForKeyedArchiver(),
                                                        coded->classHierarchyForKeyedArchiver())));
        // The reserved slot is addressed by index because m_objects may have grown and moved while
        // the object wrote its children.
        m_objects[qsizetype(uid.value)] = entry;
        return uid;
    }
    if (type == QMetaType::Nullptr) {
        QVariantMap entry;
        entry.insert(classKey, QVariant::fromValue(classReference(QStringLiteral("NSNull"))));
        return appendObject(entry);
    }
    if (type == QMetaType::QString) {
        const QString text = object.toString();
        // Equal texts share one slot, including dictionary keys that recur across many
        // dictionaries.
        const PropertyListUID uid = appendObject(text);
        m_strings.insert(text, uid.value);
        return uid;
    }
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QByteArray:
        return appendObject(object);
    case QMetaType::QDateTime: {
        const QDateTime date = object.toDateTime();
        if (!date.isValid()) {
            failWithError(invalidValueError(QStringLiteral("An invalid date cannot be archived.")));
            return { 0 };
        }
        QVariantMap entry;
        entry.insert(timeEntryKey, PropertyListCodec::toReferenceSeconds(date));
        entry.insert(classKey, QVariant::fromValue(classReference(QStringLiteral("NSDate"))));
        return appendObject(entry);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return encodeCollection(QStringLiteral("NSArray"), object.toList());
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // Maps and hashes both become a QVariantMap, whose sorted keys make the output order
        // independent of hash order.
        const QVariantMap map = PropertyListCodec::dictionaryOf(object);
        QVariantList keys;
        QVariantList values;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!it->isValid()) {
                failWithError(invalidValueError(QStringLiteral("A dictionary cannot hold nil.")));
                return { 0 };
            }
            // Keys and values are appended in pairs. As the root of a new archive, {"a": 1, "b":
            // 2} fills slots 1 to 4 with "a", 1, "b", 2, then the class takes 5 and the dictionary
            // 6; the keys are [1, 3] and the values [2, 4].
            keys.append(QVariant::fromValue(encodeValue(it.key())));
            values.append(QVariant::fromValue(encodeValue(it.value())));
        }
        QVariantMap entry;
        entry.insert(keysEntryKey, keys);
        entry.insert(objectsEntryKey, values);
        entry.insert(classKey, QVariant::fromValue(classReference(QStringLiteral("NSDictionary"))));
        return appendObject(entry);
    }
    case QMetaType::QUuid: {
        QVariantMap entry;
        entry.insert(uuidEntryKey, object.toUuid().toRfc4122());
        entry.insert(classKey, QVariant::fromValue(classReference(QStringLiteral("NSUUID"))));
        return appendObject(entry);
    }
    case QMetaType::QUrl: {
        QVariantMap entry;
        // Reference 0 means there is no base URL; the complete URL goes into the relative part.
        entry.insert(urlBaseKey, QVariant::fromValue(PropertyListUID { 0 }));
        // The text is an object of its own, so it can share a slot with an equal string and adds
        // one level of nesting.
        entry.insert(urlRelativeKey,
                     QVariant::fromValue(encodeValue(object.toUrl().toString(QUrl::FullyEncoded))));
        entry.insert(classKey, QVariant::fromValue(classReference(QStringLiteral("NSURL"))));
        return appendObject(entry);
    }
    default:
        break;
    }
    // The ids of these declared types are assigned at run time, so they cannot be case labels in
    // the switch above.
    if (type == qMetaTypeId<ArchivedSet>())
        return encodeCollection(QStringLiteral("NSSet"), object.value<ArchivedSet>().objects);
    if (type == qMetaTypeId<BoxedRange>()) {
        const Range range = object.value<BoxedRange>().range;
        QVariantMap entry;
        // The kind is stored inline, while location and length become separate number objects
        // reached by reference.
        entry.insert(specialKey, specialRange);
        // Both parts are archived as unsigned numbers.
        entry.insert(
            rangeLocationKey,
            QVariant::fromValue(encodeValue(QVariant::fromValue(quint64(range.location)))));
        entry.insert(rangeLengthKey,
                     QVariant::fromValue(encodeValue(QVariant::fromValue(quint64(range.length)))));
        entry.insert(classKey, QVariant::fromValue(classReference(QStringLiteral("NSValue"))));
        return appendObject(entry);
    }
    if (type == qMetaTypeId<BoxedRect>()) {
        const Rect rect = object.value<BoxedRect>().rect;
        QVariantMap entry;
        entry.insert(specialKey, specialRect);
        // An origin of 0, 0.5 with a size of 100, 20 becomes "{{0, 0.5}, {100, 20}}", stored
        // inline and not as a string object.
        entry.insert(rectKey,
                     QStringLiteral("{{%1, %2}, {%3, %4}}")
                         .arg(formatReal(rect.origin.x), formatReal(rect.origin.y),
                              formatReal(rect.size.width), formatReal(rect.size.height)));
        entry.insert(classKey, QVariant::fromValue(classReference(QStringLiteral("NSValue"))));
        return appendObject(entry);
    }
    // An unsupported type fails the whole archive instead of being dropped, so a caller cannot
    // lose data unnoticed.
    failWithError(invalidValueError(
        QStringLiteral("A value of type “%1” cannot be archived.")
            .arg(QString::fromLatin1(object.typeName() ? object.typeName() : "unknown"))));
    return { 0 };
}

QVariant KeyedArchiver::propertyList(Error *error)
{
    // Set even when encoding failed, so either outcome closes the archiver to further entries.
    // Asking for the result again is allowed.
    m_finished = true;
    if (!m_error.isNull()) {
        setError(error, m_error);
        return {};
    }
    QVariantMap archive;
    archive.insert(archiverKey, archiverName);
    archive.insert(versionKey, version);
    archive.insert(topKey, m_stack.front());
    archive.insert(objectsKey, m_objects);
    return archive;
}

QByteArray KeyedArchiver::encodedData(Error *error, PropertyList::Format format)
{
    const QVariant archive = propertyList(error);
    // propertyList() has already filled in the error.
    if (!archive.isValid())
        return {};
    Error writeError;
    const QByteArray data = PropertyList::toData(archive, format, &writeError);
    // A written archive is never zero bytes long, so empty data means that the writer failed, for
    // example on a value the chosen format cannot hold. Its error is kept as the underlying one.
    if (data.isEmpty()) {
        TAVREL_LOG(lcPlatformArchiving, Warning)
            << "Writing a keyed archive failed:" << writeError.debugDescription();
        setError(
            error,
            invalidValueError(writeError.localizedFailureReason()).withUnderlyingError(writeError));
    }
    return data;
}

} // namespace Platform
