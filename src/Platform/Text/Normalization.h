#pragma once

#include <QString>
#include <QStringView>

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

// The longest prefix of \a a that is canonically equivalent to a prefix of \a b, as a length in
// UTF-16 code units of \a a. The prefix ends between two composed character sequences of both
// strings ("é" never half-matches "e"). With \a literal the code units are compared as they stand.
qsizetype commonPrefixLength(const QString &a, const QString &b, bool literal = false);

// The prefix itself: a.left(commonPrefixLength(a, b, literal)).
QString commonPrefix(const QString &a, const QString &b, bool literal = false);

} // namespace Platform
