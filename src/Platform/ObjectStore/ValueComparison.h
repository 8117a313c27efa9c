#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace Platform {

/*!
    \brief The one set of value comparisons behind predicates and sorting.

    Predicates evaluated in memory, the SQL functions and collations the store registers, and
    in-memory sorting all call these, so that a predicate or a sort gives the same answer in
    memory and in the store.

    Values are QVariants in the store's value forms: nil (invalid), numbers (bool, integers,
    double), QDateTime, QString, QByteArray, Platform::ObjectID and lists of them. Numbers compare
    by value across kinds; values of different families never compare equal, and ordering them
    is undefined (an ordering comparison across families is false).
*/
namespace ValueComparison {

// String options of comparison predicates: [c], [d], [cd].
enum StringOption : unsigned { NoStringOptions = 0, CaseInsensitive = 1, DiacriticInsensitive = 2 };
using StringOptions = unsigned;

enum class Family { Nil, Number, Date, String, Data, Object, Collection, Other };

bool isNil(const QVariant &value);
// True for bool and the integer types (not for double).
bool isInteger(const QVariant &value);
Family family(const QVariant &value);
bool isCollection(const QVariant &value);
// The elements of a list, set or ObjectID list value; a single value for anything else.
QVariantList elements(const QVariant &value);

// Equality as predicates see it: nil equals nil only; numbers by value; strings exactly, or
// folded under \a options.
bool equal(const QVariant &a, const QVariant &b, StringOptions options = NoStringOptions);
// -1, 0 or 1; nullopt when either is nil or the families differ (or are not ordered).
std::optional<int> compare(const QVariant &a, const QVariant &b,
                           StringOptions options = NoStringOptions);

enum class StringOperator { BeginsWith, EndsWith, Contains, Like, Matches };
// False when either side is not a string. BEGINSWITH, ENDSWITH, CONTAINS and LIKE search as
// Platform::rangeOfString() does: canonically equivalent text matches, a match starts and ends
// between composed character sequences, and an empty pattern is found nowhere (LIKE '' matches
// only the empty string). LIKE takes '*' (any run) and '?' (one composed character sequence).
// MATCHES is an ICU regular expression (Platform::RegularExpression), never folded, that must
// match the whole text: [c] is its case-insensitive option, [d] takes the diacritics off the
// text. An invalid expression, or one that takes too many steps, matches nothing.
bool stringOperator(StringOperator op, const QVariant &subject, const QVariant &pattern,
                    StringOptions options);

// The sort comparisons of Platform::SortDescriptor.
enum class SortComparison {
    Plain, // numbers by value, strings by UTF-16 code unit
    CaseInsensitive, // strings folded for case, locale-free
    Localized, // strings with the current locale's collation
    LocalizedStandard, // Finder-like: current locale, case-insensitive, digit runs by value
    Numeric, // locale-free, digit runs by value
    // locale-free, case- and diacritic-insensitive, digit runs by value (the entity lists' order
    // by name: "file9" before "File10", "é" the same as "e")
    NumericCaseDiacriticInsensitive,
};
// A total order for sorting: nil first, then numbers and dates, then strings, then data, then
// anything else; within a family by value. Ties are 0.
int sortCompare(const QVariant &a, const QVariant &b, SortComparison comparison);

} // namespace ValueComparison
} // namespace Platform
