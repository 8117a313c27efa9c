#include "ModelKit/Model/VKTMemo.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTMemo::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTMemo>(u"VKTMemo"_s).build();
    return info;
}
