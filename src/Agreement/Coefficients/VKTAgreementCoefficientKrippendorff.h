#pragma once

#include "Agreement/Coefficients/VKTAgreementCoefficient.h"
#include "Agreement/Coefficients/VKTMatrix2D.h"

#include <array>

/*!
    \brief The Krippendorff alpha family over a unitized continuum: 1 − observed ÷ expected
    disagreement, unclamped.

    The coincidence matrix has one row and column per code set of the continuum (labelled with
    the set's number in VKTUnitizedContinuum::codeSets(), so index 0 is the empty set); a cell is
    the length summed over every intersection and every ordered pair of different coders whose
    code sets are the cell's row and column. Cells are not divided by k − 1: each coefficient
    carries that factor into its last division, so results are exact up to that division.

    Every type: fewer than two coders → false, undefined. No codings (no unit covered by any
    code of the domain) → 1.0. An expected disagreement of 0, or one that is not finite, leaves
    the result undefined while answering true.
*/
class VKTAgreementCoefficientKrippendorff : public VKTAgreementCoefficient
{
public:
    using VKTAgreementCoefficient::VKTAgreementCoefficient;

    [[nodiscard]] VKTUIntegerMatrix2D coincidenceMatrix() const;
};

// Type 3: the binary unitizing alpha |uα of coded versus uncoded stretches, over the coders'
// segments (adjacent stretches of one code by one coder form one segment).
class VKTAgreementCoefficientKrippendorff_c_alpha_binary
    : public VKTAgreementCoefficientKrippendorff
{
public:
    using VKTAgreementCoefficientKrippendorff::VKTAgreementCoefficientKrippendorff;
    quint64 type() const override { return VKTAgreementCoefficientTypeKrippendorff_c_alpha_binary; }
    bool calculate() override;
    // 2 × 2: index 0 no code, 1 some code; (column, row) as in the coincidence matrix.
    [[nodiscard]] static VKTUIntegerMatrix2D
    binaryMatrixFromCoincidenceMatrix(const VKTUIntegerMatrix2D &coincidence);
};

// Type 5: sets of codes compared for multi-valued coding.
class VKTAgreementCoefficientKrippendorff_Cu_alpha_multi
    : public VKTAgreementCoefficientKrippendorff
{
public:
    using VKTAgreementCoefficientKrippendorff::VKTAgreementCoefficientKrippendorff;
    quint64 type() const override { return VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi; }
    bool calculate() override;
    // |R| × |K| − |R ∩ K|² of two sorted code sets.
    static quint64 nominalDifference(const std::vector<int> &c, const std::vector<int> &k);
    // (2p − 1)(p − 1) + 2 + the relevant segments of all coders, p the code sets with ∅.
    static quint64 progressUnitsForUnitizedContinuum(const VKTUnitizedContinuum &continuum);
};

// Type 6: single codes for single-valued coding, the coders' segments paired by overlap. A
// relevant segment with two or more codes: Warning "Can not calculate %@: Found a segment with
// more than one assigned tag.", false.
class VKTAgreementCoefficientKrippendorff_cu_alpha_single
    : public VKTAgreementCoefficientKrippendorff
{
public:
    using VKTAgreementCoefficientKrippendorff::VKTAgreementCoefficientKrippendorff;
    quint64 type() const override
    {
        return VKTAgreementCoefficientTypeKrippendorff_cu_alpha_single;
    }
    bool calculate() override;
    // The observed coincidences (summed overlaps, undivided) per code of the domain's order and
    // the self-pairing sums s, which the expected coincidences need.
    struct ObservedCoincidences
    {
        VKTUIntegerMatrix2D observed { 0, 0 };
        std::vector<unsigned __int128> selfPairing;
    };
    [[nodiscard]] ObservedCoincidences observedCoincidences() const;
    static quint64 overlapLength(const VKTUnitizedContinuumSegment &a,
                                 const VKTUnitizedContinuumSegment &b);
};

// Type 4: Cu-α for an aggregated domain, cu-α otherwise.
class VKTAgreementCoefficientKrippendorff_Cu_alpha_cu_alpha
    : public VKTAgreementCoefficientKrippendorff
{
public:
    using VKTAgreementCoefficientKrippendorff::VKTAgreementCoefficientKrippendorff;
    quint64 type() const override
    {
        return VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_cu_alpha;
    }
    bool calculate() override;
    // 5 or 6, by the continuum's domain.
    quint64 chosenType() const;
};
