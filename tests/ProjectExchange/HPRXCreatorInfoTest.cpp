// The creator record of exchange files: what the export writes, version texts of three or four
// numbers and anything else 0.0.0; what a file's root names, the leading number of each of three
// or four components.

#include "TestSupport/TavrelTest.h"

#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "Shell/VKTApplicationVersion.h"

using namespace Qt::StringLiterals;

namespace {

TEST(HPRXCreatorInfo, ReadsThreeOrFourNumbersAndNothingElse)
{
    const struct
    {
        QString text;
        QString version;
    } cases[] = {
        { u"8.4.4"_s, u"8.4.4"_s }, { u"8.4.4.1200"_s, u"8.4.4"_s }, { u"10.0.12"_s, u"10.0.12"_s },
        { u"8.4"_s, u"0.0.0"_s },   { u"8.4.4.1.2"_s, u"0.0.0"_s },  { u"8.x.4"_s, u"0.0.0"_s },
        { u"8..4"_s, u"0.0.0"_s },  { u"-1.2.3"_s, u"0.0.0"_s },     { QString(), u"0.0.0"_s },
    };
    for (const auto &c : cases) {
        const auto creator = VKTHPRXCreatorInfo::creatorWithPlatformString(
            VKTHPRXCreatorPlatformStringMac, c.text);
        EXPECT_EQ(creator.versionAsString(), c.version) << c.text.toStdString();
        EXPECT_EQ(creator.platform(), u"Tavrel for Mac OS X"_s);
    }
    EXPECT_EQ(VKTHPRXCreatorInfo::creatorWithPlatformString(
                  VKTHPRXCreatorPlatformStringMac,
                  QString::fromLatin1(VKTApplicationVersion::exchangeReleaseString))
                  .versionAsString(),
              u"8.4.4"_s);
}

// Files of other editions and of test releases name versions such as "9.0.0b1": each component
// counts by the number it begins with, so such a file is no older than its release.
TEST(HPRXCreatorInfo, AFilesVersionCountsTheLeadingNumberOfEachComponent)
{
    const struct
    {
        QString text;
        QString version;
    } cases[] = {
        { u"8.4.4"_s, u"8.4.4"_s },
        { u"9.0.0b1"_s, u"9.0.0"_s },
        { u"8.4.4.1005"_s, u"8.4.4"_s },
        { u"8.4.4b2.1005"_s, u"8.4.4"_s },
        { u"8.x.4"_s, u"8.0.4"_s },
        { u"8..4"_s, u"8.0.4"_s },
        { u" 8. 3.\t9 beta"_s, u"8.3.9"_s },
        { u"-1.2.3"_s, u"0.2.3"_s },
        { u"v9.0.0"_s, u"0.0.0"_s },
        { u"99999999999999999999.0.0"_s, u"18446744073709551615.0.0"_s },
        { u"10"_s, u"0.0.0"_s },
        { u"8.4"_s, u"0.0.0"_s },
        { u"8.4.4.0.1"_s, u"0.0.0"_s },
        { u""_s, u"0.0.0"_s },
        { QString(), u"0.0.0"_s },
    };
    for (const auto &c : cases) {
        const auto creator = VKTHPRXCreatorInfo::creatorOfFileWithPlatformString(
            VKTHPRXCreatorPlatformStringMac, c.text);
        EXPECT_EQ(creator.versionAsString(), c.version) << c.text.toStdString();
        EXPECT_EQ(creator.platform(), u"Tavrel for Mac OS X"_s);
    }
}

} // namespace
