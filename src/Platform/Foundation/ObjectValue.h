#pragma once

#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/OrderedSet.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QVariant>

#include <type_traits>

/*!
    Values that key-value coding, observing and bindings carry in a QVariant.

    - An object is always stored as `Platform::Object *` (objectVariant()), never as a pointer to
      a subclass, so that every reader finds it with one metatype; objectCast<T>() reads it back
      as a subclass. The variant does not own the object.
    - To-many values are a QVariantList (an array whose elements may be objects or plain values),
      an ObjectList (`QList<Object *>`, an array of objects), an ObjectSet (`QSet<Object *>`)
      or an ObjectOrderedSet (`OrderedSet<Object *>`).
    - Nil is an invalid QVariant, a variant holding a null object pointer, or the explicit
      NullValue marker that change records and placeholders use where "no value" must be told
      apart from "no entry". isNil() answers true for all three.
    - BindingMarker stands for the selection states a controller reports in place of a value.
*/

namespace Platform {

class Object;

using ObjectList = QList<Object *>;
using ObjectSet = QSet<Object *>;
using ObjectOrderedSet = OrderedSet<Object *>;

// The explicit "no value" marker. Every NullValue equals every other.
struct NullValue
{
    bool operator==(const NullValue &) const { return true; }
};

// Selection states that stand in for a value in bindings.
enum class BindingMarker {
    MultipleValues,
    NoSelection,
    NotApplicable,
};

[[nodiscard]] QVariant nullValue();
bool isNullValue(const QVariant &value);
bool isNil(const QVariant &value);
// \a value, or nullValue() when it is nil.
[[nodiscard]] QVariant nilToNullValue(const QVariant &value);
// \a value, or an invalid QVariant when it is nil.
[[nodiscard]] QVariant nullValueToNil(const QVariant &value);

[[nodiscard]] QVariant bindingMarkerVariant(BindingMarker marker);
bool isBindingMarker(const QVariant &value);
BindingMarker bindingMarker(const QVariant &value);

// An object in a variant (see above). A null pointer gives an invalid variant.
[[nodiscard]] QVariant objectVariant(Object *object);
// The object a variant holds, or null when it holds none.
Object *objectFromVariant(const QVariant &value);

template<class T> T *objectCast(const QVariant &value)
{
    return dynamic_cast<T *>(objectFromVariant(value));
}

// To-many values.
namespace ToMany {

enum class Kind {
    None, // not a to-many value
    Array, // QVariantList, ObjectList or QStringList
    OrderedSet, // ObjectOrderedSet
    Set, // ObjectSet
};

Kind kind(const QVariant &value);
inline bool isToMany(const QVariant &value)
{
    return kind(value) != Kind::None;
}
// The elements as variants (objects as objectVariant()); a set in no particular order. A value
// that is not to-many gives an empty list.
QVariantList elements(const QVariant &value);
qsizetype count(const QVariant &value);
// \a elements in the form of \a prototype: an ObjectList, ObjectOrderedSet or ObjectSet stays
// one (non-object elements are dropped, and repeats in the sets), anything else becomes a
// QVariantList.
[[nodiscard]] QVariant withElements(const QVariant &prototype, const QVariantList &elements);
// The elements at \a indexes (positions in the array, ascending); indexes past the end are
// skipped.
QVariantList elementsAtIndexes(const QVariant &value, const IndexSet &indexes);
// The indexes in ascending order.
QList<qint64> indexList(const IndexSet &indexes);
// True when \a elements contains \a element (objects by identity, other values by ==).
bool containsElement(const QVariantList &elements, const QVariant &element);

} // namespace ToMany

// Conversion between typed C++ values and the variants of key-value coding. Pointers to
// objects become objectVariant(); lists of object pointers become ObjectList.
template<class T> struct KeyValueTraits
{
    using Plain = std::remove_cvref_t<T>;
    static constexpr bool isScalar = std::is_arithmetic_v<Plain> || std::is_enum_v<Plain>;

    static QVariant toVariant(const T &value)
    {
        if constexpr (std::is_pointer_v<
                          Plain> && std::is_base_of_v<Object, std::remove_pointer_t<Plain>>) {
            return objectVariant(const_cast<Object *>(static_cast<const Object *>(value)));
        } else if constexpr (std::is_same_v<Plain, QVariant>) {
            return value;
        } else {
            return QVariant::fromValue(value);
        }
    }

    static Plain fromVariant(const QVariant &value)
    {
        if constexpr (std::is_pointer_v<
                          Plain> && std::is_base_of_v<Object, std::remove_pointer_t<Plain>>) {
            return objectCast<std::remove_pointer_t<Plain>>(value);
        } else if constexpr (std::is_same_v<Plain, QVariant>) {
            return value;
        } else if constexpr (
            std::is_same_v<
                Plain,
                ObjectList> || std::is_same_v<Plain, ObjectSet> || std::is_same_v<Plain, ObjectOrderedSet>) {
            // Any to-many value converts; non-object elements are dropped.
            return ToMany::withElements(QVariant::fromValue(Plain()), ToMany::elements(value))
                .template value<Plain>();
        } else {
            return isNil(value) ? Plain() : value.value<Plain>();
        }
    }
};

} // namespace Platform

// Opaque here: the variant never needs the class itself, so this header stays light.
Q_DECLARE_OPAQUE_POINTER(Platform::Object *)
Q_DECLARE_METATYPE(Platform::Object *)
Q_DECLARE_METATYPE(Platform::ObjectList)
Q_DECLARE_METATYPE(Platform::ObjectSet)
Q_DECLARE_METATYPE(Platform::ObjectOrderedSet)
Q_DECLARE_METATYPE(Platform::NullValue)
Q_DECLARE_METATYPE(Platform::BindingMarker)
