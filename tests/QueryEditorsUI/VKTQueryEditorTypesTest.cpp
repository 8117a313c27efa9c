// The conversions between query criteria and the engine's comparators and operations: every
// operation from 1 to 39 but 25 round-trips; a table of single conversions at the ranges' edges
// (comparators 9 and 99, the gaps 25, 40 and 3010, the composites, quantifiers and operand kinds
// that are criteria of another kind) with whether the soft assertion "No match for criterion %lu"
// is reported; the editor goes on with the documented value either way.

#include "QueryEditorsUI/VKTQueryEditorTypes.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// This shows only that the two conversions undo each other; a shift made in both would still pass.
// The table below pins single values, such as criterion 39 giving operation 39.
TEST(VKTQueryEditorTypesTest, EveryOperationButTheDifferenceRoundTrips)
{
    for (quint64 operation = 1; operation <= 39; ++operation) {
        // The table below expects 0 for 25 in either direction, so it has no place in the round
        // trip.
        if (operation == 25)
            continue;
        SCOPED_TRACE(operation);
        EXPECT_EQ(
            VKTEphemeralQueryOperationForQueryCriterion(VKTQueryCriterionForOperation(operation)),
            operation);
    }
}

enum class QueryTypesFunction {
    CriterionForComparator,
    ComparatorForCriterion,
    CriterionForOperation,
    OperationForCriterion
};

struct QueryTypesCase
{
    // Used as the test name's suffix, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char *name;
    QueryTypesFunction function;
    quint64 argument;
    quint64 result;
    // True when the conversion must report exactly one failed assertion, false when it must report
    // nothing.
    bool asserts;
};

// A known comparator's criterion is the comparator plus 3000: 99 gives 3099 and 3099 gives 99
// back. The fallback is 4 for a comparator and 0 for an operation, whether or not an assertion is
// reported: 3010 gives 4 silently, 2000 gives 4 with a report.
const QueryTypesCase queryTypesCases[] = {
    { "Comparator99", QueryTypesFunction::CriterionForComparator, 99, 3099, false },
    { "Comparator9", QueryTypesFunction::CriterionForComparator, 9, 3009, false },
    { "ComparatorUnknownUnchanged", QueryTypesFunction::CriterionForComparator, 42, 42, false },
    { "Criterion3099", QueryTypesFunction::ComparatorForCriterion, 3099, 99, false },
    { "Criterion3009", QueryTypesFunction::ComparatorForCriterion, 3009, 9, false },
    { "Criterion3010IsNoCriterion", QueryTypesFunction::ComparatorForCriterion, 3010, 4, false },
    { "QuantifierIsNoComparator", QueryTypesFunction::ComparatorForCriterion, 2000, 4, true },
    { "OperationIsNoComparator", QueryTypesFunction::ComparatorForCriterion, 13, 4, true },
    { "Operation25", QueryTypesFunction::CriterionForOperation, 25, 0, false },
    { "Operation40", QueryTypesFunction::CriterionForOperation, 40, 0, false },
    { "Criterion25", QueryTypesFunction::OperationForCriterion, 25, 0, false },
    { "Criterion39", QueryTypesFunction::OperationForCriterion, 39, 39, false },
    { "Criterion40IsNoCriterion", QueryTypesFunction::OperationForCriterion, 40, 0, false },
    { "CompositeNeverReachesTheEngine", QueryTypesFunction::OperationForCriterion, 100, 0, true },
    { "OperandKind", QueryTypesFunction::OperationForCriterion, 1002, 0, true },
    { "ComparatorIsNoOperation", QueryTypesFunction::OperationForCriterion, 3099, 0, true },
};

class QueryTypesConversionTest : public ::testing::TestWithParam<QueryTypesCase>
{
};

TEST_P(QueryTypesConversionTest, Converts)
{
    const QueryTypesCase &c = GetParam();
    // Created before the conversion runs so that its report is captured, and anew for each row so
    // that reports of other rows are not counted.
    Platform::CapturingDiagnosticsSink sink;
    quint64 result = 0;
    // Without a default label a compiler can warn about an enumerator that has no case; result
    // would then stay 0, which several rows expect.
    switch (c.function) {
    case QueryTypesFunction::CriterionForComparator:
        result = VKTQueryCriterionForComparator(c.argument);
        break;
    case QueryTypesFunction::ComparatorForCriterion:
        result = VKTQueryComparatorForQueryCriterion(c.argument);
        break;
    case QueryTypesFunction::CriterionForOperation:
        result = VKTQueryCriterionForOperation(c.argument);
        break;
    case QueryTypesFunction::OperationForCriterion:
        result = VKTEphemeralQueryOperationForQueryCriterion(c.argument);
        break;
    }
    EXPECT_EQ(result, c.result);
    const auto events = sink.events();
    // Stops the test on a mismatch, because first() below needs a non-empty list; the result check
    // above lets it go on, so one run can show both failures.
    ASSERT_EQ(events.size(), c.asserts ? 1 : 0);
    if (c.asserts) {
        EXPECT_EQ(events.first().name, u"DebugAssert"_s);
        // Only the end of the message is compared, so text in front of it is free to vary. The
        // number is the argument passed in, not the result: 3099 for the last row.
        EXPECT_TRUE(
            events.first()
                .properties.value(u"AssertMessage"_s)
                .toString()
                .endsWith(u"FAILED ASSERTION: No match for criterion %1"_s.arg(c.argument)));
    }
}

// Names each case after its row instead of its index, as in
// "Cases/QueryTypesConversionTest.Converts/Comparator99", so inserting a row does not rename the
// others.
INSTANTIATE_TEST_SUITE_P(Cases, QueryTypesConversionTest, ::testing::ValuesIn(queryTypesCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
