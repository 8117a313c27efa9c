// The creator record of exchange files: version texts of three or four numbers, anything else
// 0.0.0.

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

} // namespace
