#include "ProjectImport/VKTHPRXCreatorPlatform.h"

using namespace Qt::StringLiterals;

QString VKTStringFromHPRXCreatorPlatform(qint64 platform)
{
    switch (platform) {
    case VKTHPRXCreatorPlatformUnknown:
        return u"Unknown"_s;
    case VKTHPRXCreatorPlatformMac:
        return VKTHPRXCreatorPlatformStringMac;
    case VKTHPRXCreatorPlatformWindows:
        return VKTHPRXCreatorPlatformStringWindows;
    case VKTHPRXCreatorPlatformiOS:
        return VKTHPRXCreatorPlatformStringiOS;
    case VKTHPRXCreatorPlatformAndroid:
        return VKTHPRXCreatorPlatformStringAndroid;
    case VKTHPRXCreatorPlatformCloud:
        return VKTHPRXCreatorPlatformStringCloud;
    default:
        return {};
    }
}

VKTHPRXCreatorPlatform VKTHPRXCreatorPlatformFromString(const QString &text)
{
    for (qint64 platform = VKTHPRXCreatorPlatformMac; platform <= VKTHPRXCreatorPlatformCloud;
         ++platform) {
        if (!text.isNull() && text == VKTStringFromHPRXCreatorPlatform(platform))
            return VKTHPRXCreatorPlatform(platform);
    }
    return VKTHPRXCreatorPlatformUnknown;
}

VKTHPRXCreatorPlatform VKTHPRXCreatorPlatformOfCreator(const VKTHPRXCreatorInfo &creator)
{
    return VKTHPRXCreatorPlatformFromString(creator.platform());
}

QString VKTHPRXCreatorInfoDescription(const VKTHPRXCreatorInfo &creator)
{
    return u"VKTHPRXCreatorInfo  %1 %2"_s.arg(
        VKTStringFromHPRXCreatorPlatform(VKTHPRXCreatorPlatformOfCreator(creator)),
        creator.versionAsString());
}
