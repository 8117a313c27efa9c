#include "ModelKit/Model/VKTNode.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTNode::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTNode>(u"VKTNode"_s).build();
    return info;
}

VKTNode::VKTNode(const Platform::EntityDescription &entity)
    : VKTModelObject(entity)
{
}
