#include "Networks/VKTNKViewModelObject.h"

#include "Networks/VKTNKArchiving_p.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKViewModelChildObject.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Object.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// A new identity without a random draw per view model (a network makes thousands per reload):
// the first 60 bits are random, drawn once per process, so that view models of other processes
// (an archive, a copy) differ from these; the last 62 bits count up. A random (version 4,
// RFC 4122 variant) UUID by its form, and later ones order after earlier ones.
QUuid nextUUID()
{
    static const QUuid base = QUuid::createUuid();
    static std::atomic<quint64> counter { 0 };
    const quint64 count = ++counter;
    QUuid uuid = base;
    uuid.data4[0] = uchar(0x80 | ((count >> 56) & 0x3f));
    for (int i = 1; i < 8; ++i)
        uuid.data4[i] = uchar(count >> (8 * (7 - i)));
    return uuid;
}

} // namespace

VKTNKViewModelObject::VKTNKViewModelObject()
    : m_UUID(nextUUID())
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
