// Errors with recovery. The constructor cases check which user-info entries appear for each
// combination of given parts (no options and no block must give no recovery attempter, so only
// an OK button shows), that the chosen option index reaches the block, and the parameter checks.
// The combination cases follow the list order through two combinations, where an implementation
// that appends instead of prepending, or flattens a non-1560 original, goes wrong.

#include "TestSupport/TavrelTest.h"

#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

TEST(ErrorRecovery, PartsOnlyWhenGiven)
{
    const Error plain = WZRecovery::errorWithDomain(u"D"_s, 4, u"Broken"_s);
    EXPECT_EQ(plain.domain(), u"D"_s);
    EXPECT_EQ(plain.code(), 4);
    EXPECT_EQ(plain.localizedDescription(), u"Broken"_s);
    // Comparing the whole key list shows that a missing suggestion leaves no entry at all, not an
    // empty one.
    EXPECT_EQ(plain.userInfo().keys(), QStringList { Platform::LocalizedDescriptionKey });
    EXPECT_EQ(plain.recoveryAttempter(), nullptr);

    const Error suggested = WZRecovery::errorWithDomain(u"D"_s, 4, u"Broken"_s, u"Fix it."_s);
    EXPECT_EQ(suggested.localizedRecoverySuggestion(), u"Fix it."_s);
    EXPECT_EQ(suggested.recoveryAttempter(), nullptr);

    const Error underlying = WZRecovery::errorWithDomain(u"U"_s, 1, u"Inner"_s);
    // This form takes every part, so the absent ones are passed as an empty string, an empty list
    // and an empty block.
    const Error outer = WZRecovery::errorWithDomain(u"D"_s, 2, underlying, u"Outer"_s, QString(),
                                                    QStringList(), {});
    EXPECT_EQ(outer.underlyingError(), underlying);
    // The two entries are the description and the underlying error; the empty suggestion and
    // options added none.
    EXPECT_EQ(outer.userInfo().size(), 2);
}

TEST(ErrorRecovery, BlockGetsChosenOption)
{
    QList<quint64> chosen;
    // The block succeeds only for code 7 with index 0, so a true result shows that both the error
    // and the index arrived intact.
    const Error error = WZRecovery::errorWithDomain(u"D"_s, 7, u"Broken"_s, u"Choose."_s,
                                                    QStringList { u"Repair"_s, u"Cancel"_s },
                                                    [&](const Error &e, quint64 index) {
                                                        chosen.append(index);
                                                        return e.code() == 7 && index == 0;
                                                    });
    EXPECT_EQ(error.localizedRecoveryOptions(), (QStringList { u"Repair"_s, u"Cancel"_s }));
    const Platform::ErrorRecoveryAttempterPtr attempter = error.recoveryAttempter();
    ASSERT_NE(attempter, nullptr);
    EXPECT_TRUE(attempter->attemptRecovery(error, 0));
    EXPECT_FALSE(attempter->attemptRecovery(error, 1));
    // A negative index is turned down before the block is called. The block takes an unsigned
    // index, and the list checked at the end has no entry for this call.
    EXPECT_FALSE(attempter->attemptRecovery(error, -1));

    // The callback form is called on the concrete class, so the attempter is cast to it first.
    auto *trampoline = dynamic_cast<WZRecoveryAttempterTrampoline *>(attempter.get());
    ASSERT_NE(trampoline, nullptr);
    int context = 0;
    // Starts without a value, so a callback that never ran can be told from one that reported
    // false.
    std::optional<bool> answer;
    // The result comes through the callback instead of a return value, and the context pointer is
    // handed over unchanged. The answer is read right after the call, so the callback has to run
    // before it returns.
    trampoline->attemptRecoveryFromError(
        error, 0,
        [&](bool recovered, void *info) {
            answer = recovered;
            EXPECT_EQ(info, &context);
        },
        &context);
    EXPECT_EQ(answer, std::optional<bool>(true));
    // Indexes 0 and 1 come from the direct calls and the last 0 from the callback form; -1 is
    // absent.
    EXPECT_EQ(chosen, (QList<quint64> { 0, 1, 0 }));
}

TEST(ErrorRecovery, UserInfoFormKeepsEntries)
{
    // The caller's own dictionary is the starting point: "extra" stays, and the suggestion is
    // added beside it.
    const Error error = WZRecovery::errorWithDomain(u"D"_s, 1, QVariantMap { { u"extra"_s, 5 } },
                                                    u"Suggestion"_s, QStringList(), {});
    EXPECT_EQ(error.userInfoValue(u"extra"_s), QVariant(5));
    EXPECT_EQ(error.localizedRecoverySuggestion(), u"Suggestion"_s);
}

TEST(ErrorRecovery, ParameterChecks)
{
    // Runs the call and returns the text of the failed assertion. A call that raises nothing gives
    // an empty string, so a lost check shows up as a mismatch.
    const auto reason = [](auto &&call) {
        try {
            call();
        } catch (const Platform::InternalInconsistency &e) {
            return e.reason();
        }
        return QString();
    };
    EXPECT_EQ(reason([] { (void)WZRecovery::errorWithDomain(QString(), 1, u"x"_s); }),
              u"Invalid parameter not satisfying: domain"_s);
    EXPECT_EQ(reason([] { (void)WZRecovery::errorWithDomain(u"D"_s, 1, QString()); }),
              u"Invalid parameter not satisfying: description"_s);
    // The dictionary is empty as well, yet the complaint is about the domain.
    EXPECT_EQ(reason([] {
                  (void)WZRecovery::errorWithDomain(QString(), 1, QVariantMap(), QString(),
                                                    QStringList(), {});
              }),
              u"Invalid parameter not satisfying: domain"_s);
    EXPECT_EQ(reason([] { WZRecoveryAttempterTrampoline trampoline({}); }),
              u"Invalid parameter not satisfying: block"_s);
}

TEST(UserCancelled, DomainAndCode)
{
    const Error cancelled = WZUserCancelled::userCancelledError();
    EXPECT_TRUE(WZUserCancelled::isUserCancelledError(cancelled));
    EXPECT_TRUE(cancelled.userInfo().isEmpty());
    // Each of these two errors gets one half right, the code here and the domain in the next, so
    // both must be compared.
    EXPECT_FALSE(WZUserCancelled::isUserCancelledError(Error(u"Other"_s, 3072)));
    EXPECT_FALSE(WZUserCancelled::isUserCancelledError(Error(Platform::CocoaErrorDomain, 3073)));
}

TEST(ValidationMultipleErrors, NewestFirst)
{
    using WZValidationMultipleErrors::errorFromOriginalError;
    const Error o(u"D"_s, 1);
    const Error e1(u"D"_s, 2);
    const Error e2(u"D"_s, 3);
    // With no earlier error the new one is returned as it is, without a combined error around it.
    EXPECT_EQ(errorFromOriginalError(Error(), e1), e1);

    // Neither error is a combination yet, so a new one is made that lists both, the newer in
    // front.
    const Error first = errorFromOriginalError(o, e1);
    EXPECT_TRUE(first.hasDomainAndCode(Platform::CocoaErrorDomain, 1560));
    EXPECT_EQ(first.detailedErrors(), (QList<Error> { e1, o }));

    // An additional entry on the combination shows whether extending it keeps the rest of its user
    // info.
    const Error withExtra = first.withUserInfoValue(u"extra"_s, 9);
    // The original already lists e1 and o. Adding e2 puts it in front of those two, giving e2, e1,
    // o, and not a list of e2 and the earlier combination.
    const Error second = errorFromOriginalError(withExtra, e2);
    EXPECT_EQ(second.detailedErrors(), (QList<Error> { e2, e1, o }));
    EXPECT_EQ(second.userInfoValue(u"extra"_s), QVariant(9));

    // Code 1560 of any domain is extended, not nested.
    const Error foreign(
        u"Other"_s, 1560,
        { { Platform::DetailedErrorsKey, QVariant::fromValue(QList<Error> { o }) } });
    EXPECT_EQ(errorFromOriginalError(foreign, e1).detailedErrors(), (QList<Error> { e1, o }));
}

} // namespace
