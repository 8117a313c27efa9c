/*
 * Scores how far coders agree by averaging a per-pair value over the unordered pairs of coders.
 * calculate() walks the pairs, calculateForUsers() gathers one pair's length-weighted agreement
 * and coded lengths from the shared continuum, and the subclass's
 * calculateFromNumberOfAgreements() turns those sums into a ratio. The subclasses differ only in
 * the denominator, so a change to how agreement is gathered affects both.
 */
#include "Agreement/Coefficients/VKTAgreementCoefficientPercentAgreement.h"

#include <algorithm>

namespace {

// Merges the two lists in one pass, which needs both in ascending order; in an unsorted list a
// shared code could be stepped over. {1, 2} and {2, 3, 4} give 1.
size_t commonCodes(const std::vector<int> &a, const std::vector<int> &b)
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

} // namespace

bool VKTAgreementCoefficientPercentAgreement::calculate()
{
    // Reset first, so that a false return leaves no result from an earlier run.
    m_result = VKTAgreementCoefficientUndefinedResult;
    if (!hasEnoughCoders() || hasNoCodings())
        return false;
    const qsizetype coders = m_continuum->userIDs().size();
    double total = 0.0;
    quint64 pairs = 0;
    // b starts after a, so no coder meets themselves and no pair counts twice: three coders give
    // (0,1), (0,2) and (1,2).
    for (qsizetype a = 0; a < coders; ++a)
        for (qsizetype b = a + 1; b < coders; ++b) {
            total += calculateForUsers(a, b);
            ++pairs;
        }
    m_result = total / double(pairs);
    return true;
}

double VKTAgreementCoefficientPercentAgreement::calculateForUsers(qsizetype user1,
                                                                  qsizetype user2) const
{
    double agreements = 0.0;
    quint64 coded1 = 0;
    quint64 coded2 = 0;
    const auto &sets = m_continuum->codeSets();
    const auto &intersections = m_continuum->intersections();
    for (const quint64 index : m_continuum->relevantIntersectionIndexes()) {
        const VKTUnitizedContinuumIntersection &intersection = intersections[size_t(index)];
        const quint64 length = intersection.documentRange.length;
        const int set1 = intersection.codeSets[size_t(user1)];
        const int set2 = intersection.codeSets[size_t(user2)];
        const std::vector<int> &codes1 = sets[size_t(set1)];
        const std::vector<int> &codes2 = sets[size_t(set2)];
        const size_t larger = std::max(codes1.size(), codes2.size());
        // Two empty sets would divide 0 by 0, so such a stretch adds nothing. With 1 common code,
        // a larger set of 3 and length 30, the stretch adds 10.
        if (larger > 0)
            agreements += double(length) * (double(commonCodes(codes1, codes2)) / double(larger));
        // Set number 0 is the empty set, so only stretches this coder coded count.
        if (set1 != 0)
            coded1 += length;
        if (set2 != 0)
            coded2 += length;
    }
    if (agreements == 0.0)
        return 0.0;
    return calculateFromNumberOfAgreements(agreements, m_continuum->relevantIntersectionsLength(),
                                           coded1, coded2);
}

double VKTAgreementCoefficientSimplePercentAgreement::calculateFromNumberOfAgreements(
    double agreements, quint64 codedUnits, quint64, quint64) const
{
    return codedUnits == 0 ? 0.0 : agreements / double(codedUnits);
}

double VKTAgreementCoefficientHolstiIndex::calculateFromNumberOfAgreements(
    double agreements, quint64, quint64 codedByObserver1, quint64 codedByObserver2) const
{
    // Added as doubles, so the sum cannot wrap in 64 bits. A = 10, N1 = 30 and N2 = 20 give 20 ÷
    // 50 = 0.4.
    const double coded = double(codedByObserver1) + double(codedByObserver2);
    return coded == 0.0 ? 0.0 : 2.0 * agreements / coded;
}
