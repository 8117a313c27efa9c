// System information: the redaction of paths as a table (the account name once, twice, inside
// other names, from the login when the home folder gives none), the two shared instances, the
// anonymised library path beside real volume facts, and the keys of the event with the single
// offscreen screen.

#include "Shell/VKTSystemInfo.h"

#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// One account and path with the path expected after redaction. The account name comes from home if
// possible and otherwise from login.
struct SystemInfoRedactionCase
{
    const char *name;
    QString home;
    QString login;
    QString path;
    QString expected;
};

class VKTSystemInfoRedactionTest : public testing::TestWithParam<SystemInfoRedactionCase>
{
};

TEST_P(VKTSystemInfoRedactionTest, AccountNameBecomesRedacted)
{
    const SystemInfoRedactionCase &c = GetParam();
    VKTSystemInfo info(true);
    // Replaces the account of the machine, so the rows give the same result for whoever runs them.
    info.setAccountForTesting(c.home, c.login);
    EXPECT_EQ(info.anonymizedPathForPath(c.path), c.expected);
    // No path stays no path, even when the account cannot be determined.
    EXPECT_EQ(info.anonymizedPathForPath(std::nullopt), std::nullopt);
}

// The account name is the last component of the home folder, with or without a trailing slash. It
// is replaced as plain text, not as a whole component, so "adam" becomes "[redacted]m". A home of
// "/" has no such component and the login takes over. With neither, a fixed message replaces the
// entire path, so an unredacted path is not returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTSystemInfoRedactionTest,
    testing::Values(SystemInfoRedactionCase { "Once", u"/home/ada"_s, u"x"_s, u"/home/ada/Lib"_s,
                                              u"/home/[redacted]/Lib"_s },
                    SystemInfoRedactionCase { "EveryOccurrence", u"/home/ada"_s, u"x"_s,
                                              u"/home/ada/ada-files/adam"_s,
                                              u"/home/[redacted]/[redacted]-files/[redacted]m"_s },
                    SystemInfoRedactionCase { "TrailingSlash", u"/home/ada/"_s, u"x"_s,
                                              u"/home/ada"_s, u"/home/[redacted]"_s },
                    SystemInfoRedactionCase { "LoginWhenNoHome", u"/"_s, u"bob"_s,
                                              u"/srv/bob/Lib"_s, u"/srv/[redacted]/Lib"_s },
                    SystemInfoRedactionCase {
                        "NoAccount", u"/"_s, QString(), u"/srv/Lib"_s,
                        u"[Unable to determine user account name for redaction]"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VKTSystemInfoTest, TwoSharedInstances)
{
    // Kept as references because the test compares addresses: the two must be separate objects,
    // and the accessor with a flag must return one of them, not a new one.
    VKTSystemInfo &anonymized = VKTSystemInfo::sharedSystemInfo();
    VKTSystemInfo &unredacted = VKTSystemInfo::sharedUnredactedSystemInfo();
    EXPECT_NE(&anonymized, &unredacted);
    EXPECT_TRUE(anonymized.anonymized());
    EXPECT_FALSE(unredacted.anonymized());
    EXPECT_EQ(&VKTSystemInfo::sharedSystemInfoAnonymized(true), &anonymized);
    EXPECT_EQ(unredacted.appPath(), QCoreApplication::applicationFilePath());
}

TEST(VKTSystemInfoTest, AnonymisedLibraryPathWithRealVolumeFacts)
{
    // A real folder, because the volume facts below are read from the file system.
    QTemporaryDir folder;
    const QString home = folder.filePath(u"zoeuser"_s);
    const QString library = home + u"/Library/Data/Library/"_s;
    // The library has to exist before its volume can be asked about, so a failure here ends the
    // test.
    ASSERT_TRUE(QDir().mkpath(library));
    VKTSystemInfo info(true);
    info.setAccountForTesting(home, u"zoeuser"_s);
    info.setLibraryPathForTesting(library);
    // Only the account name is replaced; the folders around it and the trailing slash stay. Every
    // occurrence would be redacted, hence an account name that is unlikely to turn up in the
    // temporary folder's own path.
    EXPECT_EQ(info.libraryPath(), folder.filePath(u"[redacted]"_s) + u"/Library/Data/Library/"_s);
    EXPECT_GE(info.libraryFilesystemDiskSize(), 0);
    EXPECT_GE(info.libraryFilesystemFreeDiskSpace(), 0);
    // The answers differ between machines, so the checks accept any value but -1. They also show
    // that the facts come from the real path, since the redacted one does not exist.
    EXPECT_NE(info.libraryFilesystemIsLocal(), -1);
    EXPECT_NE(info.libraryFilesystemIsCaseSensitive(), -1);
    EXPECT_NE(info.libraryFilesystemSupportsSymLinks(), -1);
    EXPECT_NE(info.libraryFilesystemSupportsHardLinks(), -1);
    EXPECT_TRUE(info.libraryFilesystemType().has_value());

    // With redaction off, the same path comes back unchanged.
    VKTSystemInfo unredacted(false);
    unredacted.setLibraryPathForTesting(library);
    EXPECT_EQ(unredacted.libraryPath(), library);
}

TEST(VKTSystemInfoTest, OneScreenGivesNoSecondScreenKeys)
{
    VKTSystemInfo info(false);
    // The lists and counts below hold for a single screen, so the test stops here on any other
    // setup.
    ASSERT_EQ(info.screenCount(), 1);
    const QVariantMap properties = info.metricProperties();
    QStringList propertyKeys = properties.keys();
    propertyKeys.sort();
    // The complete list is compared: it shows that no key for a second screen is present, and it
    // has to be extended whenever a property is added.
    EXPECT_EQ(propertyKeys,
              (QStringList { u"appPath"_s, u"libraryFilesystemType"_s, u"libraryPath"_s,
                             u"machineModel"_s, u"preferredLanguage"_s, u"screen1Resolution"_s,
                             u"webKitVersion"_s }));
    // Size and position are matched by form, as in "800 x 600 at 0 0". The position may be
    // negative, the size may not.
    EXPECT_TRUE(QRegularExpression(u"^\\d+ x \\d+ at -?\\d+ -?\\d+$"_s)
                    .match(properties.value(u"screen1Resolution"_s).toString())
                    .hasMatch());
    // A fact without a value keeps its key and is reported as "(nil)".
    EXPECT_EQ(properties.value(u"webKitVersion"_s), QVariant(u"(nil)"_s));
    const QVariantMap measurements = info.metricMeasurements();
    // An exact count for one screen, so adding or removing a measurement means changing it here.
    EXPECT_EQ(measurements.size(), 12);
    EXPECT_TRUE(measurements.contains(u"sceenCount"_s));
    EXPECT_FALSE(measurements.contains(u"screen2scaleFactor"_s));
    EXPECT_GT(measurements.value(u"RAMSize"_s).toLongLong(), 0);
    EXPECT_EQ(info.metricEventName(), u"SystemInfo"_s);
    EXPECT_EQ(info.screen2Resolution(), std::nullopt);
}

} // namespace
