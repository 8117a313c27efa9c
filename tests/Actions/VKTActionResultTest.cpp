// Results and combined errors: one table over every pair of result types with and without mixed
// results (the type rule is the whole algebra), the two folds whose order matters, the errors each
// combined result carries, and the combined error's description, flat detail list, agreement
// rules and cut of long descriptions.

#include "Actions/VKTActionResult.h"

#include "Actions/NSError+VKTActions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/Foundation/Assertions.h"

#include "TestSupport/TavrelTest.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using Type = VKTActionResult::Type;

// The domain differs from VKTErrorDomain on purpose: a check for VKTErrorDomain and code 158 can
// then pass only on an error the combination built, never on an operand handed through.
Platform::Error described(const QString &description, qint64 code = 7)
{
    return Platform::Error::make(u"TestDomain"_s, code, description);
}

// Only Failure and Mixed use the description; the other three types ignore it. A caller that
// compares texts therefore has to read the operand's own error rather than assume it carries the
// text passed in.
VKTActionResultPtr resultOfType(Type type, const QString &description = u"E"_s)
{
    switch (type) {
    case VKTActionResult::Failure:
        return VKTActionResult::failureWithError(described(description));
    case VKTActionResult::Success:
        return VKTActionResult::success();
    case VKTActionResult::Unchanged:
        return VKTActionResult::unchanged();
    case VKTActionResult::Mixed:
        return VKTActionResult::mixedWithError(described(description));
    case VKTActionResult::Cancelled:
        return VKTActionResult::cancelled();
    }
    // Reached only for a value outside the five types; the result is then an empty pointer, which
    // callers here dereference unchecked.
    return {};
}

// Indexed by the enumerator's value, so the names must stay in the order of the enum, starting
// with Failure at 0. The names also become part of generated test names, so they may hold only
// letters, digits and underscores.
const char *typeName(Type type)
{
    static const char *names[] = { "Failure", "Success", "Unchanged", "Mixed", "Cancelled" };
    return names[type];
}

// An error without the detail key yields an empty list, because the variant conversion falls back
// to a default value. A caller that expects details thus sees a size or list mismatch, not a
// crash.
QStringList detailDescriptions(const Platform::Error &error)
{
    QStringList descriptions;
    for (const Platform::Error &detail :
         error.userInfoValue(VKTDetailedErrorsKey).value<QList<Platform::Error>>())
        descriptions.append(detail.localizedDescription());
    return descriptions;
}

// Here a is the receiver of the combining call and b its argument, which matters for the order of
// the errors.
struct PairCombinationCase
{
    Type a;
    Type b;
    bool allowsMixed;
    Type expected;
};

// The table of the combination rule, rows a and columns b, without / with mixed results.
std::vector<PairCombinationCase> pairCombinationCases()
{
    using R = VKTActionResult;
    // Gives the type that each row and column index stands for. It must keep the same order as
    // both tables below, or the cases would pair types with the wrong expectation.
    const Type order[] = { R::Failure, R::Success, R::Unchanged, R::Mixed, R::Cancelled };
    // clang-format off
    const Type withoutMixed[5][5] = {
        { R::Failure, R::Failure, R::Failure, R::Failure, R::Failure },
        { R::Failure, R::Success, R::Success, R::Mixed, R::Cancelled },
        { R::Failure, R::Success, R::Unchanged, R::Mixed, R::Cancelled },
        { R::Failure, R::Mixed, R::Mixed, R::Mixed, R::Cancelled },
        { R::Failure, R::Cancelled, R::Cancelled, R::Cancelled, R::Cancelled },
    };
    // Differs from the first table in four cells only: Failure with Success and Failure with
    // Mixed, each in both directions, become Mixed instead of Failure. Failure with Unchanged
    // stays Failure, since nothing succeeded.
    const Type withMixed[5][5] = {
        { R::Failure, R::Mixed, R::Failure, R::Mixed, R::Failure },
        { R::Mixed, R::Success, R::Success, R::Mixed, R::Cancelled },
        { R::Failure, R::Success, R::Unchanged, R::Mixed, R::Cancelled },
        { R::Mixed, R::Mixed, R::Mixed, R::Mixed, R::Cancelled },
        { R::Failure, R::Cancelled, R::Cancelled, R::Cancelled, R::Cancelled },
    };
    // clang-format on
    std::vector<PairCombinationCase> cases;
    // Each of the 25 cells gives one case per table, so 50 in all. Row 0, column 1 yields Failure
    // with Success twice: expecting Failure without mixed results and Mixed with them.
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column) {
            cases.push_back({ order[row], order[column], false, withoutMixed[row][column] });
            cases.push_back({ order[row], order[column], true, withMixed[row][column] });
        }
    return cases;
}

class PairCombination : public ::testing::TestWithParam<PairCombinationCase>
{
};

// The operands get different texts, A and B, so that a swapped error order shows up in the
// comparison. The result types are read again after the call to prove that combining builds a new
// result.
TEST_P(PairCombination, TypeAndErrorFollowTheTable)
{
    const PairCombinationCase c = GetParam();
    const VKTActionResultPtr a = resultOfType(c.a, u"A"_s);
    const VKTActionResultPtr b = resultOfType(c.b, u"B"_s);
    const VKTActionResultPtr combined = a->resultByCombiningWithResult(*b, c.allowsMixed);

    EXPECT_EQ(combined->type(), c.expected);
    EXPECT_EQ(a->type(), c.a) << "the receiver is left as it was";
    EXPECT_EQ(b->type(), c.b) << "the argument is left as it was";
    // Which error is right depends on the type: none, the user-cancelled one, or the operands'
    // own.
    switch (c.expected) {
    case VKTActionResult::Success:
    case VKTActionResult::Unchanged:
        EXPECT_TRUE(combined->error().isNull());
        break;
    case VKTActionResult::Cancelled:
        EXPECT_TRUE(combined->error().isUserCancelled()) << "only the user-cancelled error";
        break;
    case VKTActionResult::Failure:
    case VKTActionResult::Mixed: {
        // The receiver's error first; operands without an error contribute nothing.
        QStringList expected;
        // A cancelled operand has an error as well, so Failure with Cancelled expects two details:
        // A and the user-cancelled text. Success and Unchanged add none.
        for (const VKTActionResultPtr &operand : { a, b })
            if (operand->error())
                expected.append(operand->error().localizedDescription());
        // With a single error there is nothing to merge, so its text must come through unchanged,
        // as for Failure with Success, which gives just A. With two, the description is a composed
        // text, so the detail list is compared instead.
        if (expected.size() == 1)
            EXPECT_EQ(combined->error().localizedDescription(), expected.first());
        else
            EXPECT_EQ(detailDescriptions(combined->error()), expected);
        break;
    }
    }
}

// The suffix tells whether mixed results were allowed, not what came out:
// FailureWithUnchanged_Mixed expects Failure. Names have to be unique within the suite, which is
// why the flag is part of them.
INSTANTIATE_TEST_SUITE_P(Cases, PairCombination, ::testing::ValuesIn(pairCombinationCases()),
                         [](const auto &info) {
                             return std::string(typeName(info.param.a)) + "With"
                                 + typeName(info.param.b)
                                 + (info.param.allowsMixed ? "_Mixed" : "_NotMixed");
                         });

// Folds from left to right, starting at Unchanged. That start is neutral: in both tables the
// Unchanged row returns the other operand's type, so the first result passes through as it is. An
// empty list gives Unchanged.
VKTActionResultPtr fold(std::initializer_list<VKTActionResultPtr> results, bool allowsMixed)
{
    VKTActionResultPtr running = VKTActionResult::unchanged();
    for (const VKTActionResultPtr &result : results)
        running = running->resultByCombiningWithResult(*result, allowsMixed);
    return running;
}

// Both tables are symmetric, yet the rule is not associative, so the order of three results still
// counts.
TEST(ActionResultFold, OrderDecidesBetweenCancelledAndFailure)
{
    using R = VKTActionResult;
    // Success with Failure becomes Mixed, and Mixed with Cancelled becomes Cancelled.
    EXPECT_EQ(fold({ R::success(), resultOfType(R::Failure), R::cancelled() }, true)->type(),
              R::Cancelled);
    // Success with Cancelled becomes Cancelled, and Cancelled with Failure becomes Failure.
    EXPECT_EQ(fold({ R::success(), R::cancelled(), resultOfType(R::Failure) }, true)->type(),
              R::Failure);
}

// The second step already yields a combined error holding A and B. Adding C must extend that list
// to A, B, C; a nested combined error would show up as a list of two.
TEST(ActionResultFold, ThreeFailuresListTheirErrorsInOrder)
{
    using R = VKTActionResult;
    const VKTActionResultPtr folded
        = fold({ R::failureWithError(described(u"A"_s)), R::failureWithError(described(u"B"_s)),
                 R::failureWithError(described(u"C"_s)) },
               false);
    const Platform::Error error = folded->error();
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 158));
    EXPECT_EQ(detailDescriptions(error), QStringList({ u"A"_s, u"B"_s, u"C"_s }));
    // The description is rebuilt as one heading followed by a line per detail, so the heading must
    // not repeat after the second step.
    EXPECT_EQ(error.localizedDescription(), u"Multiple errors occured.\nA\nB\nC"_s);
}

// The arrays are indexed by the type's value, so they share the enum order that typeName relies
// on, and the loop needs the five values to be contiguous.
TEST(ActionResult, PredicatesFollowTheType)
{
    using R = VKTActionResult;
    // Failure, Success, Unchanged, Mixed, Cancelled.
    const bool completed[] = { false, true, true, true, false };
    // Differs from the array above only at Unchanged, which has completed but is not valid by
    // itself.
    const bool valid[] = { false, true, false, true, false };
    for (int type = R::Failure; type <= R::Cancelled; ++type) {
        const VKTActionResultPtr result = resultOfType(Type(type));
        SCOPED_TRACE(typeName(Type(type)));
        EXPECT_EQ(result->hasCompleted(), completed[type]);
        EXPECT_EQ(result->hasNotCompleted(), !completed[type]);
        EXPECT_EQ(result->isValidOrUnchanged(), completed[type]);
        EXPECT_EQ(result->isValid(), valid[type]);
    }
}

// The check sits in the constructor, so it holds for results built directly and not just through
// the factory functions.
TEST(ActionResult, ErrorRequiredForFailureMixedAndCancelled)
{
    for (Type type :
         { VKTActionResult::Failure, VKTActionResult::Mixed, VKTActionResult::Cancelled }) {
        SCOPED_TRACE(typeName(type));
        try {
            // The next line is reached only when nothing was thrown. An exception of another type
            // passes the catch and fails the test as well.
            VKTActionResult result(type);
            ADD_FAILURE() << "built without an error";
        } catch (const Platform::InternalInconsistency &exception) {
            EXPECT_EQ(exception.reason(), u"Invalid parameter not satisfying: error"_s);
        }
    }
    EXPECT_NO_THROW(VKTActionResult(VKTActionResult::Success));
}

TEST(ActionResult, Descriptions)
{
    EXPECT_EQ(VKTActionResult::success()->description(), u"Success"_s);
    EXPECT_EQ(VKTActionResult::unchanged()->description(), u"Unchanged"_s);
    EXPECT_EQ(VKTActionResult::cancelled()->description(), u"Cancelled"_s);
    // Only the start is compared, because the error's own text follows the brace.
    EXPECT_TRUE(VKTActionResult::failureWithError(described(u"A"_s))
                    ->description()
                    .startsWith(u"Failure{ "_s));
    EXPECT_TRUE(
        VKTActionResult::mixedWithError(described(u"A"_s))->description().startsWith(u"Mixed{ "_s));
}

// Two equal texts are shown once, without the heading or a line for each. The errors still differ
// by code, 1 and 2, so both must remain in the details.
TEST(CombineError, EqualDescriptionsKeepTheTextButStillCombine)
{
    const Platform::Error combined
        = VKTActions::combineError(described(u"X"_s, 1), described(u"X"_s, 2));
    EXPECT_EQ(combined.localizedDescription(), u"X"_s);
    EXPECT_TRUE(combined.hasDomainAndCode(VKTErrorDomain, 158));
    EXPECT_EQ(detailDescriptions(combined).size(), 2);
}

// An absent error on either side leaves the other one's identity alone instead of wrapping it
// under VKTErrorDomain; two absent ones give no error at all.
TEST(CombineError, WithAbsentErrorKeepsDomainAndCode)
{
    const Platform::Error error = described(u"E"_s, 42);
    for (const Platform::Error &combined :
         { VKTActions::combineError(error, {}), VKTActions::combineError({}, error) }) {
        EXPECT_EQ(combined.domain(), u"TestDomain"_s);
        EXPECT_EQ(combined.code(), 42);
    }
    EXPECT_TRUE(VKTActions::combineError({}, {}).isNull());
}

TEST(CombineError, LongDescriptionIsCutButTheDetailKeepsIt)
{
    const QString longText(1200, u'a');
    const Platform::Error combined
        = VKTActions::combineError(described(longText), described(u"B"_s));
    // The lines are the heading, the shortened long text and B. The count is asserted because the
    // lines are indexed next.
    const QStringList lines = combined.localizedDescription().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    // The limit includes the ellipsis: of the 1200 characters, 999 remain and the ellipsis is the
    // thousandth. The detail below still has all 1200.
    EXPECT_EQ(lines[1].size(), 1000);
    EXPECT_TRUE(lines[1].endsWith(u"…"_s));
    EXPECT_EQ(detailDescriptions(combined).first(), longText);
}

// The two errors always differ in description, so only the reason and the options decide what is
// kept.
TEST(CombineError, AgreeingReasonsAndOptionsAreKept)
{
    const auto withExtras
        = [](const QString &description, const QString &reason, const QStringList &options) {
              return Platform::Error(u"TestDomain"_s, 1,
                                     { { Platform::LocalizedDescriptionKey, description },
                                       { Platform::LocalizedFailureReasonErrorKey, reason },
                                       { Platform::LocalizedRecoveryOptionsErrorKey, options } });
          };
    const Platform::Error agreeing = VKTActions::combineError(
        withExtras(u"A"_s, u"R"_s, { u"OK"_s }), withExtras(u"B"_s, u"R"_s, { u"OK"_s }));
    EXPECT_EQ(agreeing.localizedFailureReason(), u"R"_s);
    EXPECT_EQ(agreeing.localizedRecoveryOptions(), QStringList { u"OK"_s });

    const Platform::Error differing = VKTActions::combineError(
        withExtras(u"A"_s, u"R"_s, { u"OK"_s }), withExtras(u"B"_s, u"S"_s, { u"No"_s }));
    // Looks at the raw user info value, since the point is that the key is absent, not that its
    // text is empty.
    EXPECT_FALSE(differing.userInfoValue(Platform::LocalizedFailureReasonErrorKey).isValid());
    EXPECT_FALSE(differing.userInfoValue(Platform::LocalizedRecoveryOptionsErrorKey).isValid());
}

// The lists are joined in operand order, one entry plus two making three. Without a summary on
// either side the key stays unset, rather than holding an empty list.
TEST(CombineError, ConversionSummariesConcatenateAndOnlyWhenPresent)
{
    const Platform::Error first
        = described(u"A"_s).withUserInfoValue(VKTConversionSummaryKey, QVariantList { u"1"_s });
    const Platform::Error second = described(u"B"_s).withUserInfoValue(
        VKTConversionSummaryKey, QVariantList { u"2"_s, u"3"_s });
    EXPECT_EQ(VKTActions::combineError(first, second).userInfoValue(VKTConversionSummaryKey),
              QVariant(QVariantList { u"1"_s, u"2"_s, u"3"_s }));
    EXPECT_FALSE(VKTActions::combineError(described(u"A"_s), described(u"B"_s))
                     .userInfoValue(VKTConversionSummaryKey)
                     .isValid());
}

} // namespace
