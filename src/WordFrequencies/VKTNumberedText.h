#pragma once

#include "Platform/Text/RegularExpression.h"

#include <QString>

#include <functional>

namespace VKTWordListRules {

/*!
    The first free text of the numbered series that \a base starts: \a base itself (\a fallback
    for an empty base or an empty stem), then the stem followed by \a suffix ("_%1", " (%1)")
    filled with n + 1, n + 2, …, where the first match of \a digitPattern in \a base (one digit
    captured) gives n and ends the stem, and without a match n is 1 and the stem is \a base.
    \a isTaken says whether a candidate is in use; the series has no upper bound.
*/
inline QString numberedFreeText(const QString &base, const QString &digitPattern,
                                const QString &fallback, const QString &suffix,
                                const std::function<bool(const QString &)> &isTaken)
{
    quint64 number = 1;
    QString stem = base;
    if (!base.isEmpty()) {
        const Platform::RegularExpression digit(digitPattern);
        if (const auto match = digit.firstMatch(base, Platform::Range { 0, base.size() })) {
            const Platform::Range digitRange = match->rangeAt(1);
            number = base.mid(digitRange.location, digitRange.length).toULongLong();
            stem = base.left(match->range().location);
        }
    }
    QString candidate = base;
    if (stem.isEmpty()) {
        stem = fallback;
        candidate = fallback;
    }
    while (isTaken(candidate))
        candidate = stem + suffix.arg(++number);
    return candidate;
}

} // namespace VKTWordListRules
