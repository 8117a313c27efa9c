/*
 * Maps a coefficient type number to its calculator object, its name, its progress size and the
 * text of its result. A caller makes an object for one continuum, runs the subclass's calculation,
 * which fills the shared result field, and then reads or formats that field. Until then the field
 * holds the undefined marker, so an early read shows as undefined. The per-type functions are
 * static, so a number can be named or sized without creating a calculator.
 */
#include "Agreement/Coefficients/VKTAgreementCoefficient.h"

#include "Agreement/Coefficients/VKTAgreementCoefficientKrippendorff.h"
#include "Agreement/Coefficients/VKTAgreementCoefficientPercentAgreement.h"
#include "Platform/Foundation/Assertions.h"

VKTAgreementCoefficient::VKTAgreementCoefficient(VKTUnitizedContinuumPointer continuum)
    : m_continuum(std::move(continuum))
{
    // Tests the member because the parameter has already been moved from. The helpers for coder
    // count and codings dereference it without a check.
    TAVREL_PARAMETER_ASSERT(m_continuum);
}

VKTAgreementCoefficient::~VKTAgreementCoefficient() = default;

std::unique_ptr<VKTAgreementCoefficient>
VKTAgreementCoefficient::makeWithType(quint64 type, VKTUnitizedContinuumPointer continuum)
{
    switch (type) {
    case VKTAgreementCoefficientTypeSimplePercentAgreement:
        return std::make_unique<VKTAgreementCoefficientSimplePercentAgreement>(
            std::move(continuum));
    case VKTAgreementCoefficientTypeHolstiIndex:
        return std::make_unique<VKTAgreementCoefficientHolstiIndex>(std::move(continuum));
    case VKTAgreementCoefficientTypeKrippendorff_c_alpha_binary:
        return std::make_unique<VKTAgreementCoefficientKrippendorff_c_alpha_binary>(
            std::move(continuum));
    case VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_cu_alpha:
        return std::make_unique<VKTAgreementCoefficientKrippendorff_Cu_alpha_cu_alpha>(
            std::move(continuum));
    case VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi:
        return std::make_unique<VKTAgreementCoefficientKrippendorff_Cu_alpha_multi>(
            std::move(continuum));
    case VKTAgreementCoefficientTypeKrippendorff_cu_alpha_single:
        return std::make_unique<VKTAgreementCoefficientKrippendorff_cu_alpha_single>(
            std::move(continuum));
    // An unknown number yields null before the continuum is used, so callers must test the
    // pointer.
    default:
        return nullptr;
    }
}

QString VKTAgreementCoefficient::nameForType(quint64 type)
{
    switch (type) {
    case VKTAgreementCoefficientTypeSimplePercentAgreement:
        return QStringLiteral("Simple Percent Agreement");
    case VKTAgreementCoefficientTypeHolstiIndex:
        return QStringLiteral("Holsti Index");
    case VKTAgreementCoefficientTypeKrippendorff_c_alpha_binary:
        return QStringLiteral("Krippendorff’s c-α-binary");
    case VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_cu_alpha:
        return QStringLiteral("Krippendorff’s Cu-α/cu-α");
    case VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi:
        return QStringLiteral("Krippendorff’s Cu-α");
    case VKTAgreementCoefficientTypeKrippendorff_cu_alpha_single:
        return QStringLiteral("Krippendorff’s cu-α");
    default:
        return QString();
    }
}

bool VKTAgreementCoefficient::providesGranularProgressUnitsForType(quint64 type)
{
    return type == VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi;
}

quint64 VKTAgreementCoefficient::progressUnitsForType(quint64 type,
                                                      const VKTUnitizedContinuum &continuum)
{
    // Must match what the Cu-α calculation reports: with 3 code sets (the empty one included) and
    // 4 relevant segments, 5 × 2 + 2 + 4 = 16 units.
    if (type == VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi)
        return VKTAgreementCoefficientKrippendorff_Cu_alpha_multi::
            progressUnitsForUnitizedContinuum(continuum);
    return 1;
}

QString VKTAgreementCoefficient::displayStringForResult(quint64 type, double result)
{
    // Must come before the scaling: the marker is the largest double, and its hundredfold would
    // overflow to infinity.
    if (result == VKTAgreementCoefficientUndefinedResult)
        return VKTAgreementCoefficientUndefinedString;
    // For 0.8534, types 1 and 2 give "85.3 %" and the others "0.853".
    if (type == VKTAgreementCoefficientTypeSimplePercentAgreement
        || type == VKTAgreementCoefficientTypeHolstiIndex)
        return QString::asprintf("%0.1f %%", result * 100.0);
    return QString::asprintf("%0.3f", result);
}

QString VKTAgreementCoefficient::description() const
{
    return QStringLiteral("<VKTAgreementCoefficient %1> %2 %3")
        .arg(QString::asprintf("%p", static_cast<const void *>(this)), name(),
             isUndefined() ? QStringLiteral("undefined") : QString::asprintf("%f", m_result));
}

QString VKTAgreementCoefficientToStringTransformer::transformedValue(
    const VKTAgreementCoefficient *coefficient)
{
    // Null means no calculation object exists, which reads differently from a calculation whose
    // result is undefined.
    if (!coefficient)
        return VKTAgreementCoefficientNotCalculatedString;
    // Both values go into one arg call, which substitutes them in a single pass, so a percent sign
    // in the result is not taken for a placeholder.
    return QStringLiteral("%1: %2").arg(coefficient->name(),
                                        resultStringForCoefficient(*coefficient));
}

QString VKTAgreementCoefficientToStringTransformer::resultStringForCoefficient(
    const VKTAgreementCoefficient &coefficient)
{
    return coefficient.displayString();
}
