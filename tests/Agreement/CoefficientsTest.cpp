// The coefficients against values worked by hand on small continua, one table per type: the
// edge cases (one code, no disagreement, nothing coded, codings that cover nothing, one coder),
// the published worked example of the binary unitizing alpha, three coders whose cells a
// rounding division would empty, and a 10-coder, 100-hour continuum whose products pass 64 bits.
// Where a case's value differs from the plain formula with rounded cells, the comment says so.

#include "AgreementFixture.h"

#include "Agreement/Coefficients/VKTAgreementCoefficientKrippendorff.h"
#include "Agreement/Coefficients/VKTAgreementCoefficientPercentAgreement.h"
#include "Agreement/Coefficients/VKTMatrix2D.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include "TestSupport/TavrelTest.h"

#include <atomic>
#include <cmath>

using namespace AgreementTest;
using namespace Qt::StringLiterals;

namespace {

constexpr double Undefined = VKTAgreementCoefficientUndefinedResult;
constexpr double Exact = 1e-12;

struct CoefficientCase
{
    const char *name;
    quint64 type;
    quint64 length;
    QList<Coder> coders;
    bool answers;
    double result;
    double tolerance = Exact;
    bool aggregated = false;
};

void PrintTo(const CoefficientCase &c, std::ostream *os)
{
    *os << c.name;
}

// 1-based inclusive stretches of the worked example, one code per value.
Coder stretches(std::initializer_list<std::array<int, 3>> list)
{
    Coder coder;
    for (const auto &[first, last, value] : list)
        coder.append({ value - 1, quint64(first - 1), quint64(last - first + 1) });
    return coder;
}

const QList<Coder> workedExample {
    stretches(
        { { 1, 7, 1 }, { 8, 13, 2 }, { 31, 32, 5 }, { 33, 37, 6 }, { 38, 44, 6 }, { 45, 60, 7 } }),
    stretches({ { 1, 7, 1 }, { 8, 13, 3 }, { 14, 21, 5 }, { 33, 44, 6 } }),
    stretches(
        { { 1, 7, 1 }, { 8, 13, 4 }, { 14, 21, 5 }, { 33, 37, 6 }, { 38, 41, 6 }, { 42, 44, 6 } }),
};

const CoefficientCase coefficientCases[] = {
    // Simple percent agreement and Holsti: A ÷ coded units, 2A ÷ (N1 + N2).
    { "PercentIdentical", 1, 50, { { { 0, 0, 10 } }, { { 0, 0, 10 } } }, true, 1.0 },
    { "HolstiIdentical", 2, 50, { { { 0, 0, 10 } }, { { 0, 0, 10 } } }, true, 1.0 },
    { "PercentNeverOverlapping", 1, 50, { { { 0, 0, 10 } }, { { 0, 20, 10 } } }, true, 0.0 },
    { "HolstiNeverOverlapping", 2, 50, { { { 0, 0, 10 } }, { { 0, 20, 10 } } }, true, 0.0 },
    // {x, y} against {x} on 10 units: A 5, coded 10, N1 = N2 = 10.
    { "PercentSetAgainstSubset",
      1,
      10,
      { { { 0, 0, 10 }, { 1, 0, 10 } }, { { 0, 0, 10 } } },
      true,
      0.5 },
    { "HolstiSetAgainstSubset",
      2,
      10,
      { { { 0, 0, 10 }, { 1, 0, 10 } }, { { 0, 0, 10 } } },
      true,
      0.5 },
    // a and b the same 10 units, c 10 others alone: pairs 0.5, 0, 0 and 1, 0, 0.
    { "PercentThirdCoderCountsAgainstThePair",
      1,
      40,
      { { { 0, 0, 10 } }, { { 0, 0, 10 } }, { { 0, 20, 10 } } },
      true,
      0.5 / 3 },
    { "HolstiThirdCoderCountsInNeither",
      2,
      40,
      { { { 0, 0, 10 } }, { { 0, 0, 10 } }, { { 0, 20, 10 } } },
      true,
      1.0 / 3 },
    { "PercentNothingCoded", 1, 10, { {}, {} }, false, Undefined },
    { "HolstiOnlyEmptyCodings", 2, 10, { { { 0, 3, 0 } }, { { 0, 12, 4 } } }, false, Undefined },

    // c-α-binary, the binary unitizing alpha over the coders' segments:
    // 1 − o_mixed (n² − Σ len(g)² − gaps) ÷ (n · n_coded · n_empty).
    { "BinaryIdenticalStretches", 3, 100, { { { 0, 0, 10 } }, { { 1, 0, 10 } } }, true, 1.0 },
    // n 200, o_mixed 20, Σ_seg 200, gaps 180: 1 − 20 · 39620 ÷ (200 · 20 · 180).
    { "BinaryDisjoint",
      3,
      100,
      { { { 0, 0, 10 } }, { { 0, 10, 10 } } },
      true,
      1.0 - 20.0 * 39620.0 / (200.0 * 20.0 * 180.0) },
    // o_mixed 10, Σ_seg 500, gaps 170: 1 − 10 · 39330 ÷ (200 · 30 · 170).
    { "BinaryNested",
      3,
      100,
      { { { 0, 0, 20 } }, { { 0, 0, 10 } } },
      true,
      1.0 - 10.0 * 39330.0 / (200.0 * 30.0 * 170.0) },
    // The published example (L 60, three coders) gives 0.41360 with Alex's 33–37 and 38–44
    // apart; here adjacent stretches of one code by one coder are one segment (Alex 33–44,
    // Suzan 33–44), which gives 0.41666.
    { "BinaryWorkedExample", 3, 60, workedExample, true, 0.41666, 5e-6 },
    // Three coders code unit 0 with x, y and z: they agree that it is coded. Cells divided by
    // two and rounded down would vanish and give 0.
    { "BinaryThreeCodersOneUnit",
      3,
      10,
      { { { 0, 0, 1 } }, { { 1, 0, 1 } }, { { 2, 0, 1 } } },
      true,
      1.0 },
    { "BinaryNothingCoded", 3, 10, { {}, {} }, true, 1.0 },
    { "BinaryOnlyEmptyOrOutsideCodings", 3, 10, { { { 0, 3, 0 } }, { { 0, 10, 5 } } }, true, 1.0 },
    // Every unit coded by every coder: no expected disagreement.
    { "BinaryEverythingCoded", 3, 10, { { { 0, 0, 10 } }, { { 1, 0, 10 } } }, true, Undefined },

    // Cu-α: Do 0, De 800 ÷ 1200.
    { "MultiIdentical",
      5,
      40,
      { { { 0, 0, 10 }, { 1, 20, 10 } }, { { 0, 0, 10 }, { 1, 20, 10 } } },
      true,
      1.0 },
    // One set {x, y} applied identically: the nominal difference of a set with itself is 0, so
    // there is no expected disagreement.
    { "MultiOneCodeSet",
      5,
      40,
      { { { 0, 0, 10 }, { 1, 0, 10 } }, { { 0, 0, 10 }, { 1, 0, 10 } } },
      true,
      Undefined },
    // Swapped codes: S(x, y) = S(y, x) = 20, D off the diagonal 1: Do = 40 ÷ 40, De = 800 ÷ 1200.
    { "MultiSwapped",
      5,
      40,
      { { { 0, 0, 10 }, { 1, 20, 10 } }, { { 1, 0, 10 }, { 0, 20, 10 } } },
      true,
      1.0 - 1.0 / (800.0 / 1200.0) },
    // {x, y}, {x, y} and {x} on one stretch: Do = 40 ÷ 160, De = 1600 ÷ (100² − 2² · 500).
    { "MultiAcceptsSegmentsOfTwoCodes",
      5,
      20,
      { { { 0, 0, 10 }, { 1, 0, 10 } }, { { 0, 0, 10 }, { 1, 0, 10 } }, { { 0, 0, 10 } } },
      true,
      1.0 - 0.25 / 0.2 },
    { "MultiNothingCoded", 5, 10, { {}, {} }, true, 1.0 },
    // A third coder without codings: P² − (k − 1)² Σ = 20² − 2² · 200 < 0, which would make
    // the expected disagreement negative and the alpha 3.0.
    { "MultiThirdCoderWithoutCodings",
      5,
      30,
      { { { 0, 0, 10 } }, { { 1, 0, 10 } }, {} },
      true,
      Undefined },

    // cu-α.
    { "SingleIdentical",
      6,
      40,
      { { { 0, 0, 10 }, { 1, 20, 10 } }, { { 0, 0, 10 }, { 1, 20, 10 } } },
      true,
      1.0 },
    { "SingleSwapped",
      6,
      40,
      { { { 0, 0, 10 }, { 1, 20, 10 } }, { { 1, 0, 10 }, { 0, 20, 10 } } },
      true,
      -0.5 },
    // One code applied identically: no off-diagonal expectation.
    { "SingleOneCode", 6, 40, { { { 0, 0, 10 } }, { { 0, 0, 10 } } }, true, Undefined },
    { "SingleSegmentOfTwoCodes",
      6,
      20,
      { { { 0, 0, 10 }, { 1, 0, 10 } }, { { 0, 0, 10 } } },
      false,
      Undefined },
    { "SingleNothingCoded", 6, 10, { {}, {} }, true, 1.0 },
    // Coders without codings: the expected total n² − (k − 1)·S is 20² − 2 · 200 = 0 with a
    // third coder (the expected matrix infinite; 1.0 for a plain disagreement otherwise) and
    // 20² − 3 · 200 < 0 with two more (the alpha would be 2.0).
    { "SingleThirdCoderWithoutCodings",
      6,
      30,
      { { { 0, 0, 10 } }, { { 1, 0, 10 } }, {} },
      true,
      Undefined },
    { "SingleTwoOfFourCodersWithoutCodings",
      6,
      30,
      { { { 0, 0, 10 } }, { { 1, 0, 10 } }, {}, {} },
      true,
      Undefined },

    // Cu-α/cu-α picks by the domain.
    { "CombinedSingleValued",
      4,
      40,
      { { { 0, 0, 10 }, { 1, 20, 10 } }, { { 1, 0, 10 }, { 0, 20, 10 } } },
      true,
      -0.5 },
    { "CombinedAggregated",
      4,
      40,
      { { { 0, 0, 10 }, { 1, 20, 10 } }, { { 1, 0, 10 }, { 0, 20, 10 } } },
      true,
      1.0 - 1.0 / (800.0 / 1200.0),
      Exact,
      true },
    { "CombinedNothingCoded", 4, 10, { {}, {} }, true, 1.0 },

    // One coder: no type divides by k − 1 = 0.
    { "PercentOneCoder", 1, 10, { { { 0, 0, 5 } } }, false, Undefined },
    { "HolstiOneCoder", 2, 10, { { { 0, 0, 5 } } }, false, Undefined },
    { "BinaryOneCoder", 3, 10, { { { 0, 0, 5 } } }, false, Undefined },
    { "CombinedOneCoder", 4, 10, { { { 0, 0, 5 } } }, false, Undefined },
    { "MultiOneCoder", 5, 10, { { { 0, 0, 5 } } }, false, Undefined },
    { "SingleOneCoder", 6, 10, { { { 0, 0, 5 } } }, false, Undefined },
    { "SingleOneCoderNothingCoded", 6, 10, { {} }, false, Undefined },
};

class Coefficient : public ::testing::TestWithParam<CoefficientCase>
{
};

} // namespace

TEST_P(Coefficient, GivesTheWorkedValue)
{
    const CoefficientCase &c = GetParam();
    SyntheticIDs ids;
    const auto continuum = continuumOf(ids, c.length, c.coders, 0, c.aggregated);
    const auto coefficient = VKTAgreementCoefficient::makeWithType(c.type, continuum);
    ASSERT_TRUE(coefficient);
    EXPECT_EQ(coefficient->type(), c.type);
    EXPECT_TRUE(coefficient->isUndefined());
    EXPECT_EQ(coefficient->calculate(), c.answers);
    if (c.result == Undefined)
        EXPECT_EQ(coefficient->result(), Undefined) << coefficient->result();
    else
        EXPECT_NEAR(coefficient->result(), c.result, c.tolerance);
    // The value of a pair does not depend on the order of the coders.
    QList<Coder> reversed(c.coders.crbegin(), c.coders.crend());
    SyntheticIDs otherIDs;
    const auto other = VKTAgreementCoefficient::makeWithType(
        c.type, continuumOf(otherIDs, c.length, reversed, 0, c.aggregated));
    other->calculate();
    if (c.result == Undefined)
        EXPECT_EQ(other->result(), Undefined);
    else
        EXPECT_NEAR(other->result(), c.result, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, Coefficient, ::testing::ValuesIn(coefficientCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CoefficientOverflow, TenCodersOverAHundredHoursKeepTheirValue)
{
    // Every length scaled by a million: percent, Cu-α and cu-α do not change with the scale,
    // while 64-bit products (o_mixed · n², P², Σ r·c) would wrap and change the sign.
    const auto coders = [](quint64 scale) {
        QList<Coder> list;
        for (int coder = 0; coder < 10; ++coder) {
            const bool swapped = coder % 3 == 0;
            list.append({ { swapped ? 1 : 0, 0, 90 * scale },
                          { swapped ? 0 : 1, 180 * scale, 90 * scale } });
        }
        return list;
    };
    constexpr quint64 scale = 1000000; // 360 units become 360,000,000 ms: 100 hours
    for (const quint64 type : { 1ull, 2ull, 5ull, 6ull }) {
        SyntheticIDs small, large;
        const auto reference
            = VKTAgreementCoefficient::makeWithType(type, continuumOf(small, 360, coders(1)));
        const auto scaled = VKTAgreementCoefficient::makeWithType(
            type, continuumOf(large, 360 * scale, coders(scale)));
        ASSERT_TRUE(reference->calculate());
        ASSERT_TRUE(scaled->calculate());
        EXPECT_NEAR(scaled->result(), reference->result(), 1e-9) << "type " << type;
        EXPECT_LT(std::abs(scaled->result()), 2.0) << "type " << type;
    }
    SyntheticIDs ids;
    QList<Coder> identical(10, Coder { { 0, 0, 90 * scale }, { 1, 180 * scale, 90 * scale } });
    const auto binary
        = VKTAgreementCoefficient::makeWithType(3, continuumOf(ids, 360 * scale, identical));
    ASSERT_TRUE(binary->calculate());
    EXPECT_NEAR(binary->result(), 1.0, Exact);
}

TEST(CoefficientNames, TypesNamesAndDisplay)
{
    const QStringList names { u"Simple Percent Agreement"_s,  u"Holsti Index"_s,
                              u"Krippendorff’s c-α-binary"_s, u"Krippendorff’s Cu-α/cu-α"_s,
                              u"Krippendorff’s Cu-α"_s,       u"Krippendorff’s cu-α"_s };
    for (quint64 type = 1; type <= 6; ++type)
        EXPECT_EQ(VKTAgreementCoefficient::nameForType(type), names.at(qsizetype(type - 1)));
    EXPECT_TRUE(VKTAgreementCoefficient::nameForType(7).isEmpty());
    EXPECT_FALSE(VKTAgreementCoefficient::makeWithType(0, nullptr));
    EXPECT_EQ(VKTAgreementCoefficient::displayStringForResult(1, 0.5), u"50.0 %");
    EXPECT_EQ(VKTAgreementCoefficient::displayStringForResult(2, 1.0 / 3), u"33.3 %");
    EXPECT_EQ(VKTAgreementCoefficient::displayStringForResult(3, 0.41666), u"0.417");
    EXPECT_EQ(VKTAgreementCoefficient::displayStringForResult(6, -0.5), u"-0.500");
    EXPECT_EQ(VKTAgreementCoefficient::displayStringForResult(5, Undefined), u"Undefined");
    for (quint64 type = 1; type <= 6; ++type)
        EXPECT_EQ(VKTAgreementCoefficient::providesGranularProgressUnitsForType(type), type == 5);

    SyntheticIDs ids;
    const auto continuum = continuumOf(ids, 20, { { { 0, 0, 10 } }, { { 0, 5, 10 } } });
    VKTAgreementCoefficientHolstiIndex holsti(continuum);
    EXPECT_TRUE(holsti.description().endsWith(u" Holsti Index undefined"_s))
        << qPrintable(holsti.description());
    // The text the views and the export show.
    EXPECT_EQ(VKTAgreementCoefficientToStringTransformer::transformedValue(nullptr),
              u"No coefficient calculated"_s);
    EXPECT_EQ(VKTAgreementCoefficientToStringTransformer::transformedValue(&holsti),
              u"Holsti Index: Undefined"_s);
    ASSERT_TRUE(holsti.calculate());
    EXPECT_DOUBLE_EQ(holsti.result(), 0.5);
    EXPECT_TRUE(holsti.description().endsWith(u" Holsti Index 0.500000"_s));
    EXPECT_EQ(VKTAgreementCoefficientToStringTransformer::transformedValue(&holsti),
              u"Holsti Index: 50.0 %"_s);
}

TEST(CoefficientWarnings, SingleValuedAlphaRefusesASegmentOfTwoCodes)
{
    SyntheticIDs ids;
    const auto continuum
        = continuumOf(ids, 20, { { { 0, 0, 10 }, { 1, 0, 10 } }, { { 0, 0, 10 } } });
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    VKTAgreementCoefficientKrippendorff_cu_alpha_single single(continuum);
    EXPECT_FALSE(single.calculate());
    EXPECT_EQ(single.result(), Undefined);
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_EQ(sink.lines().first().message,
              u"Can not calculate Krippendorff’s cu-α: Found a segment with more than one "
              u"assigned tag."_s);
    VKTAgreementCoefficientKrippendorff_Cu_alpha_multi multi(continuum);
    EXPECT_TRUE(multi.calculate());
    EXPECT_NE(multi.result(), Undefined);
    VKTAgreementCoefficientKrippendorff_c_alpha_binary binary(continuum);
    EXPECT_TRUE(binary.calculate());
    EXPECT_NE(binary.result(), Undefined);
}

namespace {

// Counts the units reported and may stand cancelled from the start.
class CountingMonitor : public VKTProgressMonitor
{
public:
    void updateTask(quint64 units) override
    {
        reported += units;
        VKTProgressMonitor::updateTask(units);
    }
    std::atomic<quint64> reported { 0 };
};

} // namespace

TEST(CoefficientProgress, MultiValuedAlphaReportsItsUnitsAndStopsWhenCancelled)
{
    SyntheticIDs ids;
    // Code sets ∅, {x}, {y}, {x, y}: p 4; relevant segments 2 + 3.
    const auto continuum
        = continuumOf(ids, 60,
                      { { { 0, 0, 10 }, { 1, 20, 10 } },
                        { { 0, 0, 10 }, { 1, 20, 10 }, { 0, 40, 5 }, { 1, 40, 5 } } });
    ASSERT_EQ(continuum->codeSets().size(), 4u);
    const quint64 units = VKTAgreementCoefficient::progressUnitsForType(5, *continuum);
    EXPECT_EQ(units, (2 * 4 - 1) * (4 - 1) + 2 + 5u);
    EXPECT_EQ(VKTAgreementCoefficient::progressUnitsForType(3, *continuum), 1u);

    CountingMonitor monitor;
    monitor.beginTask(units);
    VKTAgreementCoefficientKrippendorff_Cu_alpha_multi multi(continuum);
    bool answered = false;
    monitor.performBlock([&]() { answered = multi.calculate(); });
    EXPECT_TRUE(answered);
    EXPECT_EQ(monitor.reported.load(), units);

    CountingMonitor cancelled;
    cancelled.beginTask(units);
    cancelled.cancel();
    VKTAgreementCoefficientKrippendorff_Cu_alpha_multi stopped(continuum);
    cancelled.performBlock([&]() { answered = stopped.calculate(); });
    EXPECT_FALSE(answered);
    EXPECT_EQ(stopped.result(), Undefined);
    EXPECT_LT(cancelled.reported.load(), units);
}

TEST(CoincidenceMatrix, CellsAreTheUndividedSumsOverOrderedPairs)
{
    SyntheticIDs ids;
    // L 100, a x on [0, 10), b x on [10, 20): 160 at (∅, ∅), 20 at (∅, {x}) and ({x}, ∅).
    const auto continuum = continuumOf(ids, 100, { { { 0, 0, 10 } }, { { 0, 10, 10 } } });
    VKTAgreementCoefficientKrippendorff_c_alpha_binary binary(continuum);
    const VKTUIntegerMatrix2D c = binary.coincidenceMatrix();
    ASSERT_EQ(c.columns(), 2u);
    EXPECT_EQ(c.valueAt(0, 0), 160u);
    EXPECT_EQ(c.valueAt(1, 0), 20u);
    EXPECT_EQ(c.valueAt(0, 1), 20u);
    EXPECT_EQ(c.valueAt(1, 1), 0u);
    const VKTUIntegerMatrix2D b
        = VKTAgreementCoefficientKrippendorff_c_alpha_binary::binaryMatrixFromCoincidenceMatrix(c);
    EXPECT_EQ(b.sum(), 200u);

    // Three coders: every ordered pair counts, nothing is divided by two here.
    SyntheticIDs three;
    const auto triple
        = continuumOf(three, 10, { { { 0, 0, 5 } }, { { 0, 0, 5 } }, { { 0, 0, 3 } } });
    VKTAgreementCoefficientKrippendorff_c_alpha_binary tripleBinary(triple);
    const VKTUIntegerMatrix2D t = tripleBinary.coincidenceMatrix();
    EXPECT_EQ(t.valueAt(1, 1), 3u * 6 + 2u * 2);
    EXPECT_EQ(t.sum(), 10u * 6);
}

TEST(Matrix2D, SumsLabelsAndSubmatrices)
{
    const VKTUIntegerMatrix2D empty(0, 3);
    EXPECT_EQ(empty.sum(), 0u);
    EXPECT_EQ(empty.diagonalSum(), 0u);

    VKTUIntegerMatrix2D wide(3, 2);
    quint64 value = 1;
    for (quint64 row = 0; row < 2; ++row)
        for (quint64 column = 0; column < 3; ++column)
            wide.setValue(value++, column, row);
    EXPECT_EQ(wide.diagonalSum(), 1u + 5u);
    EXPECT_EQ(wide.sumOfColumn(2), 3u + 6u);
    EXPECT_EQ(wide.sumOfRow(1), 4u + 5u + 6u);
    EXPECT_EQ(wide.sumOfSquaresOfRow(0), 1u + 4u + 9u);

    VKTUIntegerMatrix2D square(2, 2);
    square.setValue(1, 0, 0);
    square.setValue(2, 1, 0);
    square.setValue(3, 0, 1);
    square.setValue(4, 1, 1);
    EXPECT_TRUE(square.debugDescription().endsWith(u"\n1  2\n3  4"_s));
    square.setObjectValueForRow(QVariant(u"x"_s), 1);
    square.setObjectValueForColumn(QVariant(u"y"_s), 1);
    EXPECT_EQ(square.rowForObjectValue(QVariant(QString(u"x"_s))), 1u);
    EXPECT_EQ(square.rowForObjectValue(QVariant(u"never"_s)), 0u);
    EXPECT_EQ(square.rowForObjectValue(QVariant()), 0u);
    const VKTUIntegerMatrix2D sub = square.submatrixWithoutFirstColumnAndRow();
    ASSERT_EQ(sub.columns(), 1u);
    EXPECT_EQ(sub.valueAt(0, 0), 4u);
    EXPECT_EQ(sub.objectValueForRow(0), QVariant(u"x"_s));
    EXPECT_EQ(sub.objectValueForColumn(0), QVariant(u"y"_s));
    const VKTUIntegerMatrix2D none = sub.submatrixWithoutFirstColumnAndRow();
    EXPECT_EQ(none.columns(), 0u);
    EXPECT_FALSE(none.objectValueForRow(0).isValid());

    VKTFloatMatrix2D floats(2, 2);
    floats.setValue(0.5, 1, 1);
    floats.setValue(0.25, 0, 1);
    EXPECT_DOUBLE_EQ(floats.sum(), 0.75);
    EXPECT_DOUBLE_EQ(floats.diagonalSum(), 0.5);
}
