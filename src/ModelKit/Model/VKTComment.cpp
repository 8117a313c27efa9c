#include "ModelKit/Model/VKTComment.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTComment::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTComment>(u"VKTComment"_s).build();
    return info;
}
