#pragma once

#include "ModelKit/Model/VKTModelObject.h"

/*!
    \brief The root of the seven node entities: the place of one represented entity in one
    network. Nodes have no name, UUID, dates or users.
*/
class VKTNode : public VKTModelObject
{
    TAVREL_OBJECT(VKTNode, VKTModelObject)
public:
    explicit VKTNode(const Platform::EntityDescription &entity);
};
