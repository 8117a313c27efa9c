#pragma once

#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"

#include <QString>

// The editions that write exchange files, as the root's "creator" names them.
enum VKTHPRXCreatorPlatform : qint64 {
    VKTHPRXCreatorPlatformUnknown = 0,
    VKTHPRXCreatorPlatformMac = 1,
    VKTHPRXCreatorPlatformWindows = 2,
    VKTHPRXCreatorPlatformiOS = 3,
    VKTHPRXCreatorPlatformAndroid = 4,
    VKTHPRXCreatorPlatformCloud = 5,
};

inline const QString VKTHPRXCreatorPlatformStringWindows = QStringLiteral("Tavrel for Windows");
inline const QString VKTHPRXCreatorPlatformStringiOS = QStringLiteral("Tavrel for iOS");
inline const QString VKTHPRXCreatorPlatformStringAndroid = QStringLiteral("Tavrel for Android");
inline const QString VKTHPRXCreatorPlatformStringCloud = QStringLiteral("Tavrel Cloud");

// The creator text of \a platform; "Unknown" for 0, a null string for any other value.
QString VKTStringFromHPRXCreatorPlatform(qint64 platform);
// 1 to 5 for one of the five creator texts exactly (case and blanks count), else 0.
VKTHPRXCreatorPlatform VKTHPRXCreatorPlatformFromString(const QString &text);
// The platform of \a creator's text.
VKTHPRXCreatorPlatform VKTHPRXCreatorPlatformOfCreator(const VKTHPRXCreatorInfo &creator);
// "VKTHPRXCreatorInfo  <creator text> <major>.<minor>.<revision>", for log lines.
QString VKTHPRXCreatorInfoDescription(const VKTHPRXCreatorInfo &creator);
