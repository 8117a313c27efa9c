// The account and host readers: the comment-field rule as a table (first field, blanks, empty
// fields, no commas), the host-name fallback, and that the superuser test follows the effective
// id rather than any name.

#include "Platform/System/SystemUser.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>

#include <unistd.h>

namespace {

struct SystemUserGecosCase
{
    const char *name;
    const char *gecos;
    const char *expected;
};

class SystemUserGecosTest : public testing::TestWithParam<SystemUserGecosCase>
{
};

TEST_P(SystemUserGecosTest, FullNameIsTheFirstFieldOrTheLogin)
{
    const SystemUserGecosCase &c = GetParam();
    EXPECT_EQ(
        Platform::SystemUser::fullNameFromGecos(QString::fromUtf8(c.gecos), QStringLiteral("ada")),
        QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemUserGecosTest,
    testing::Values(SystemUserGecosCase { "Plain", "Ada Lovelace", "Ada Lovelace" },
                    SystemUserGecosCase { "WithRoomAndPhone", "Ada Lovelace,Room 1,555,",
                                          "Ada Lovelace" },
                    SystemUserGecosCase { "Padded", "  Ada  ,x", "Ada" },
                    SystemUserGecosCase { "Empty", "", "ada" },
                    SystemUserGecosCase { "EmptyFirstField", ",Room 1", "ada" },
                    SystemUserGecosCase { "Accented", "Zoë Ðuric", "Zoë Ðuric" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SystemUserTest, HostNameFallsBackToUnknown)
{
    EXPECT_EQ(Platform::SystemUser::hostNameOrUnknown(QString()), QStringLiteral("Unknown"));
    EXPECT_EQ(Platform::SystemUser::hostNameOrUnknown(QStringLiteral("box")),
              QStringLiteral("box"));
    EXPECT_FALSE(Platform::SystemUser::hostName().isEmpty());
}

TEST(SystemUserTest, AccountOfTheEffectiveUser)
{
    EXPECT_EQ(Platform::SystemUser::effectiveUserID(), geteuid());
    EXPECT_EQ(Platform::SystemUser::isSuperUser(), geteuid() == 0);
    EXPECT_FALSE(Platform::SystemUser::loginName().isEmpty());
    EXPECT_FALSE(Platform::SystemUser::fullName().isEmpty());
    // The sandboxed HOME of the suite, not the password database's folder.
    EXPECT_EQ(Platform::SystemUser::homeDirectory(), QDir::homePath());
}

} // namespace
