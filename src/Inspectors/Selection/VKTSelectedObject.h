#pragma once

#include "Platform/Foundation/WeakRef.h"

#include <QList>
#include <QVariant>

#include <memory>

namespace Platform {
class Object;
} // namespace Platform

/*!
    \brief One element of an active selection: an object, or a plain value.

    A stored object (an entity, a node) is held weakly, so a list kept after the object went away
    reads null for it instead of dangling. Unstored objects that only the selection keeps (entity
    associations, directed links) are held by their shared pointer. Anything else (a string, a
    number) is kept as a value.

    Two elements are equal when they hold the same object (compared by identity, also after it
    went away) or equal plain values.
*/
class VKTSelectedObject
{
public:
    VKTSelectedObject() = default;
    // A stored object, held weakly; null gives an element of no value.
    VKTSelectedObject(Platform::Object *object); // NOLINT: implicit, like a pointer
    // An unstored object, kept alive by the element.
    template<class T>
    VKTSelectedObject(std::shared_ptr<T> object) // NOLINT: implicit, like a pointer
        : VKTSelectedObject(std::static_pointer_cast<Platform::Object>(std::move(object)))
    { }
    VKTSelectedObject(std::shared_ptr<Platform::Object> object); // NOLINT
    // A value; a variant that holds an object (Platform::objectVariant()) holds it weakly.
    static VKTSelectedObject fromVariant(const QVariant &value);

    // The object while it lives; null for a value or a gone object.
    Platform::Object *object() const;
    // The object as Platform::objectVariant(), or the plain value; invalid for a gone object.
    QVariant value() const;
    // The kept pointer of an unstored object (null otherwise).
    const std::shared_ptr<Platform::Object> &sharedObject() const { return m_shared; }
    // Whether the element was made from an object (also when that object is gone by now).
    bool holdsObject() const { return m_holdsObject; }
    // An object that went away.
    bool isGone() const { return m_holdsObject && object() == nullptr; }

    bool operator==(const VKTSelectedObject &other) const;

private:
    Platform::WeakRef<Platform::Object> m_weak;
    std::shared_ptr<Platform::Object> m_shared;
    QVariant m_value;
    bool m_holdsObject = false;
};

using VKTSelectionList = QList<VKTSelectedObject>;
