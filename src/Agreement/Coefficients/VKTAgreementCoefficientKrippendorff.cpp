#include "Agreement/Coefficients/VKTAgreementCoefficientKrippendorff.h"

#include "Agreement/AgreementLogging.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace {

using u128 = unsigned __int128;
using ld = long double;

ld toLD(u128 value)
{
    return ld(quint64(value >> 64)) * ld(18446744073709551616.0L) + ld(quint64(value));
}

// a × b exactly when it fits 128 bits; false otherwise.
bool multiply(u128 a, u128 b, u128 &product)
{
    return !__builtin_mul_overflow(a, b, &product);
}

size_t commonCodeCount(const std::vector<int> &a, const std::vector<int> &b)
{
    size_t common = 0;
    auto i = a.cbegin();
    auto j = b.cbegin();
    while (i != a.cend() && j != b.cend()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    return common;
}

// The result of 1 − ratio, or undefined where the ratio has no finite value.
double alphaOrUndefined(ld observedTimesExpectedDenominator, ld expectedNumerator)
{
    if (expectedNumerator == 0.0L || !std::isfinite(double(expectedNumerator)))
        return VKTAgreementCoefficientUndefinedResult;
    const ld alpha = 1.0L - observedTimesExpectedDenominator / expectedNumerator;
    const double value = double(alpha);
    return std::isfinite(value) ? value : VKTAgreementCoefficientUndefinedResult;
}

} // namespace

VKTUIntegerMatrix2D VKTAgreementCoefficientKrippendorff::coincidenceMatrix() const
{
    const auto &sets = m_continuum->codeSets();
    const quint64 p = quint64(sets.size());
    VKTUIntegerMatrix2D matrix(p, p);
    for (quint64 i = 0; i < p; ++i) {
        matrix.setObjectValueForColumn(QVariant::fromValue(i), i);
        matrix.setObjectValueForRow(QVariant::fromValue(i), i);
    }
    const std::vector<quint64> &cells = m_continuum->codeSetCoincidences();
    for (quint64 row = 0; row < p; ++row)
        for (quint64 column = 0; column < p; ++column)
            matrix.setValue(cells[size_t(row * p + column)], column, row);
    return matrix;
}

// --- c-α-binary --------------------------------------------------------------------------------

VKTUIntegerMatrix2D
VKTAgreementCoefficientKrippendorff_c_alpha_binary::binaryMatrixFromCoincidenceMatrix(
    const VKTUIntegerMatrix2D &c)
{
    VKTUIntegerMatrix2D binary(2, 2);
    quint64 coded = 0, mixedRow = 0, mixedColumn = 0;
    for (quint64 column = 0; column < c.columns(); ++column)
        for (quint64 row = 0; row < c.rows(); ++row) {
            const quint64 value = c.valueAt(column, row);
            if (column == 0 && row == 0)
                binary.setValue(value, 0, 0);
            else if (row == 0)
                mixedRow += value;
            else if (column == 0)
                mixedColumn += value;
            else
                coded += value;
        }
    binary.setValue(mixedRow, 1, 0);
    binary.setValue(mixedColumn, 0, 1);
    binary.setValue(coded, 1, 1);
    return binary;
}

bool VKTAgreementCoefficientKrippendorff_c_alpha_binary::calculate()
{
    m_result = VKTAgreementCoefficientUndefinedResult;
    if (!hasEnoughCoders())
        return false;
    if (hasNoCodings()) {
        m_result = 1.0;
        return true;
    }
    // The binary matrix's first row (binaryMatrixFromCoincidenceMatrix()): the empty set with
    // itself and with every coded set.
    const std::vector<quint64> &cells = m_continuum->codeSetCoincidences();
    const size_t p = m_continuum->codeSets().size();
    quint64 mixedRow = 0;
    for (size_t column = 1; column < p; ++column)
        mixedRow += cells[column];
    const u128 k = u128(m_continuum->userIDs().size());
    const u128 d = k - 1;
    // Undivided cells: the matrix of the formula is these ÷ (k − 1).
    const u128 empty = u128(cells[0]) + mixedRow; // n_empty × (k − 1)
    const u128 mixed = mixedRow; // o_mixed × (k − 1)
    const u128 n = k * m_continuum->continuumLength();
    u128 nd = 0;
    if (!multiply(n, d, nd) || nd < empty)
        return true; // beyond any real continuum: undefined
    const u128 coded = nd - empty; // n_coded × (k − 1)

    // Each coder's own segments do not pair with themselves: Σ len² of the coded segments and,
    // for the gaps, every unit alone.
    u128 ownPairs = 0;
    for (const auto &data : m_continuum->observerData())
        for (const VKTUnitizedContinuumSegment &segment : data->segments()) {
            const u128 length = segment.range.length;
            ownPairs += segment.isIrrelevant() ? length : length * length;
        }
    ld pairable;
    u128 nn = 0;
    if (multiply(n, n, nn) && nn >= ownPairs)
        pairable = toLD(nn - ownPairs);
    else
        pairable = toLD(n) * toLD(n) - toLD(ownPairs);
    // α = 1 − o_mixed · (n² − Σ_seg − G) ÷ (n · n_coded · n_empty), with the three counts
    // undivided: o_mixed/(k−1) ÷ (coded/(k−1) · empty/(k−1)) = mixed · (k − 1) ÷ (coded · empty).
    const ld numerator = toLD(mixed) * pairable * toLD(d);
    const ld denominator = toLD(n) * toLD(coded) * toLD(empty);
    m_result = alphaOrUndefined(numerator, denominator);
    return true;
}

// --- Cu-α --------------------------------------------------------------------------------------

quint64
VKTAgreementCoefficientKrippendorff_Cu_alpha_multi::nominalDifference(const std::vector<int> &c,
                                                                      const std::vector<int> &k)
{
    const quint64 common = commonCodeCount(c, k);
    return quint64(c.size()) * quint64(k.size()) - common * common;
}

quint64 VKTAgreementCoefficientKrippendorff_Cu_alpha_multi::progressUnitsForUnitizedContinuum(
    const VKTUnitizedContinuum &continuum)
{
    const quint64 p = quint64(continuum.codeSets().size());
    quint64 segments = 0;
    for (const auto &data : continuum.observerData())
        segments += quint64(data->relevantSegmentIndexes().size());
    return (2 * p - 1) * (p - 1) + 2 + segments;
}

bool VKTAgreementCoefficientKrippendorff_Cu_alpha_multi::calculate()
{
    m_result = VKTAgreementCoefficientUndefinedResult;
    if (!hasEnoughCoders())
        return false;
    if (hasNoCodings()) {
        m_result = 1.0;
        return true;
    }
    VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
    // Units are handed on in batches: each report travels to the monitor's queue.
    quint64 pendingUnits = 0;
    const auto flush = [monitor, &pendingUnits]() {
        if (monitor && pendingUnits)
            monitor->updateTask(pendingUnits);
        pendingUnits = 0;
    };
    const auto report = [&pendingUnits, &flush](quint64 units) {
        pendingUnits += units;
        if (pendingUnits >= 1024)
            flush();
    };
    const auto cancelled = [monitor]() { return monitor && monitor->isCancelled(); };

    // The coincidences without the empty set: cell (column, row) of the coded sets is the
    // continuum's (column + 1, row + 1).
    const std::vector<quint64> &cells = m_continuum->codeSetCoincidences();
    const auto &sets = m_continuum->codeSets();
    const quint64 q = quint64(sets.size()) - 1;
    const auto cell = [&cells, q](quint64 column, quint64 row) {
        return cells[size_t((row + 1) * (q + 1) + column + 1)];
    };
    report(1);
    // With the domain's codes at positions below 64 each set is a bit mask: the common codes
    // of two sets are the bits of both.
    const bool masks = std::all_of(sets.cbegin(), sets.cend(), [](const std::vector<int> &set) {
        return set.empty() || set.back() < 64;
    });
    std::vector<quint64> maskOf(q, 0);
    if (masks)
        for (quint64 i = 0; i < q; ++i)
            for (const int code : sets[size_t(i + 1)])
                maskOf[i] |= quint64(1) << code;
    // The nominal difference of the sets of a column and a row, made where a cell or margin
    // needs it.
    const auto difference = [&](quint64 column, quint64 row) -> quint64 {
        const std::vector<int> &c = sets[size_t(row + 1)];
        const std::vector<int> &k = sets[size_t(column + 1)];
        if (!masks)
            return nominalDifference(c, k);
        const quint64 common = quint64(std::popcount(maskOf[row] & maskOf[column]));
        return quint64(c.size()) * quint64(k.size()) - common * common;
    };
    report(1);

    // Observed disagreement: the factor k − 1 of the cells cancels in the quotient. Empty cells
    // add nothing.
    ld observedNumerator = 0.0L;
    ld observedDenominator = 0.0L;
    std::vector<quint64> rowSums(q, 0), columnSums(q, 0);
    for (quint64 row = 0; row < q; ++row) {
        for (quint64 column = 0; column < q; ++column) {
            const u128 value = cell(column, row);
            if (value == 0)
                continue;
            rowSums[row] += quint64(value);
            columnSums[column] += quint64(value);
            observedNumerator += toLD(value * difference(column, row));
            observedDenominator += toLD(
                value * (u128(sets[size_t(row + 1)].size()) * sets[size_t(column + 1)].size()));
        }
        report(q);
    }

    // Expected disagreement N ÷ M with the undivided sums: N/(k−1)² ÷ (P²/(k−1)² − Σ_seg)
    // = N ÷ (P² − (k − 1)² Σ_seg). Rows and columns without coincidences add nothing.
    std::vector<quint64> codedColumns;
    for (quint64 column = 0; column < q; ++column)
        if (columnSums[column] != 0)
            codedColumns.push_back(column);
    ld expectedNumerator = 0.0L;
    for (quint64 row = 0; row < q; ++row) {
        if (cancelled())
            return false;
        if (rowSums[row] != 0) {
            ld inner = 0.0L;
            for (const quint64 column : codedColumns)
                inner += toLD(u128(columnSums[column]) * difference(column, row));
            expectedNumerator += ld(rowSums[row]) * inner;
        }
        report(q);
    }
    u128 p = 0;
    for (quint64 row = 0; row < q; ++row) {
        if (cancelled())
            return false;
        p += u128(sets[size_t(row + 1)].size()) * rowSums[row];
        report(1);
    }
    u128 ownPairs = 0;
    quint64 segmentsDone = 0;
    for (const auto &data : m_continuum->observerData())
        for (const quint64 index : data->relevantSegmentIndexes()) {
            if (cancelled())
                return false;
            const VKTUnitizedContinuumSegment &segment = data->segments()[size_t(index)];
            const u128 relevant = segment.relevantIntersectionsLength;
            ownPairs += u128(segment.codes.size()) * relevant * relevant;
            ++segmentsDone;
        }
    report(segmentsDone);
    flush();
    const u128 d = u128(m_continuum->userIDs().size() - 1);
    ld expectedDenominator;
    u128 pp = 0, dd = d * d, scaled = 0;
    if (multiply(p, p, pp) && multiply(dd, ownPairs, scaled))
        expectedDenominator = pp >= scaled ? toLD(pp - scaled) : -toLD(scaled - pp);
    else
        expectedDenominator = toLD(p) * toLD(p) - toLD(dd) * toLD(ownPairs);

    // 0 ÷ 0, no expected disagreement, or a pairing total that is not positive (coders without
    // codings here make the self-pairing correction exceed P², which would give an alpha above
    // 1): undefined.
    if (observedDenominator == 0.0L || expectedNumerator == 0.0L || expectedDenominator <= 0.0L)
        return true;
    // α = 1 − Do ÷ De = 1 − (On/Od) · (M/N)
    m_result = alphaOrUndefined(observedNumerator * expectedDenominator,
                                observedDenominator * expectedNumerator);
    return true;
}

// --- cu-α --------------------------------------------------------------------------------------

quint64 VKTAgreementCoefficientKrippendorff_cu_alpha_single::overlapLength(
    const VKTUnitizedContinuumSegment &a, const VKTUnitizedContinuumSegment &b)
{
    return VKTIntersectionDocumentRange(a.range, b.range).length;
}

VKTAgreementCoefficientKrippendorff_cu_alpha_single::ObservedCoincidences
VKTAgreementCoefficientKrippendorff_cu_alpha_single::observedCoincidences() const
{
    const quint64 m = quint64(m_continuum->semanticDomain()->orderedTagIDs().size());
    ObservedCoincidences result { VKTUIntegerMatrix2D(m, m), std::vector<u128>(m, 0) };
    for (quint64 i = 0; i < m; ++i) {
        result.observed.setObjectValueForColumn(QVariant::fromValue(i), i);
        result.observed.setObjectValueForRow(QVariant::fromValue(i), i);
    }
    const auto &data = m_continuum->observerData();
    for (size_t u = 0; u < data.size(); ++u)
        for (size_t v = 0; v < data.size(); ++v) {
            if (u == v)
                continue;
            const auto &segmentsU = data[u]->segments();
            const auto &segmentsV = data[v]->segments();
            const auto &relevantV = data[v]->relevantSegmentIndexes();
            size_t first = 0; // segments of v and u are sorted and never overlap their own
            for (const quint64 indexG : data[u]->relevantSegmentIndexes()) {
                const VKTUnitizedContinuumSegment &g = segmentsU[size_t(indexG)];
                const quint64 row = quint64(g.codes.front());
                while (first < relevantV.size()
                       && VKTMaxDocumentRange(segmentsV[size_t(relevantV[first])].range)
                           <= g.range.location)
                    ++first;
                u128 together = 0;
                for (size_t h = first; h < relevantV.size(); ++h) {
                    const VKTUnitizedContinuumSegment &other = segmentsV[size_t(relevantV[h])];
                    if (other.range.location >= VKTMaxDocumentRange(g.range))
                        break;
                    const quint64 overlap = overlapLength(g, other);
                    result.observed.addValue(overlap, quint64(other.codes.front()), row);
                    together += overlap;
                }
                result.selfPairing[size_t(row)] += together * together;
            }
        }
    return result;
}

bool VKTAgreementCoefficientKrippendorff_cu_alpha_single::calculate()
{
    m_result = VKTAgreementCoefficientUndefinedResult;
    if (!hasEnoughCoders())
        return false;
    if (hasNoCodings()) {
        m_result = 1.0;
        return true;
    }
    for (const auto &data : m_continuum->observerData())
        for (const quint64 index : data->relevantSegmentIndexes())
            if (data->segments()[size_t(index)].codes.size() >= 2) {
                TAVREL_LOG(lcAgreement, Warning).noquote()
                    << QStringLiteral(
                           "Can not calculate %1: Found a segment with more than one assigned tag.")
                           .arg(name());
                return false;
            }
    const ObservedCoincidences o = observedCoincidences();
    const quint64 m = o.observed.columns();
    u128 n = 0, diagonal = 0, marginProducts = 0, selfPairing = 0;
    for (quint64 i = 0; i < m; ++i) {
        const u128 rowSum = o.observed.sumOfRow(i);
        n += rowSum;
        diagonal += o.observed.valueAt(i, i);
        marginProducts += rowSum * o.observed.sumOfColumn(i);
        selfPairing += o.selfPairing[size_t(i)];
    }
    const u128 d = u128(m_continuum->userIDs().size() - 1);
    // With undivided O: α = 1 − off(O) · (n² − (k − 1)·S) ÷ (n · (n² − Σ r_i c_i)).
    u128 nn = 0, scaled = 0;
    ld expectedTotal; // n² − (k − 1)·S
    ld offDiagonalExpected; // n² − Σ r_i c_i, never negative
    if (multiply(n, n, nn) && multiply(d, selfPairing, scaled)) {
        expectedTotal = nn >= scaled ? toLD(nn - scaled) : -toLD(scaled - nn);
        offDiagonalExpected = nn >= marginProducts ? toLD(nn - marginProducts) : 0.0L;
    } else {
        expectedTotal = toLD(n) * toLD(n) - toLD(d) * toLD(selfPairing);
        offDiagonalExpected = toLD(n) * toLD(n) - toLD(marginProducts);
    }
    // The expected total n′ must be positive: at 0 the expected matrix is infinite, below 0
    // (coders without codings here) it is negative and the alpha would exceed 1. Undefined.
    if (expectedTotal <= 0.0L)
        return true;
    m_result = alphaOrUndefined(toLD(n - diagonal) * expectedTotal, toLD(n) * offDiagonalExpected);
    return true;
}

// --- Cu-α/cu-α ---------------------------------------------------------------------------------

quint64 VKTAgreementCoefficientKrippendorff_Cu_alpha_cu_alpha::chosenType() const
{
    return m_continuum->semanticDomain()->isAggregated()
        ? VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi
        : VKTAgreementCoefficientTypeKrippendorff_cu_alpha_single;
}

bool VKTAgreementCoefficientKrippendorff_Cu_alpha_cu_alpha::calculate()
{
    const auto chosen = makeWithType(chosenType(), m_continuum);
    const bool computed = chosen->calculate();
    m_result = chosen->result();
    return computed;
}
