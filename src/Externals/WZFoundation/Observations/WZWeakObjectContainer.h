#pragma once

#include "Platform/Foundation/WeakRef.h"

/*!
    \brief A weak box: lets a weak reference be stored where only strong values are kept (an
    associated value, a list). object() reads null once the object is gone. Main thread, like
    the objects it is used for.
*/
class WZWeakObjectContainer
{
public:
    explicit WZWeakObjectContainer(Platform::Object *object = nullptr)
        : m_object(object)
    { }

    Platform::Object *object() const { return m_object.get(); }
    void setObject(Platform::Object *object) { m_object = object; }

private:
    Platform::WeakRef<Platform::Object> m_object;
};
