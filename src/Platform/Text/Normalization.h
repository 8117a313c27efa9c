#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

namespace Platform {

/*!
    Unicode normalisation (ICU). C and D are the canonical forms (composed and decomposed), KC and
    KD the compatibility forms. Lengths change: every index into a normalised copy is an index into
    that copy, in UTF-16 code units. Unpaired surrogates pass through unchanged.
*/
enum class NormalizationForm { C, D, KC, KD };

// The text in \a form. On an ICU failure (never expected) logs and returns the text unchanged.
QString normalizedString(QStringView text, NormalizationForm form);

// True when \a text is already in \a form (a full check, not the quick one).
bool isNormalized(QStringView text, NormalizationForm form);

} // namespace Platform
