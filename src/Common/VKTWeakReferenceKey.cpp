/*
 * Builds weak keys and decides their equality, first by a token shared among copies, then by the
 * live object.
 */
#include "Common/VKTWeakReferenceKey.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Object.h"

namespace {

Platform::Object *checkedObject(Platform::Object *object)
{
    // Runs inside the constructor's initialiser list, so null is caught before m_key is built from
    // it.
    TAVREL_PARAMETER_ASSERT(object);
    return object;
}

} // namespace

VKTWeakReferenceKey::VKTWeakReferenceKey(Platform::Object *object)
    : m_key(checkedObject(object))
    , m_identity(std::make_shared<const char>('\0'))
{ }

VKTWeakReferenceKey VKTWeakReferenceKey::keyWithObject(Platform::Object *object)
{
    return VKTWeakReferenceKey(object);
}

bool VKTWeakReferenceKey::isEqual(const VKTWeakReferenceKey &other) const
{
    if (m_identity == other.m_identity)
        return true;
    // Objects compare by identity; a key whose object is gone equals no other key.
    const Platform::Object *mine = object();
    return mine && mine == other.object();
}

QString VKTWeakReferenceKey::description() const
{
    // Read once, so the null test and the use see the same pointer.
    const Platform::Object *held = object();
    return QStringLiteral("VKTWeakReferenceKey{object=")
        % (held ? held->description() : QStringLiteral("(null)")) % u'}';
}
