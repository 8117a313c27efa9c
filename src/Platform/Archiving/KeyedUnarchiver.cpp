/*
 * Decodes a keyed archive by following its references on demand. The constructor checks the
 * property list and keeps the object table and the top-level dictionary; each decode call then
 * looks its key up in the dictionary on top of a stack, and a reference leads through
 * decodeObjectAt() to a value built here or to a registered factory, which calls back into the
 * same decoder for its own keys. Decoded objects are kept by index, so shared ones stay shared.
 * The first error is kept, and object and scalar decoding then yields empty values. Factories sit
 * in a process-wide registry behind a lock.
 */
#include "Platform/Archiving/KeyedUnarchiver.h"

#include "Platform/Archiving/KeyedArchive_p.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Archiving/PropertyListCodec_p.h"

#include <QDateTime>
#include <QHash>
#include <QReadWriteLock>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform {

using namespace KeyedArchive;

using PropertyListCodec::isNumber;

namespace {

// Both tables are keyed by class name and change together under the one lock, so a reader sees a
// factory and its base names from the same registration.
struct ClassRegistry
{
    QReadWriteLock lock;
    QHash<QString, KeyedUnarchiver::Factory> factories;
    QHash<QString, QStringList> baseNames;
};

// The instance is built on first use, so classes can register from static initialisers in other
// translation units whatever order those run in.
ClassRegistry &registry()
{
    static ClassRegistry instance;
    return instance;
}

// The value classes decoded here, each with the allowed-class name that admits it.
const QHash<QString, QString> &valueClasses()
{
    // The key is the class name found in the archive, the value the name looked up in the allowed
    // set. Mutable variants map to their immutable base: an archived NSMutableArray is admitted by
    // "NSArray". decodeValueClass() also chooses its branch by the mapped name, so a name added
    // here needs a branch there, or it falls through to the NSValue code at the end.
    static const QHash<QString, QString> classes {
        { QStringLiteral("NSArray"), QStringLiteral("NSArray") },
        { QStringLiteral("NSMutableArray"), QStringLiteral("NSArray") },
        { QStringLiteral("NSOrderedSet"), QStringLiteral("NSOrderedSet") },
        { QStringLiteral("NSMutableOrderedSet"), QStringLiteral("NSOrderedSet") },
        { QStringLiteral("NSSet"), QStringLiteral("NSSet") },
        { QStringLiteral("NSMutableSet"), QStringLiteral("NSSet") },
        { QStringLiteral("NSDictionary"), QStringLiteral("NSDictionary") },
        { QStringLiteral("NSMutableDictionary"), QStringLiteral("NSDictionary") },
        { QStringLiteral("NSString"), QStringLiteral("NSString") },
        { QStringLiteral("NSMutableString"), QStringLiteral("NSString") },
        { QStringLiteral("NSData"), QStringLiteral("NSData") },
        { QStringLiteral("NSMutableData"), QStringLiteral("NSData") },
        { QStringLiteral("NSDate"), QStringLiteral("NSDate") },
        { QStringLiteral("NSNull"), QStringLiteral("NSNull") },
        { QStringLiteral("NSUUID"), QStringLiteral("NSUUID") },
        { QStringLiteral("NSURL"), QStringLiteral("NSURL") },
        { QStringLiteral("NSValue"), QStringLiteral("NSValue") },
    };
    return classes;
}

bool isUID(const QVariant &value)
{
    return value.typeId() == qMetaTypeId<PropertyListUID>();
}

// The code selects the general description: missing data for CoderValueNotFoundError, wrong format
// for any other code. The specific reason goes into the failure-reason entry of the user info.
Error coderError(qint64 code, const QString &reason)
{
    return Error::make(CocoaErrorDomain, code,
                       code == CoderValueNotFoundError
                           ? QStringLiteral("The data couldn’t be read because it is missing.")
                           : QStringLiteral("The data couldn’t be read because it isn’t in the "
                                            "correct format."),
                       { { LocalizedFailureReasonErrorKey, reason } });
}

// "{{x, y}, {w, h}}" as the platform writes rectangles.
bool parseRect(const QString &text, Rect &rect)
{
    // Braces and spaces are dropped before splitting, so the nesting itself is not checked: "{{1,
    // 2}, {30, 40}}" becomes "1,2,30,40" and gives x 1, y 2, width 30, height 40. Anything other
    // than four parts that each parse as a number is refused, and rect is then left untouched.
    QString flat = text;
    flat.remove(u'{').remove(u'}').remove(u' ');
    const QStringList parts = flat.split(u',');
    if (parts.size() != 4)
        return false;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toDouble(&ok);
        if (!ok)
            return false;
    }
    rect = Rect(values[0], values[1], values[2], values[3]);
    return true;
}

} // namespace

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data)
{
    // Puts the first set on m_allowed, so that the later reads of m_allowed.back() find one even
    // when the caller names no classes.
    setAllowedClassNames({});
    Error parseError;
    const QVariant archive = PropertyList::fromData(data, nullptr, &parseError);
    if (!archive.isValid()) {
        failWithError(
            coderError(CoderReadCorruptError, QStringLiteral("The data is not a property list."))
                .withUnderlyingError(parseError));
        // Even a failed decoder needs one current dictionary: containsValueForKey() reads
        // m_current.back() without looking at the error first.
        m_current.emplace_back();
        return;
    }
    // For a value that is not a map, toMap() gives an empty one and the lookups below give invalid
    // values, so all the type checks can be made together in one condition.
    const QVariantMap root = archive.toMap();
    const QVariant top = root.value(topKey);
    const QVariant objects = root.value(objectsKey);
    if (archive.typeId() != QMetaType::QVariantMap
        || root.value(archiverKey).typeId() != QMetaType::QString
        || root.value(archiverKey).toString() != archiverName
        || root.value(versionKey).typeId() != QMetaType::LongLong
        || top.typeId() != QMetaType::QVariantMap || objects.typeId() != QMetaType::QVariantList) {
        fail(QStringLiteral("The data is not a keyed archive."));
        m_current.emplace_back();
        return;
    }
    m_objects = objects.toList();
    // Index 0 must be "$null" because decodeObjectAt() answers reference 0 with nil without
    // looking at the table.
    if (m_objects.isEmpty() || m_objects.first().typeId() != QMetaType::QString
        || m_objects.first().toString() != nullObject) {
        fail(QStringLiteral("The keyed archive's objects do not start with “$null”."));
        m_objects.clear();
    }
    m_current.push_back(top.toMap());
    // These vectors run parallel to m_objects and are indexed by the reference value. They are
    // sized after the table may have been cleared, so the lengths agree in the failing case too.
    m_decoded.resize(size_t(m_objects.size()));
    m_inProgress.resize(size_t(m_objects.size()), 0);
    m_classNames.resize(size_t(m_objects.size()));
    // One is the count of a plain string, number or data. decodeObjectAt() does not set it for
    // those and relies on this initial value when such an entry is reached again.
    m_expanded.resize(size_t(m_objects.size()), 1);
    m_heights.resize(size_t(m_objects.size()), 0);
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

// Any recorded error discards the root, even if a value came back. An archive without a "root" key
// is no failure: the result is an invalid value and the error is left unset.
QVariant KeyedUnarchiver::unarchivedObject(const QByteArray &data, bool requiresSecureCoding,
                                           const QStringList &allowedClassNames, Error *error)
{
    KeyedUnarchiver unarchiver(data);
    unarchiver.setRequiresSecureCoding(requiresSecureCoding);
    unarchiver.setAllowedClassNames(allowedClassNames);
    QVariant root = unarchiver.decodeObjectForKey(QStringLiteral("root"));
    if (!unarchiver.error().isNull()) {
        setError(error, unarchiver.error());
        return {};
    }
    return root;
}

// NSError and NSTimeZone are admitted by these names but have no entry in valueClasses(), so
// decoding them also needs a registered factory.
QStringList KeyedUnarchiver::standardValueClassNames()
{
    return { QStringLiteral("NSArray"),  QStringLiteral("NSDictionary"),
             QStringLiteral("NSSet"),    QStringLiteral("NSOrderedSet"),
             QStringLiteral("NSString"), QStringLiteral("NSNumber"),
             QStringLiteral("NSValue"),  QStringLiteral("NSDate"),
             QStringLiteral("NSData"),   QStringLiteral("NSNull"),
             QStringLiteral("NSURL"),    QStringLiteral("NSUUID"),
             QStringLiteral("NSError"),  QStringLiteral("NSTimeZone") };
}

// Registering a name again replaces its factory and bases. isAllowed() compares just the names in
// this list and does not follow the bases of a base, so the list has to hold each ancestor whose
// name should admit the class.
void KeyedUnarchiver::registerClass(const QString &className, const QStringList &baseClassNames,
                                    Factory factory)
{
    ClassRegistry &classes = registry();
    QWriteLocker locker(&classes.lock);
    classes.factories.insert(className, std::move(factory));
    classes.baseNames.insert(className, baseClassNames);
}

void KeyedUnarchiver::unregisterClass(const QString &className)
{
    ClassRegistry &classes = registry();
    QWriteLocker locker(&classes.lock);
    classes.factories.remove(className);
    classes.baseNames.remove(className);
}

// Replaces the bottom set alone. Sets pushed by a decodeObjectOfClassesForKey() call that is still
// running are copies and keep their contents. The standard value classes are added to whatever the
// caller names.
void KeyedUnarchiver::setAllowedClassNames(const QStringList &classNames)
{
    QSet<QString> allowed(classNames.cbegin(), classNames.cend());
    for (const QString &name : standardValueClassNames())
        allowed.insert(name);
    if (m_allowed.empty())
        m_allowed.push_back(allowed);
    else
        m_allowed.front() = allowed;
}

// Keeping the first error matters because callers often fail again on the empty value that a
// nested failure returned; the later, vaguer reason must not replace the cause.
void KeyedUnarchiver::failWithError(const Error &error)
{
    if (m_error.isNull())
        m_error = error;
}

// The constant false result lets functions returning bool report and leave in one statement.
bool KeyedUnarchiver::fail(const QString &reason, qint64 code)
{
    failWithError(coderError(code, reason));
    return false;
}

// Adds to the total of the object being decoded, counting a shared object again at each place it
// is reached. With an array of 10 references to one array of 10 strings, the inner total is 1 + 10
// = 11 and the outer 1 + 10 * 11 = 111, though the table holds far fewer entries. Without the
// limit, a few levels of such sharing could make a small archive expand enormously. With no object
// in progress there is no total to add to, so the call succeeds.
bool KeyedUnarchiver::count(quint64 objects)
{
    if (m_counting.empty())
        return true;
    m_counting.back() += objects;
    if (m_counting.back() > maximumExpandedObjects)
        return fail(QStringLiteral("The archive expands to too many objects."));
    return true;
}

// Leaves the parent with the height of its tallest child; decodeObjectAt() adds one for the parent
// itself. A string has height 1, an array of strings 2, an array of such arrays 3.
void KeyedUnarchiver::noteChildHeight(int height)
{
    if (!m_childHeights.empty())
        m_childHeights.back() = std::max(m_childHeights.back(), height);
}

// Without secure coding every class passes. Otherwise a value class is judged by its mapped name
// alone, and another class by its own name or one of its registered bases.
bool KeyedUnarchiver::isAllowed(const QString &className) const
{
    if (!m_requiresSecureCoding)
        return true;
    const QSet<QString> &allowed = m_allowed.back();
    const auto value = valueClasses().constFind(className);
    if (value != valueClasses().constEnd())
        return allowed.contains(*value);
    // Numbers stand in the table as plain values and are missing from valueClasses(), so their
    // name is handled separately and does not reach the registry.
    if (className == u"NSNumber")
        return allowed.contains(className);
    if (allowed.contains(className))
        return true;
    ClassRegistry &classes = registry();
    QReadLocker locker(&classes.lock);
    for (const QString &base : classes.baseNames.value(className)) {
        if (allowed.contains(base))
            return true;
    }
    return false;
}

bool KeyedUnarchiver::containsValueForKey(const QString &key) const
{
    return m_current.back().contains(key);
}

// An absent key gives an invalid value and no error, the same result as a reference to "$null";
// containsValueForKey() tells the two apart.
QVariant KeyedUnarchiver::decodeObjectForKey(const QString &key)
{
    if (!m_error.isNull())
        return {};
    const auto found = m_current.back().constFind(key);
    if (found == m_current.back().constEnd())
        return {};
    return decodeReference(*found);
}

// Looks at the class without decoding the object or checking whether the class is allowed. Absent
// keys, inline values, nil and out-of-range references give an empty name without an error, but a
// malformed class entry is recorded as a failure by classNameOf().
QString KeyedUnarchiver::classNameForKey(const QString &key)
{
    if (!m_error.isNull())
        return {};
    const auto found = m_current.back().constFind(key);
    if (found == m_current.back().constEnd() || !isUID(*found))
        return {};
    const quint64 index = found->value<PropertyListUID>().value;
    if (index == 0 || index >= quint64(m_objects.size()))
        return {};
    return classNameOf(index);
}

// Works in two steps: the named classes are added to the allowed set while the object and
// everything below it are decoded, then the object's own class is compared with the names given.
// With "NSString" requested, an array passes the first step as a standard class but fails the
// second. The second step applies only under secure coding and not to nil.
QVariant KeyedUnarchiver::decodeObjectOfClassesForKey(const QStringList &classNames,
                                                      const QString &key)
{
    if (!m_error.isNull())
        return {};
    const auto found = m_current.back().constFind(key);
    if (found == m_current.back().constEnd())
        return {};
    if (!isUID(*found)) {
        fail(QStringLiteral("The value for key “%1” is not an object reference.").arg(key));
        return {};
    }
    // Starts from the innermost set, so nested calls add to what their callers already admit. The
    // copy is popped straight after decoding, which gives the caller its own set back.
    QSet<QString> allowed = m_allowed.back();
    for (const QString &name : classNames)
        allowed.insert(name);
    m_allowed.push_back(allowed);
    QVariant result = decodeReference(*found);
    m_allowed.pop_back();
    const quint64 index = found->value<PropertyListUID>().value;
    if (result.isValid() && m_requiresSecureCoding && index < quint64(m_objects.size())) {
        // The object itself must be one of the named classes, not merely allowed in the graph.
        const QString className = m_classNames[size_t(index)];
        // The second entry lets a request for "NSArray" accept an archived NSMutableArray. It is
        // empty for classes outside valueClasses(), which is why empty names are skipped in the
        // loop below.
        QStringList admitting { className, valueClasses().value(className) };
        {
            ClassRegistry &classes = registry();
            QReadLocker locker(&classes.lock);
            admitting += classes.baseNames.value(className);
        }
        bool admitted = false;
        for (const QString &name : admitting)
            admitted = admitted || (!name.isEmpty() && classNames.contains(name));
        if (!admitted) {
            fail(QStringLiteral("The value for key “%1” was of unexpected class “%2”.")
                     .arg(key, className));
            return {};
        }
    }
    return result;
}

QVariant KeyedUnarchiver::decodeReference(const QVariant &reference)
{
    if (!isUID(reference)) {
        fail(QStringLiteral("An object reference is not a reference."));
        return {};
    }
    return decodeObjectAt(reference.value<PropertyListUID>().value);
}

// The index must be within the table and not 0; both callers check this first. Plain entries get
// the name of the class they stand for, while a dictionary entry names its class through a second
// entry that its class reference points to.
QString KeyedUnarchiver::classNameOf(quint64 index)
{
    const QVariant &entry = m_objects.at(qsizetype(index));
    switch (entry.typeId()) {
    case QMetaType::QString:
        return QStringLiteral("NSString");
    case QMetaType::QByteArray:
        return QStringLiteral("NSData");
    case QMetaType::QVariantMap: {
        const QVariant classReference = entry.toMap().value(classKey);
        if (!isUID(classReference)) {
            fail(QStringLiteral("An object has no class."));
            return {};
        }
        const quint64 classIndex = classReference.value<PropertyListUID>().value;
        // Reference 0 is the "$null" string and cannot be a class dictionary, so it is refused
        // along with indexes past the end.
        if (classIndex == 0 || classIndex >= quint64(m_objects.size())) {
            fail(QStringLiteral("An object's class reference is out of range."));
            return {};
        }
        const QVariant classEntry = m_objects.at(qsizetype(classIndex));
        const QVariant name = classEntry.toMap().value(classNameKey);
        if (classEntry.typeId() != QMetaType::QVariantMap || name.typeId() != QMetaType::QString
            || name.toString().isEmpty()) {
            fail(QStringLiteral("An object's class has no name."));
            return {};
        }
        return name.toString();
    }
    default:
        if (isNumber(entry))
            return QStringLiteral("NSNumber");
        fail(QStringLiteral("An archived object is of an unknown kind."));
        return {};
    }
}

// The order of checks matters. An object already decoded is served from its slot, one still in
// progress means a cycle, and only then is a new one begun. Every path that yields an object must
// report its count and height to the parent, or the limits would miss that part of the graph.
QVariant KeyedUnarchiver::decodeObjectAt(quint64 index)
{
    if (!m_error.isNull() || index == 0)
        return {};
    if (index >= quint64(m_objects.size())) {
        fail(QStringLiteral("An object reference is out of range."));
        return {};
    }
    const size_t slot = size_t(index);
    if (m_decoded[slot].has_value()) {
        // The class is checked again because the allowed set may differ from the one in force when
        // the object was first decoded, as it does inside and outside a
        // decodeObjectOfClassesForKey() call.
        if (!isAllowed(m_classNames[slot])) {
            fail(QStringLiteral("The archive holds an object of class “%1”, which is not "
                                "allowed.")
                     .arg(m_classNames[slot]));
            return {};
        }
        // A shared object is as deep at this place as its own nesting reaches from here, so that
        // whatever decodes can be archived again whichever way the archiver walks it.
        if (m_depth + m_heights[slot] > maximumDepth) {
            fail(QStringLiteral("The archive is nested too deeply."));
            return {};
        }
        if (!count(m_expanded[slot]))
            return {};
        noteChildHeight(m_heights[slot]);
        return *m_decoded[slot];
    }
    // The slot is filled only after the object is complete, so a reference back to an object under
    // construction has nothing to return. Without this test such a cycle would recurse until the
    // depth limit stopped it.
    if (m_inProgress[slot]) {
        fail(QStringLiteral("An archived object refers to itself while it is being decoded."));
        return {};
    }
    if (m_depth >= maximumDepth) {
        fail(QStringLiteral("The archive is nested too deeply."));
        return {};
    }
    const QString className = classNameOf(index);
    if (!m_error.isNull())
        return {};
    // Stored before the object is decoded, since the check on repeated access and the final check
    // in decodeObjectOfClassesForKey() both read the name from this slot.
    m_classNames[slot] = className;
    if (!isAllowed(className)) {
        fail(QStringLiteral("The archive holds an object of class “%1”, which is not allowed.")
                 .arg(className));
        return {};
    }
    const QVariant &entry = m_objects.at(qsizetype(index));
    if (entry.typeId() != QMetaType::QVariantMap) {
        m_decoded[slot] = entry; // a plain string, number or data
        m_heights[slot] = 1;
        count(1);
        noteChildHeight(1);
        return entry;
    }
    // The marker, the depth and the two stacks are raised together here and lowered together after
    // decodeInstance(), which reports failure by returning, so they stay balanced on errors too.
    // The count starts at 1 for the object itself, the child height at 0 for an object without
    // children.
    m_inProgress[slot] = 1;
    ++m_depth;
    m_counting.push_back(1);
    m_childHeights.push_back(0);
    QVariant result = decodeInstance(entry.toMap(), className);
    // The totals are saved before the pops. Once both stacks are popped, count() and
    // noteChildHeight() act on the parent, so calling them earlier would charge the object to
    // itself.
    m_expanded[slot] = m_counting.back();
    m_counting.pop_back();
    m_heights[slot] = m_childHeights.back() + 1;
    m_childHeights.pop_back();
    --m_depth;
    m_inProgress[slot] = 0;
    if (!m_error.isNull() || !count(m_expanded[slot]))
        return {};
    m_decoded[slot] = result;
    noteChildHeight(m_heights[slot]);
    return result;
}

// Value classes are tried first, so a factory registered under a name such as "NSArray" is not
// reached. A factory that returns null without an error makes the object nil, which a collection
// holding it then refuses.
QVariant KeyedUnarchiver::decodeInstance(const QVariantMap &entry, const QString &className)
{
    bool handled = false;
    QVariant value = decodeValueClass(className, entry, handled);
    if (handled)
        return value;

    // The factory is copied out and the lock released before it runs. It usually decodes further
    // objects, which takes the same lock again; the lock is not recursive, so holding it here
    // could deadlock with a waiting writer, or with a factory that registers a class.
    Factory factory;
    {
        ClassRegistry &classes = registry();
        QReadLocker locker(&classes.lock);
        factory = classes.factories.value(className);
    }
    if (!factory) {
        fail(QStringLiteral("Cannot decode an object of class “%1”.").arg(className));
        return {};
    }
    // Makes the object's own dictionary the current one, so the keys the factory asks for are its
    // own. It stays in place through awakeAfterUsingCoder(), which may still decode from it, and
    // is popped on success and failure alike.
    m_current.push_back(entry);
    CodingPtr object = factory(*this);
    if (object && m_error.isNull()) {
        if (CodingPtr substitute = object->awakeAfterUsingCoder(*this))
            object = std::move(substitute);
    }
    m_current.pop_back();
    if (!object || !m_error.isNull())
        return {};
    return QVariant::fromValue(object);
}

// The handled flag separates "not a value class" from "a value class that failed": both return an
// invalid value, but only the first lets decodeInstance() go on to the factories.
QVariant KeyedUnarchiver::decodeValueClass(const QString &className, const QVariantMap &entry,
                                           bool &handled)
{
    const auto kind = valueClasses().constFind(className);
    handled = kind != valueClasses().constEnd();
    if (!handled)
        return {};
    const QString &base = *kind;
    auto missing = [&](const QString &key) {
        fail(QStringLiteral("An object of class “%1” has no “%2”.").arg(className, key),
             CoderValueNotFoundError);
        return QVariant();
    };
    // Decodes each reference in the list under the given key, in order, and stops at the first
    // failure. An NSNull element passes as the null marker, whereas a reference to "$null" decodes
    // to an invalid value and is refused.
    auto references = [&](const QString &key, QVariantList &out) {
        const QVariant list = entry.value(key);
        if (!list.isValid()) {
            missing(key);
            return false;
        }
        if (list.typeId() != QMetaType::QVariantList)
            return fail(QStringLiteral("The “%1” of a “%2” is not an array.").arg(key, className));
        const QVariantList items = list.toList();
        out.reserve(items.size());
        for (const QVariant &item : items) {
            QVariant element = decodeReference(item);
            if (!m_error.isNull())
                return false;
            if (!element.isValid())
                return fail(QStringLiteral("A collection holds nil."));
            out.append(std::move(element));
        }
        return true;
    };

    // An ordered set comes back as the same plain list as an array, so archiving the result again
    // writes an NSArray. A set keeps its own wrapper type; its elements stay in archive order and
    // duplicates are not removed.
    if (base == u"NSArray" || base == u"NSOrderedSet" || base == u"NSSet") {
        QVariantList objects;
        if (!references(objectsEntryKey, objects))
            return {};
        if (base == u"NSSet")
            return QVariant::fromValue(ArchivedSet { objects });
        return objects;
    }
    if (base == u"NSDictionary") {
        QVariantList keys;
        QVariantList objects;
        if (!references(keysEntryKey, keys) || !references(objectsEntryKey, objects))
            return {};
        // Keys and values are paired by position, so the lists must match in length before the
        // loop indexes both. If a key occurs twice, the later value replaces the earlier one.
        if (keys.size() != objects.size()) {
            fail(QStringLiteral("A dictionary has %1 keys but %2 values.")
                     .arg(keys.size())
                     .arg(objects.size()));
            return {};
        }
        QVariantMap map;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys[i].typeId() != QMetaType::QString) {
                fail(QStringLiteral("A dictionary key is not a string."));
                return {};
            }
            map.insert(keys[i].toString(), objects[i]);
        }
        return map;
    }
    if (base == u"NSString") {
        const QVariant text = entry.value(stringEntryKey);
        if (!text.isValid())
            return missing(stringEntryKey);
        // The text may be inline or a reference to another entry. If following the reference
        // fails, the value is invalid and the type check below fails as well, but the first error
        // stays the recorded one.
        const QVariant value = isUID(text) ? decodeReference(text) : text;
        if (value.typeId() != QMetaType::QString) {
            fail(QStringLiteral("A string object holds no string."));
            return {};
        }
        return value;
    }
    if (base == u"NSData") {
        const QVariant data = entry.value(dataEntryKey);
        if (!data.isValid())
            return missing(dataEntryKey);
        const QVariant value = isUID(data) ? decodeReference(data) : data;
        if (value.typeId() != QMetaType::QByteArray) {
            fail(QStringLiteral("A data object holds no data."));
            return {};
        }
        return value;
    }
    if (base == u"NSDate") {
        const QVariant time = entry.value(timeEntryKey);
        if (!time.isValid())
            return missing(timeEntryKey);
        // isNumber() also accepts booleans, which are no time, so they are excluded separately.
        if (!isNumber(time) || time.typeId() == QMetaType::Bool) {
            fail(QStringLiteral("A date holds no time."));
            return {};
        }
        const QDateTime date = PropertyListCodec::fromReferenceSeconds(time.toDouble());
        if (!date.isValid()) {
            fail(QStringLiteral("A date is out of range."));
            return {};
        }
        return date;
    }
    if (base == u"NSNull")
        return nullMarker();
    if (base == u"NSUUID") {
        const QVariant bytes = entry.value(uuidEntryKey);
        if (!bytes.isValid())
            return missing(uuidEntryKey);
        if (bytes.typeId() != QMetaType::QByteArray || bytes.toByteArray().size() != 16) {
            fail(QStringLiteral("A UUID does not hold 16 bytes."));
            return {};
        }
        return QUuid::fromRfc4122(bytes.toByteArray());
    }
    if (base == u"NSURL") {
        const QVariant relative = entry.value(urlRelativeKey);
        if (!relative.isValid())
            return missing(urlRelativeKey);
        const QVariant text = decodeReference(relative);
        if (!m_error.isNull())
            return {};
        if (text.typeId() != QMetaType::QString) {
            fail(QStringLiteral("A URL holds no text."));
            return {};
        }
        QUrl url(text.toString());
        const QVariant baseReference = entry.value(urlBaseKey);
        // The base is optional: an absent key and a reference to "$null" both leave the URL as
        // written. Otherwise the text is resolved against the base, so "b.png" with a base path of
        // "/a/" gives "/a/b.png".
        if (baseReference.isValid()) {
            const QVariant baseURL = decodeReference(baseReference);
            if (!m_error.isNull())
                return {};
            if (baseURL.isValid() && baseURL.typeId() != QMetaType::QUrl) {
                fail(QStringLiteral("A URL's base is not a URL."));
                return {};
            }
            if (baseURL.isValid())
                url = baseURL.toUrl().resolved(url);
        }
        return url;
    }
    // NSValue
    const QVariant special = entry.value(specialKey);
    if (!special.isValid())
        return missing(specialKey);
    if (special.typeId() != QMetaType::LongLong) {
        fail(QStringLiteral("A value object has no valid kind."));
        return {};
    }
    if (special.toLongLong() == specialRange) {
        qint64 parts[2] = { 0, 0 };
        const QString keys[2] = { rangeLocationKey, rangeLengthKey };
        for (int i = 0; i < 2; ++i) {
            // A part may be stored inline or as a reference to a number. The error is checked
            // before validity, because a failed reference is also invalid and would otherwise pass
            // for an absent part.
            QVariant number = entry.value(keys[i]);
            if (isUID(number))
                number = decodeReference(number);
            if (!m_error.isNull())
                return {};
            if (!number.isValid())
                continue; // an absent part is 0
            if (number.typeId() != QMetaType::LongLong && number.typeId() != QMetaType::ULongLong) {
                fail(QStringLiteral("A range holds a value that is not an integer."));
                return {};
            }
            // Positions are signed 64-bit: a negative part, or one above the largest signed value,
            // is no range.
            const bool fits = number.typeId() == QMetaType::LongLong
                ? number.toLongLong() >= 0
                : number.toULongLong() <= quint64(NotFound);
            if (!fits) {
                fail(QStringLiteral("A range holds a value outside the range of positions."));
                return {};
            }
            parts[i] = number.toLongLong();
        }
        return QVariant::fromValue(BoxedRange { Range(parts[0], parts[1]) });
    }
    if (special.toLongLong() == specialRect) {
        const QVariant text = entry.value(rectKey);
        if (!text.isValid())
            return missing(rectKey);
        Rect rect;
        if (text.typeId() != QMetaType::QString || !parseRect(text.toString(), rect)) {
            fail(QStringLiteral("A rectangle value is malformed."));
            return {};
        }
        return QVariant::fromValue(BoxedRect { rect });
    }
    fail(QStringLiteral("Value objects of kind %1 are not supported.").arg(special.toLongLong()));
    return {};
}

// Shared lookup for the number decoders. An empty result means an earlier error, an absent key or
// a value that is no number; only the last records a new failure, with the expected text
// completing its message. The callers turn each of these into 0 or false.
std::optional<QVariant> KeyedUnarchiver::scalar(const QString &key, const char *expected)
{
    if (!m_error.isNull())
        return std::nullopt;
    const auto found = m_current.back().constFind(key);
    if (found == m_current.back().constEnd())
        return std::nullopt;
    if (!isNumber(*found)) {
        fail(QStringLiteral("The value for key “%1” is not %2.")
                 .arg(key, QString::fromLatin1(expected)));
        return std::nullopt;
    }
    return *found;
}

bool KeyedUnarchiver::decodeBoolForKey(const QString &key)
{
    const auto value = scalar(key, "a boolean");
    if (!value)
        return false;
    // Reals are compared as reals, so a fraction such as 0.25 counts as true and is not first
    // converted to an integer.
    if (value->typeId() == QMetaType::Double || value->typeId() == QMetaType::Float)
        return value->toDouble() != 0.0;
    return value->toULongLong() != 0 || value->toBool();
}

qint64 KeyedUnarchiver::decodeInt64ForKey(const QString &key)
{
    const auto value = scalar(key, "an integer");
    if (!value)
        return 0;
    switch (value->typeId()) {
    case QMetaType::Bool:
        return value->toBool() ? 1 : 0;
    case QMetaType::ULongLong:
        // Values above the signed range wrap: 18446744073709551615 comes back as -1.
        return qint64(value->toULongLong()); // 64-bit pattern, as the platform answers
    case QMetaType::Double:
    case QMetaType::Float: {
        const double real = value->toDouble();
        // The bound is 2^63. The largest signed value, 2^63 - 1, has no exact double, so the upper
        // test must refuse equality, while -2^63 itself fits and is accepted. Values within the
        // range lose their fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        if (!std::isfinite(real) || real >= 9.2233720368547758e18
            || real < -9.2233720368547758e18) {
            fail(QStringLiteral("The value for key “%1” is too large for a 64-bit integer.")
                     .arg(key));
            return 0;
        }
        return qint64(real);
    }
    default:
        return value->toLongLong();
    }
}

// Narrows the 64-bit result and fails instead of wrapping: 2147483648 is refused, 2147483647
// accepted. An absent key gives 0 without an error.
qint32 KeyedUnarchiver::decodeInt32ForKey(const QString &key)
{
    if (!m_error.isNull() || !containsValueForKey(key))
        return 0;
    const qint64 value = decodeInt64ForKey(key);
    if (!m_error.isNull())
        return 0;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        fail(QStringLiteral("The value %1 for key “%2” is too large for a 32-bit integer.")
                 .arg(value)
                 .arg(key));
        return 0;
    }
    return qint32(value);
}

double KeyedUnarchiver::decodeDoubleForKey(const QString &key)
{
    const auto value = scalar(key, "a number");
    if (!value)
        return 0;
    // Unsigned values are converted from their own type, so those above the signed 64-bit range
    // stay positive here, unlike in decodeInt64ForKey().
    if (value->typeId() == QMetaType::ULongLong)
        return double(value->toULongLong());
    if (value->typeId() == QMetaType::Float)
        return double(value->toFloat());
    return value->toDouble();
}

float KeyedUnarchiver::decodeFloatForKey(const QString &key)
{
    return float(decodeDoubleForKey(key));
}

// Reads bytes stored inline in the current dictionary, the form encodeBytes() is declared to
// write. A reference to a data object is not followed but fails the type check; such data is read
// with decodeObjectForKey().
QByteArray KeyedUnarchiver::decodeBytesForKey(const QString &key)
{
    if (!m_error.isNull())
        return {};
    const auto found = m_current.back().constFind(key);
    if (found == m_current.back().constEnd())
        return {};
    if (found->typeId() != QMetaType::QByteArray) {
        fail(QStringLiteral("The value for key “%1” is not data.").arg(key));
        return {};
    }
    return found->toByteArray();
}

} // namespace Platform
