#include "Networks/VKTNKViewModelObject.h"

#include "Networks/VKTNKArchiving_p.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKViewModelChildObject.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Object.h"

using namespace Qt::StringLiterals;

VKTNKViewModelObject::VKTNKViewModelObject()
    : m_UUID(QUuid::createUuid())
{ }

VKTNKViewModelObject::~VKTNKViewModelObject() = default;

void VKTNKViewModelObject::setRepresentedObject(Platform::Object *object)
{
    m_representedObject = object;
}

QString VKTNKViewModelObject::baseDescription(const char *className) const
{
    const Platform::Object *object = representedObject();
    return u"%1\nUUID: %2\nrepresentedObject: %3"_s.arg(
        VKTNKArchiving::objectDescription(className, this), VKTNKArchiving::uuidText(m_UUID),
        object ? object->description() : u"(null)"_s);
}

QString VKTNKViewModelObject::description() const
{
    return baseDescription("VKTNKViewModelObject");
}

QStringList VKTNKViewModelObject::classHierarchyForKeyedArchiver() const
{
    return { classNameForKeyedArchiver(), u"NSObject"_s };
}

void VKTNKViewModelObject::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeObject(m_UUID, u"UUID"_s);
}

bool VKTNKViewModelObject::decodeBase(VKTNKViewModelObject &object,
                                      Platform::KeyedUnarchiver &coder)
{
    object.m_UUID = VKTNKArchiving::decodeUUID(coder, u"UUID"_s, true);
    return coder.error().isNull();
}

QUuid VKTNKViewModelChildObject::networkUUID() const
{
    const auto network = m_network.lock();
    return network ? network->UUID() : QUuid();
}

QString VKTNKViewModelChildObject::description() const
{
    return u"%1\nnetwork: 0x%2"_s.arg(baseDescription("VKTNKViewModelChildObject"))
        .arg(quintptr(m_network.lock().get()), 0, 16);
}
