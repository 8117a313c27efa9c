#include "ModelKit/Model/VKTMedium.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTMedium::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTMedium>(u"VKTMedium"_s).build();
    return info;
}
