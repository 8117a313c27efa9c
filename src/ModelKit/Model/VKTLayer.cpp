/*
 * Builds the class description of VKTLayer once, with no properties added.
 */
#include "ModelKit/Model/VKTLayer.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTLayer::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTLayer>(u"VKTLayer"_s).build();
    return info;
}
