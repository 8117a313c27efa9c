/*
 * Holds one selected item as a weak object, a shared object or a plain value, with m_holdsObject
 * telling a gone object from a value.
 */
#include "Inspectors/Selection/VKTSelectedObject.h"

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectValue.h"

VKTSelectedObject::VKTSelectedObject(Platform::Object *object)
    : m_weak(object)
    , m_holdsObject(object != nullptr)
{ }

// Relies on the members' declaration order: m_weak reads the pointer before the move empties the
// parameter, and m_holdsObject tests m_shared after it was filled.
VKTSelectedObject::VKTSelectedObject(std::shared_ptr<Platform::Object> object)
    : m_weak(object.get())
    , m_shared(std::move(object))
    , m_holdsObject(m_shared != nullptr)
{ }

VKTSelectedObject VKTSelectedObject::fromVariant(const QVariant &value)
{
    if (Platform::Object *object = Platform::objectFromVariant(value))
        return VKTSelectedObject(object);
    VKTSelectedObject element;
    element.m_value = value;
    return element;
}

Platform::Object *VKTSelectedObject::object() const
{
    if (m_shared)
        return m_shared.get();
    return m_weak.get();
}

QVariant VKTSelectedObject::value() const
{
    if (!m_holdsObject)
        return m_value;
    return Platform::objectVariant(object());
}

bool VKTSelectedObject::operator==(const VKTSelectedObject &other) const
{
    if (m_holdsObject != other.m_holdsObject)
        return false;
    // Compares the weak references, not object(), since two different objects that are both gone
    // would each read null and seem equal.
    if (m_holdsObject)
        return m_weak == other.m_weak;
    return m_value == other.m_value;
}
