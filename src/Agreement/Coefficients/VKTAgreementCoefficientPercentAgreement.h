#pragma once

#include "Agreement/Coefficients/VKTAgreementCoefficient.h"

/*!
    \brief Simple percent agreement and the Holsti index: every unordered pair of coders
    compared over the relevant intersections, agreement weighted by length, pairs averaged.

    Per pair: A = Σ L × |Sa ∩ Sb| ÷ max(|Sa|, |Sb|), N1 and N2 the lengths each coder coded. The
    coded units of a pair are the relevant length of the whole continuum, so with three or more
    coders a stretch only a third coder coded counts against the pair in simple percent
    agreement (and in neither N1 nor N2). No codings or fewer than two coders: false, undefined.
*/
class VKTAgreementCoefficientPercentAgreement : public VKTAgreementCoefficient
{
public:
    using VKTAgreementCoefficient::VKTAgreementCoefficient;

    bool calculate() override;
    // The value of one pair, by the coders' positions in the continuum's userIDs().
    double calculateForUsers(qsizetype user1, qsizetype user2) const;
    virtual double calculateFromNumberOfAgreements(double agreements, quint64 codedUnits,
                                                   quint64 codedByObserver1,
                                                   quint64 codedByObserver2) const = 0;
};

class VKTAgreementCoefficientSimplePercentAgreement : public VKTAgreementCoefficientPercentAgreement
{
public:
    using VKTAgreementCoefficientPercentAgreement::VKTAgreementCoefficientPercentAgreement;
    quint64 type() const override { return VKTAgreementCoefficientTypeSimplePercentAgreement; }
    // A ÷ coded units; 0 when there are none.
    double calculateFromNumberOfAgreements(double agreements, quint64 codedUnits, quint64,
                                           quint64) const override;
};

class VKTAgreementCoefficientHolstiIndex : public VKTAgreementCoefficientPercentAgreement
{
public:
    using VKTAgreementCoefficientPercentAgreement::VKTAgreementCoefficientPercentAgreement;
    quint64 type() const override { return VKTAgreementCoefficientTypeHolstiIndex; }
    // 2A ÷ (N1 + N2); 0 when both are 0.
    double calculateFromNumberOfAgreements(double agreements, quint64, quint64 codedByObserver1,
                                           quint64 codedByObserver2) const override;
};
