#pragma once

#include "Agreement/UnitizedContinuum/VKTUnitizedContinuum.h"

#include <QString>

#include <limits>
#include <memory>

// The result of a coefficient that was not or could not be computed: the largest finite double.
// Tests against it are exact equalities.
inline constexpr double VKTAgreementCoefficientUndefinedResult = std::numeric_limits<double>::max();

// The coefficient types, as the session's coefficient type and the saved choices number them.
enum VKTAgreementCoefficientType : quint64 {
    VKTAgreementCoefficientTypeSimplePercentAgreement = 1,
    VKTAgreementCoefficientTypeHolstiIndex = 2,
    VKTAgreementCoefficientTypeKrippendorff_c_alpha_binary = 3,
    VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_cu_alpha = 4,
    VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi = 5,
    VKTAgreementCoefficientTypeKrippendorff_cu_alpha_single = 6,
};

/*!
    \brief A measure of how well the coders of one unitized continuum agree.

    Create it on a continuum, calculate() once, then read result(). calculate() answers whether
    a value (or a fixed value of an edge case) was set; when it answers false the result is
    VKTAgreementCoefficientUndefinedResult. A computed result may also stay undefined where the
    formula has no value (an expected disagreement of 0, a 0 ÷ 0): that is not chance agreement.
    Every type needs at least two coders and answers false with fewer.

    Counts and lengths are exact integers; the factor k − 1 of the coincidence tables is carried
    into the last division, so no cell is ever rounded down.

    \note Thread: any; reads only the continuum, touches no stored objects. Cu-α reports
    progress to, and reads cancellation from, the calling thread's current progress monitor.
*/
class VKTAgreementCoefficient
{
public:
    explicit VKTAgreementCoefficient(VKTUnitizedContinuumPointer continuum);
    virtual ~VKTAgreementCoefficient();
    VKTAgreementCoefficient(const VKTAgreementCoefficient &) = delete;
    VKTAgreementCoefficient &operator=(const VKTAgreementCoefficient &) = delete;

    // A new coefficient of \a type (1 to 6); null for another number.
    [[nodiscard]] static std::unique_ptr<VKTAgreementCoefficient>
    makeWithType(quint64 type, VKTUnitizedContinuumPointer continuum);
    // "Simple Percent Agreement" … "Krippendorff’s cu-α"; empty for another number.
    static QString nameForType(quint64 type);
    // The units a calculation of \a type on \a continuum reports (1 for all but Cu-α).
    static quint64 progressUnitsForType(quint64 type, const VKTUnitizedContinuum &continuum);
    static bool providesGranularProgressUnitsForType(quint64 type);
    // "Undefined", or the result as "%0.1f %%" of its hundredfold (types 1 and 2) or "%0.3f".
    static QString displayStringForResult(quint64 type, double result);

    virtual quint64 type() const = 0;
    QString name() const { return nameForType(type()); }

    virtual bool calculate() = 0;

    const VKTUnitizedContinuumPointer &continuum() const { return m_continuum; }
    double result() const { return m_result; }
    bool isUndefined() const { return m_result == VKTAgreementCoefficientUndefinedResult; }
    QString displayString() const { return displayStringForResult(type(), m_result); }
    // "<VKTAgreementCoefficient 0x…> <name> <result as %f, or undefined>".
    QString description() const;

protected:
    // At least two coders: the alpha family divides by k − 1.
    bool hasEnoughCoders() const { return m_continuum->userIDs().size() >= 2; }
    // No coder covers any unit with a code of the domain (no code applied at all, or only with
    // empty ranges or ranges at or beyond the continuum's end).
    bool hasNoCodings() const { return m_continuum->relevantIntersectionIndexes().empty(); }

    VKTUnitizedContinuumPointer m_continuum;
    double m_result = VKTAgreementCoefficientUndefinedResult;
};

inline const QString VKTAgreementCoefficientUndefinedString = QStringLiteral("Undefined");
inline const QString VKTAgreementCoefficientNotCalculatedString
    = QStringLiteral("No coefficient calculated");

/*!
    The text of a coefficient as the agreement views and the export show it: "No coefficient
    calculated" without one, else "<name>: <result>" with the result as
    VKTAgreementCoefficient::displayStringForResult() writes it ("Undefined", "%0.1f %%" of the
    hundredfold for types 1 and 2, "%0.3f" otherwise).
*/
namespace VKTAgreementCoefficientToStringTransformer {
QString transformedValue(const VKTAgreementCoefficient *coefficient);
QString resultStringForCoefficient(const VKTAgreementCoefficient &coefficient);
} // namespace VKTAgreementCoefficientToStringTransformer
