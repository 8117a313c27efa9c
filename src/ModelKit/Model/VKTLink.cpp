#include "ModelKit/Model/VKTLink.h"

#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/ObjectValue.h"

using namespace Qt::StringLiterals;

namespace {

const bool validatorsRegistered = [] {
    Platform::ManagedObject::registerKeyValidator<VKTLink>(u"relation"_s,
                                                           &VKTLink::validateRelation);
    return true;
}();

} // namespace

const Platform::ObjectClass &VKTLink::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTLink>(u"VKTLink"_s).build();
    return info;
}

VKTLink::VKTLink(const Platform::EntityDescription &entity)
    : VKTEntity(entity)
{
    Q_UNUSED(validatorsRegistered);
}

VKTEntity *VKTLink::sourceEntity() const
{
    return toOneAs<VKTEntity>(u"source"_s);
}

VKTEntity *VKTLink::targetEntity() const
{
    return toOneAs<VKTEntity>(u"target"_s);
}

bool VKTLink::validateRelation(QVariant &value, Platform::Error *error)
{
    auto *relation = Platform::objectCast<Platform::ManagedObject>(value);
    if (!relation)
        return true;
    const quint64 type = quint64(qint64(qint16(relation->integerValue(u"relationType"_s))));
    if (type == linkType())
        return true;
    if (error)
        *error = VKTModelErrors::invalidRelationType();
    return false;
}
