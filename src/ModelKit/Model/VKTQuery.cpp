#include "ModelKit/Model/VKTQuery.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTQuery::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTQuery>(u"VKTQuery"_s).build();
    return info;
}
