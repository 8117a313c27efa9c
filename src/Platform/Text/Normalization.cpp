#include "Platform/Text/Normalization.h"

#include "Platform/PlatformLogging.h"

#include <unicode/unorm2.h>

namespace Platform {

namespace {

const UNormalizer2 *normalizer(NormalizationForm form)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *result = nullptr;
    switch (form) {
    case NormalizationForm::C: result = unorm2_getNFCInstance(&status); break;
    case NormalizationForm::D: result = unorm2_getNFDInstance(&status); break;
    case NormalizationForm::KC: result = unorm2_getNFKCInstance(&status); break;
    case NormalizationForm::KD: result = unorm2_getNFKDInstance(&status); break;
    }
    if (U_FAILURE(status)) {
        qCWarning(lcPlatformText) << "No normalisation data:" << u_errorName(status);
        return nullptr;
    }
    return result;
}

const UChar *icu(QStringView text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

} // namespace

QString normalizedString(QStringView text, NormalizationForm form)
{
    const UNormalizer2 *n = normalizer(form);
    if (!n || text.isEmpty() || text.size() > INT32_MAX)
        return text.toString();
    UErrorCode status = U_ZERO_ERROR;
    // Fast exit: most text is already normalised.
    const int32_t span = unorm2_spanQuickCheckYes(n, icu(text), int32_t(text.size()), &status);
    if (U_SUCCESS(status) && span == text.size())
        return text.toString();

    status = U_ZERO_ERROR;
    const int32_t needed = unorm2_normalize(n, icu(text), int32_t(text.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        qCWarning(lcPlatformText) << "Normalisation failed:" << u_errorName(status);
        return text.toString();
    }
    QString out(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    unorm2_normalize(n, icu(text), int32_t(text.size()), reinterpret_cast<UChar *>(out.data()),
                     needed, &status);
    if (U_FAILURE(status)) {
        qCWarning(lcPlatformText) << "Normalisation failed:" << u_errorName(status);
        return text.toString();
    }
    return out;
}

bool isNormalized(QStringView text, NormalizationForm form)
{
    const UNormalizer2 *n = normalizer(form);
    if (!n || text.size() > INT32_MAX)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const UBool result = unorm2_isNormalized(n, icu(text), int32_t(text.size()), &status);
    return U_SUCCESS(status) && result;
}

} // namespace Platform
