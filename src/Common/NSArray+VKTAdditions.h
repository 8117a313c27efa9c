#pragma once

#include "Platform/Foundation/Random.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

/*!
    Copies of lists with elements deleted or added, random picks, and pointer-list helpers.
    Every function returns a new value and leaves its arguments unchanged, except the pointer
    removal, which edits the list it is given. Any thread.
*/
namespace VKTAdditions {

// The elements without every element equal to \a object; no object: a plain copy.
template<class T>
[[nodiscard]] QList<T> arrayByDeletingObject(const QList<T> &array, const std::optional<T> &object)
{
    QList<T> result = array;
    if (object)
        result.removeAll(*object);
    return result;
}

// The elements, in order, that \a objects does not contain (its own contains() decides).
template<class T, class Collection>
[[nodiscard]] QList<T> arrayByDeletingObjects(const QList<T> &array, const Collection &objects)
{
    if (objects.isEmpty())
        return array;
    QList<T> result;
    result.reserve(array.size());
    for (const T &element : array) {
        if (!objects.contains(element))
            result.append(element);
    }
    return result;
}

template<class T>
[[nodiscard]] QList<T> arrayByRemovingObjectsFromArray(const QList<T> &array,
                                                       const QList<T> &objects)
{
    return arrayByDeletingObjects(array, objects);
}

// The elements followed by the set's members in the set's iteration order.
template<class T>
[[nodiscard]] QList<T> arrayByAddingObjectsFromSet(const QList<T> &array, const QSet<T> &set)
{
    QList<T> result = array;
    result.reserve(array.size() + set.size());
    for (const T &member : set)
        result.append(member);
    return result;
}

// Every entry equal to \a pointer removed, scanning from the last entry to the first.
template<class T> void vkt_removePointer(QList<T *> &pointers, const T *pointer)
{
    for (qsizetype i = pointers.size() - 1; i >= 0; --i) {
        if (pointers.at(i) == pointer)
            pointers.removeAt(i);
    }
}

// Whether any entry is \a pointer (identity), scanning from the last.
template<class T> bool vkt_containsPointer(const QList<T *> &pointers, const T *pointer)
{
    for (qsizetype i = pointers.size() - 1; i >= 0; --i) {
        if (pointers.at(i) == pointer)
            return true;
    }
    return false;
}

// "[" then each entry's description() ("(null)" for a null entry) joined by ", " then "]".
template<class T> QString vkt_objectArrayDescription(const QList<T *> &pointers)
{
    QStringList parts;
    parts.reserve(pointers.size());
    for (const T *pointer : pointers)
        parts.append(pointer ? pointer->description() : QStringLiteral("(null)"));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

} // namespace VKTAdditions

namespace VKTRandomObject {

// Nothing for an empty list, else the element at (uniform 32-bit random number mod count).
template<class T> [[nodiscard]] std::optional<T> randomObject(const QList<T> &array)
{
    if (array.isEmpty())
        return std::nullopt;
    return array.at(qsizetype(Platform::Random::uniform32() % quint64(array.size())));
}

// The same over the set's members in iteration order.
template<class T> [[nodiscard]] std::optional<T> randomObject(const QSet<T> &set)
{
    if (set.isEmpty())
        return std::nullopt;
    auto it = set.cbegin();
    std::advance(it, qsizetype(Platform::Random::uniform32() % quint64(set.size())));
    return *it;
}

} // namespace VKTRandomObject
