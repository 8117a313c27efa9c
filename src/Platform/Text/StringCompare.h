#pragma once

#include <QString>

class QLocale;

namespace Platform {

/*!
    \brief Options of string comparison and search. Combine them with `|`.

    CaseInsensitiveSearch, DiacriticInsensitiveSearch and WidthInsensitiveSearch fold the text
    before comparing; LiteralSearch compares UTF-16 code units as they stand (no canonical
    equivalence); NumericSearch compares runs of decimal digits (Unicode Nd, any script) by value.
    BackwardsSearch, AnchoredSearch and RegularExpressionSearch only matter to searches; the
    comparisons ignore them. ForcedOrderingSearch breaks the tie between strings that are equal
    only through folding, so that distinct strings never compare equal.
*/
enum StringCompareOption : unsigned {
    CaseInsensitiveSearch = 1,
    LiteralSearch = 2,
    BackwardsSearch = 4,
    AnchoredSearch = 8,
    NumericSearch = 64,
    DiacriticInsensitiveSearch = 128,
    WidthInsensitiveSearch = 256,
    ForcedOrderingSearch = 512,
    RegularExpressionSearch = 1024
};
using StringCompareOptions = unsigned;

// Folds case / diacritics / width as the options ask, without locale (NFD, drop Mn marks for
// diacritics, full case folding). The result is for equality and hashing.
// Without LiteralSearch the result is decomposed (NFD), so canonically equivalent strings fold to
// the same text even with no other option. Only the folding options and LiteralSearch matter.
QString foldString(const QString &text, StringCompareOptions options);

// The text in lower case by the full Unicode mappings of the root locale (no language rules):
// U+0130 becomes "i" followed by U+0307, a capital sigma that ends a word the final sigma
// (U+03C2). An empty text stays empty.
QString lowercaseString(const QString &text);

// -1, 0, 1. Without locale; NumericSearch compares digit runs by value ("Code 10" after "code 2").
// Text outside digit runs is ordered by UTF-16 code unit after folding. Runs of equal value but
// different leading zeros ("01", "1") compare equal unless ForcedOrderingSearch is given.
int compareStrings(const QString &a, const QString &b, StringCompareOptions options);

// Localized standard comparison (Finder-like: case-insensitive, numeric, current/given locale, ICU
// collator). The current locale is QLocale() (the application default). Accents still count ("e" <
// "é"); case does not. Thread-safe: each thread keeps its own collators.
int localizedStandardCompare(const QString &a, const QString &b);
int localizedStandardCompare(const QString &a, const QString &b, const QLocale &locale);
// Case-insensitive comparison in the current locale with the ICU collator; digits are compared as
// characters, not by value.
int localizedCaseInsensitiveCompare(const QString &a, const QString &b);
int localizedCaseInsensitiveCompare(const QString &a, const QString &b, const QLocale &locale);

} // namespace Platform
