#include "ModelKit/Model/VKTMediumMetadatum.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTMediumMetadatum::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTMediumMetadatum>(u"VKTMediumMetadatum"_s).build();
    return info;
}
