/*
 * Normalises text through ICU and measures common prefixes by canonical equivalence. normalizer()
 * picks the ICU instance for a form, and the functions for whole strings treat a null result as
 * "cannot normalise": the text comes back unchanged, or the check answers false. The prefix
 * functions build on normalizedString(), and call it only for character sequences whose code units
 * differ.
 */
#include "Platform/Text/Normalization.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/TextBoundaries.h"

#include <unicode/unorm2.h>

namespace Platform {

namespace {

// The instances are singletons that ICU owns, so callers must not close them. Null when ICU cannot
// load its data.
const UNormalizer2 *normalizer(NormalizationForm form)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *result = nullptr;
    switch (form) {
    case NormalizationForm::C:
        result = unorm2_getNFCInstance(&status);
        break;
    case NormalizationForm::D:
        result = unorm2_getNFDInstance(&status);
        break;
    case NormalizationForm::KC:
        result = unorm2_getNFKCInstance(&status);
        break;
    case NormalizationForm::KD:
        result = unorm2_getNFKDInstance(&status);
        break;
    }
    if (U_FAILURE(status)) {
        TAVREL_LOG(lcPlatformText, Warning) << "No normalisation data:" << u_errorName(status);
        return nullptr;
    }
    return result;
}

// The view need not end in a null character, so the length must be passed to ICU along with this
// pointer.
const UChar *icu(QStringView text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

} // namespace

QString normalizedString(QStringView text, NormalizationForm form)
{
    const UNormalizer2 *n = normalizer(form);
    // ICU takes lengths as int32_t, so a longer text is returned as it stands instead of having
    // its length cut.
    if (!n || text.isEmpty() || text.size() > INT32_MAX)
        return text.toString();
    UErrorCode status = U_ZERO_ERROR;
    // Fast exit: most text is already normalised.
    const int32_t span = unorm2_spanQuickCheckYes(n, icu(text), int32_t(text.size()), &status);
    if (U_SUCCESS(status) && span == text.size())
        return text.toString();

    status = U_ZERO_ERROR;
    const int32_t needed
        = unorm2_normalize(n, icu(text), int32_t(text.size()), nullptr, 0, &status);
    // With no output buffer ICU only measures, and reports the length through a buffer overflow
    // status. That status is the expected outcome here and no failure.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        TAVREL_LOG(lcPlatformText, Warning) << "Normalisation failed:" << u_errorName(status);
        return text.toString();
    }
    QString out(needed, Qt::Uninitialized);
    // The overflow status must be cleared, because ICU functions do nothing when they are handed a
    // failed status.
    status = U_ZERO_ERROR;
    unorm2_normalize(n, icu(text), int32_t(text.size()), reinterpret_cast<UChar *>(out.data()),
                     needed, &status);
    // The buffer has no room for a terminating null; ICU reports that as a warning, which
    // U_FAILURE() does not count.
    if (U_FAILURE(status)) {
        TAVREL_LOG(lcPlatformText, Warning) << "Normalisation failed:" << u_errorName(status);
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

// The two strings advance by different amounts. With a = U+00E9 "x" and b = "e" U+0301 "y", the
// first sequences have 1 and 2 units but equal decompositions, so ia becomes 1 and ib 2; "x" and
// "y" then differ and the result is 1, a length in a.
qsizetype commonPrefixLength(const QString &a, const QString &b, bool literal)
{
    if (literal) {
        qsizetype i = 0;
        const qsizetype limit = std::min(a.size(), b.size());
        while (i < limit && a.at(i) == b.at(i))
            ++i;
        // Never split a surrogate pair.
        if (i > 0 && i < a.size() && a.at(i - 1).isHighSurrogate() && a.at(i).isLowSurrogate())
            --i;
        return i;
    }
    // Walk both strings one composed character sequence at a time and compare the sequences in
    // canonical decomposition.
    qsizetype ia = 0;
    qsizetype ib = 0;
    while (ia < a.size() && ib < b.size()) {
        const auto ra = composedCharacterSequenceAt(a, ia);
        const auto rb = composedCharacterSequenceAt(b, ib);
        const QStringView sa = QStringView(a).mid(ra.location, ra.length);
        const QStringView sb = QStringView(b).mid(rb.location, rb.length);
        // Comparing the raw units first spares two normalisations for sequences that are the same
        // anyway.
        if (sa != sb
            && normalizedString(sa, NormalizationForm::D)
                != normalizedString(sb, NormalizationForm::D))
            break;
        ia = ra.end();
        ib = rb.end();
    }
    return ia;
}

QString commonPrefix(const QString &a, const QString &b, bool literal)
{
    return a.left(commonPrefixLength(a, b, literal));
}

} // namespace Platform
