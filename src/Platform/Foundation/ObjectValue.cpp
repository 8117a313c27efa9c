/*
 * Sorts and converts the variants of key-value coding by their metatype. One test, isNil(), covers
 * the forms of "no value", and nilToNullValue() and nullValueToNil() build on it to settle on a
 * single form. Objects go in through objectVariant() and come out through objectFromVariant(), and
 * the to-many functions use that pair for their elements. There, elements() flattens a container
 * into a plain list and withElements() turns a list back into a container, taking the type from a
 * prototype. The only state is a pair of cached type ids.
 */
#include "Platform/Foundation/ObjectValue.h"

#include "Platform/Foundation/Object.h"

namespace Platform {

QVariant nullValue()
{
    return QVariant::fromValue(NullValue());
}

namespace {

// Type IDs compared as integers: comparing QMetaType objects of different types goes the
// long way round, and most values asked about are plain ones.
int nullValueTypeId()
{
    static const int id = QMetaType::fromType<NullValue>().id();
    return id;
}

int objectTypeId()
{
    static const int id = QMetaType::fromType<Object *>().id();
    return id;
}

} // namespace

bool isNullValue(const QVariant &value)
{
    return value.typeId() == nullValueTypeId();
}

// The type alone decides, except for an object pointer, whose value is read as well. Zero, false,
// an empty string or an empty list is therefore not nil.
bool isNil(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::UnknownType || type == nullValueTypeId())
        return true;
    if (type == objectTypeId())
        return value.value<Object *>() == nullptr;
    return false;
}

QVariant nilToNullValue(const QVariant &value)
{
    return isNil(value) ? nullValue() : value;
}

QVariant nullValueToNil(const QVariant &value)
{
    // Tests with isNil() rather than isNullValue(), so a variant that holds a null object pointer
    // also comes out invalid and loses its metatype.
    return isNil(value) ? QVariant() : value;
}

QVariant bindingMarkerVariant(BindingMarker marker)
{
    return QVariant::fromValue(marker);
}

bool isBindingMarker(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<BindingMarker>();
}

// Call isBindingMarker() first. An invalid variant reads as a default-constructed marker, which
// has the number 0 and so looks like MultipleValues.
BindingMarker bindingMarker(const QVariant &value)
{
    return value.value<BindingMarker>();
}

QVariant objectVariant(Object *object)
{
    return object ? QVariant::fromValue(object) : QVariant();
}

Object *objectFromVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Object *>())
        return value.value<Object *>();
    return nullptr;
}

namespace ToMany {

// The objects among \a elements, added to a container of type C with \a add.
template<class C, class Add> static QVariant objectsFrom(const QVariantList &elements, Add add)
{
    C objects;
    for (const QVariant &element : elements) {
        // Plain values and null pointers both read as null here, so neither reaches the new
        // container.
        if (Object *object = objectFromVariant(element))
            add(objects, object);
    }
    return QVariant::fromValue(objects);
}

template<class C> static void appendObjects(const QVariant &value, QVariantList &result)
{
    const C objects = value.value<C>();
    result.reserve(result.size() + qsizetype(objects.count()));
    // A null pointer in the container becomes an invalid variant instead of being skipped, so the
    // list grows by exactly objects.count().
    for (Object *object : objects)
        result.append(objectVariant(object));
}

// elements(), count() and withElements() test for the same container types on their own. A type
// added here needs a branch in each of them, or it would count as to-many and yet have no
// elements.
Kind kind(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QVariantList>() || type == QMetaType::fromType<ObjectList>()
        || type == QMetaType::fromType<QStringList>())
        return Kind::Array;
    if (type == QMetaType::fromType<ObjectOrderedSet>())
        return Kind::OrderedSet;
    if (type == QMetaType::fromType<ObjectSet>())
        return Kind::Set;
    return Kind::None;
}

QVariantList elements(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QVariantList>())
        return value.toList();
    QVariantList result;
    if (type == QMetaType::fromType<ObjectList>()) {
        appendObjects<ObjectList>(value, result);
    } else if (type == QMetaType::fromType<ObjectOrderedSet>()) {
        appendObjects<ObjectOrderedSet>(value, result);
    } else if (type == QMetaType::fromType<ObjectSet>()) {
        appendObjects<ObjectSet>(value, result);
    } else if (type == QMetaType::fromType<QStringList>()) {
        const QStringList strings = value.toStringList();
        result.reserve(strings.size());
        for (const QString &string : strings)
            result.append(string);
    }
    return result;
}

// Reads the size from the container itself, without building the list of variants that elements()
// would make.
qsizetype count(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QVariantList>())
        return value.toList().size();
    if (type == QMetaType::fromType<ObjectList>())
        return value.value<ObjectList>().size();
    if (type == QMetaType::fromType<ObjectSet>())
        return value.value<ObjectSet>().size();
    if (type == QMetaType::fromType<ObjectOrderedSet>())
        return value.value<ObjectOrderedSet>().count();
    if (type == QMetaType::fromType<QStringList>())
        return value.toStringList().size();
    return 0;
}

QVariant withElements(const QVariant &prototype, const QVariantList &elements)
{
    // Only the type of the prototype matters; its contents are ignored. For elements A, 5, A an
    // ObjectList prototype gives A, A, an ObjectSet gives just A, and an invalid prototype gives
    // all three back as a QVariantList.
    const QMetaType type = prototype.metaType();
    if (type == QMetaType::fromType<ObjectList>())
        return objectsFrom<ObjectList>(elements, [](ObjectList &c, Object *o) { c.append(o); });
    if (type == QMetaType::fromType<ObjectOrderedSet>())
        return objectsFrom<ObjectOrderedSet>(elements,
                                             [](ObjectOrderedSet &c, Object *o) { c.append(o); });
    if (type == QMetaType::fromType<ObjectSet>())
        return objectsFrom<ObjectSet>(elements, [](ObjectSet &c, Object *o) { c.insert(o); });
    if (type == QMetaType::fromType<QStringList>()) {
        QStringList strings;
        strings.reserve(elements.size());
        for (const QVariant &element : elements)
            strings.append(element.toString());
        return strings;
    }
    return elements;
}

QList<qint64> indexList(const IndexSet &indexes)
{
    QList<qint64> result;
    result.reserve(indexes.count());
    for (const Range &range : indexes.ranges()) {
        // The end is exclusive: a range with location 2 and length 3 gives 2, 3, 4, and one of
        // length 0 gives nothing.
        for (qint64 index = range.location; index < range.location + range.length; ++index)
            result.append(index);
    }
    return result;
}

QVariantList elementsAtIndexes(const QVariant &value, const IndexSet &indexes)
{
    const QVariantList all = elements(value);
    QVariantList result;
    for (const Range &range : indexes.ranges()) {
        for (qint64 index = range.location; index < range.location + range.length; ++index) {
            // Stopping at the first index past the end relies on the ranges being in ascending
            // order, as every later index is then past it too. With 4 elements and the ranges 0-1
            // and 3-6, the result holds elements 0, 1 and 3.
            if (index >= all.size())
                return result;
            result.append(all.at(index));
        }
    }
    return result;
}

static bool sameElement(const QVariant &a, const QVariant &b)
{
    Object *objectA = objectFromVariant(a);
    Object *objectB = objectFromVariant(b);
    // One object is enough to compare by pointer. An object against a plain value is then a
    // pointer against null, which is unequal.
    if (objectA || objectB)
        return objectA == objectB;
    return a == b;
}

// Scans the list from the start on each call, so a caller that tests every element of a long list
// pays quadratic time.
bool containsElement(const QVariantList &elements, const QVariant &element)
{
    for (const QVariant &candidate : elements) {
        if (sameElement(candidate, element))
            return true;
    }
    return false;
}

} // namespace ToMany

} // namespace Platform
