// Error values: the description fallbacks that users see, the multiple-errors rule, equality that
// recurses through nested errors, and the user-info mapping that makes errors safe to send to
// another thread (nested errors must be mapped too, or a stored object would slip through).

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"

using namespace Platform;

namespace {

struct DescriptionCase
{
    const char *name;
    QVariantMap userInfo;
    QString expected;
};

class ErrorDescription : public ::testing::TestWithParam<DescriptionCase>
{
};

// An explicit description wins, then a failure reason placed after a fixed sentence, then a
// generic text built from domain and code. Domain and code are the same for every case, since the
// generic texts spell out "TestDomain error 7".
TEST_P(ErrorDescription, FallsBackInOrder)
{
    const Error error(QStringLiteral("TestDomain"), 7, GetParam().userInfo);
    EXPECT_EQ(error.localizedDescription(), GetParam().expected);
}

// The first case also carries a failure reason, to show that it is left out when a description
// exists. In the last case the key is present with an empty string, which counts as no description
// and leads to the generic text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorDescription,
    ::testing::Values(
        DescriptionCase { "Explicit",
                          { { LocalizedDescriptionKey, QStringLiteral("Disk full.") },
                            { LocalizedFailureReasonErrorKey, QStringLiteral("ignored") } },
                          QStringLiteral("Disk full.") },
        DescriptionCase { "FromReason",
                          { { LocalizedFailureReasonErrorKey, QStringLiteral("No space left.") } },
                          QStringLiteral("The operation couldn’t be completed. No space left.") },
        DescriptionCase {
            "Generic",
            {},
            QStringLiteral("The operation couldn’t be completed. (TestDomain error 7.)") },
        DescriptionCase {
            "EmptyDescriptionIgnored",
            { { LocalizedDescriptionKey, QString() } },
            QStringLiteral("The operation couldn’t be completed. (TestDomain error 7.)") }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Error, NullErrorStandsForNoError)
{
    Error none;
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(bool(none));
    EXPECT_EQ(none.code(), 0);
    EXPECT_TRUE(none.localizedDescription().isEmpty());
    // Null does not depend on the code. An error built with a domain and code 0 is still an error,
    // although a null error reports code 0 too.
    EXPECT_TRUE(Error(CocoaErrorDomain, 0));
}

TEST(Error, MultipleErrorsCombinesOnlyWhenThereAreSeveral)
{
    const Error a = Error::make(QStringLiteral("D"), 1, QStringLiteral("a"));
    const Error b = Error::make(QStringLiteral("D"), 2, QStringLiteral("b"));
    // An empty list gives the null error, and a list of one gives that error back without a
    // wrapper, so callers can pass whatever they collected.
    EXPECT_TRUE(Error::multipleErrors({}).isNull());
    EXPECT_EQ(Error::multipleErrors({ a }), a);

    const Error both = Error::multipleErrors({ a, b });
    EXPECT_TRUE(both.hasDomainAndCode(CocoaErrorDomain, 1560));
    // Stops the test if the list is short, because at(1) below needs a second entry. That entry
    // being b shows that the given order is kept.
    ASSERT_EQ(both.detailedErrors().size(), 2);
    EXPECT_EQ(both.detailedErrors().at(1), b);
}

TEST(Error, EqualityRecursesIntoNestedErrors)
{
    // Both nested errors have the same code and differ only in the path, so a comparison that
    // stopped at domain and code would wrongly call the two outer errors equal.
    const Error inner1 = Error::posix(18, QStringLiteral("/a"));
    const Error inner2 = Error::posix(18, QStringLiteral("/b"));
    const Error outer = Error::make(CocoaErrorDomain, 512, QStringLiteral("x"));
    EXPECT_EQ(outer.withUnderlyingError(inner1), outer.withUnderlyingError(inner1));
    EXPECT_NE(outer.withUnderlyingError(inner1), outer.withUnderlyingError(inner2));
    EXPECT_NE(outer, outer.withUnderlyingError(inner1));
    EXPECT_EQ(outer.withUnderlyingError(inner1).underlyingError().code(), 18);
    // Setting a null error as the underlying one removes the entry. The result equals outer, which
    // never had one, so no empty entry may stay behind in the user info.
    EXPECT_EQ(outer.withUnderlyingError(inner1).withUnderlyingError(Error()), outer);
}

TEST(Error, MapUserInfoValuesReachesUnderlyingAndDetailedErrors)
{
    // A stand-in for a stored object that must not cross threads.
    const QVariant object = QVariant::fromValue(QStringLiteral("OBJECT"));
    const Error leaf = Error(QStringLiteral("D"), 1, { { ValidationObjectErrorKey, object } });
    const Error nested = Error(QStringLiteral("D"), 2, { { ValidationObjectErrorKey, object } })
                             .withUnderlyingError(leaf);
    // The object sits in three places: in nested itself, in the leaf underneath nested, and in the
    // leaf that is the second detailed error. Hence the count of 3 below.
    const Error top = Error::multipleErrors({ nested, leaf });

    int mapped = 0;
    const Error safe = top.mapUserInfoValues([&](const QString &key, const QVariant &value) {
        if (key == ValidationObjectErrorKey) {
            ++mapped;
            return QVariant(QStringLiteral("ID"));
        }
        // Values under other keys go back unchanged, so the rest of the user info survives the
        // mapping.
        return value;
    });
    EXPECT_EQ(mapped, 3);
    const QList<Error> details = safe.detailedErrors();
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details.at(0).userInfoValue(ValidationObjectErrorKey).toString(), u"ID");
    // This is the deepest place, an underlying error inside a detailed error, reached only if the
    // mapping recurses through both kinds of nesting.
    EXPECT_EQ(details.at(0).underlyingError().userInfoValue(ValidationObjectErrorKey).toString(),
              u"ID");
    EXPECT_EQ(details.at(1).userInfoValue(ValidationObjectErrorKey).toString(), u"ID");
    EXPECT_EQ(safe.localizedDescription(), top.localizedDescription());

    // Returning an invalid QVariant removes the entry instead of storing an invalid value, so the
    // user info ends up empty.
    const Error dropped
        = leaf.mapUserInfoValues([](const QString &, const QVariant &) { return QVariant(); });
    EXPECT_TRUE(dropped.userInfo().isEmpty());
}

TEST(Error, RecoveryAttempterIsReachable)
{
    struct Attempter : ErrorRecoveryAttempter
    {
        // Starts at -1, which is not an option index, and afterwards holds the index from the
        // latest call.
        int chosen = -1;
        bool attemptRecovery(const Error &, int optionIndex) override
        {
            chosen = optionIndex;
            return optionIndex == 0;
        }
    };
    auto attempter = std::make_shared<Attempter>();
    // The attempter is stored explicitly under the base pointer type. QVariant keeps the exact
    // type it is given, so storing a pointer to the derived struct would make it a different type
    // from the one named here.
    const Error error(
        QStringLiteral("D"), 1,
        { { RecoveryAttempterErrorKey, QVariant::fromValue<ErrorRecoveryAttempterPtr>(attempter) },
          { LocalizedRecoveryOptionsErrorKey,
            QStringList { QStringLiteral("Retry"), QStringLiteral("Cancel") } } });
    ASSERT_TRUE(error.recoveryAttempter());
    EXPECT_EQ(error.localizedRecoveryOptions().size(), 2);
    EXPECT_TRUE(error.recoveryAttempter()->attemptRecovery(error, 0));
    EXPECT_FALSE(error.recoveryAttempter()->attemptRecovery(error, 1));
    // The value comes from the second call and is read through the test's own pointer, so the
    // error handed out the same object and not a copy.
    EXPECT_EQ(attempter->chosen, 1);
    // An invalid value for a key that is not there changes nothing, so the two errors stay equal.
    EXPECT_EQ(error, error.withUserInfoValue(QStringLiteral("k"), QVariant()));
}

TEST(Error, SetErrorFillsOnlyWhenAsked)
{
    const Error e = Error::userCancelled();
    EXPECT_TRUE(e.isUserCancelled());
    // The result is false with and without a place to store the error, and a null pointer is
    // accepted.
    EXPECT_FALSE(setError(nullptr, e));
    Error out;
    EXPECT_FALSE(setError(&out, e));
    EXPECT_EQ(out, e);
}

} // namespace
