/*
 * Decides how two variants compare: for equality, for order, for the string operators and for
 * sorting. Each public comparison first sorts its operands into families with family(), and only
 * then converts them, so a value is never turned into another kind to make a match; sortCompare()
 * alone relates two families, dates and numbers. String options become folding or search options
 * of the text library, while LIKE and MATCHES have matchers of their own. The only state kept
 * between calls is per thread: the last compiled regular expression and the collator.
 */
#include "Platform/ObjectStore/ValueComparison.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/FoldedText.h"
#include "Platform/Text/Normalization.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/StringCompare.h"
#include "Platform/Text/TextBoundaries.h"
#include "Platform/Text/TextSearch.h"

#include <QCollator>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Platform::ValueComparison {

namespace {

// Only the case and diacritic bits are carried over; the anchoring, direction and numeric flags
// are added by the callers that need them.
StringCompareOptions textOptions(StringOptions options)
{
    StringCompareOptions result = 0;
    if (options & CaseInsensitive)
        result |= CaseInsensitiveSearch;
    if (options & DiacriticInsensitive)
        result |= DiacriticInsensitiveSearch;
    return result;
}

// Without options the text passes unchanged, so such comparisons see the exact characters.
QString fold(const QString &text, StringOptions options)
{
    return options == NoStringOptions ? text : foldString(text, textOptions(options));
}

// Booleans and character types count as integers, so true equals 1 and both belong to the Number
// family.
bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Two integers compare as qint64, because a double holds whole numbers exactly only up to 2^53:
// 9007199254740993 and 9007199254740992 differ here, but would become the same double. As soon as
// one side is floating point, both are compared as doubles.
int compareNumbers(const QVariant &a, const QVariant &b)
{
    const bool aInt = isIntegerType(a.typeId()), bInt = isIntegerType(b.typeId());
    if (aInt && bInt) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Needs nothing but operator<; values where neither is less than the other count as equal.
template<typename T> int threeWay(const T &x, const T &y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

int compareNumeric(const QString &a, const QString &b)
{
    return compareStrings(a, b, NumericSearch);
}

// The folded positions where a match may start or end: between folded chunks, and between
// composed character sequences of the source. Ascending, from 0 to the end of the folded text.
std::vector<qsizetype> matchPositions(const QString &source, const FoldedText &folded)
{
    std::vector<qsizetype> positions;
    const qsizetype size = folded.text().size();
    // Runs up to and including the text's size, since the end of the text is itself a place where
    // a match may end.
    for (qsizetype index = 0; index <= size; ++index) {
        if (folded.isBoundary(index)
            && isComposedCharacterBoundary(source, folded.sourceStart(index))
            && isComposedCharacterBoundary(source, folded.sourceEnd(index)))
            positions.push_back(index);
    }
    return positions;
}

// LIKE over the folded text: '*' takes any run and '?' one composed character sequence; the
// rest of the pattern, folded as the text is, must match whole sequences.
bool wildcardMatch(const QString &source, const QString &pattern, StringCompareOptions options)
{
    const FoldedText folded(source, options);
    const QString &text = folded.text();
    const std::vector<qsizetype> positions = matchPositions(source, folded);
    // Turns an offset in the folded text into its index in positions, or -1 when no match may
    // start or end there. The binary search relies on positions being ascending.
    const auto slot = [&](qsizetype index) -> qsizetype {
        const auto it = std::lower_bound(positions.begin(), positions.end(), index);
        return it != positions.end() && *it == index ? it - positions.begin() : -1;
    };

    // The positions reachable after each part of the pattern.
    if (positions.empty() || positions.front() != 0)
        return false;
    // reachable[i] says whether the pattern read so far can use up the text exactly to
    // positions[i]. For "a*c" on "abc" the positions are 0 to 3: at first only 0 is reachable,
    // after "a" only 1, after "*" 1, 2 and 3, and after "c" only 3, the end, so it matches.
    // Keeping all the possible positions at once avoids backtracking, even with many stars.
    std::vector<char> reachable(positions.size(), 0), next(positions.size(), 0);
    reachable[0] = 1;
    qsizetype p = 0;
    while (p < pattern.size()) {
        std::fill(next.begin(), next.end(), 0);
        const QChar c = pattern.at(p);
        if (c == u'*') {
            ++p;
            // From the first reachable position on, everything becomes reachable, that position
            // included, so '*' also matches an empty run.
            bool any = false;
            for (size_t i = 0; i < positions.size(); ++i) {
                any = any || reachable[i];
                next[i] = any;
            }
        } else if (c == u'?') {
            ++p;
            // Stops one short of the last position, where no sequence is left for '?' to take.
            for (size_t i = 0; i + 1 < positions.size(); ++i) {
                if (reachable[i])
                    next[i + 1] = 1;
            }
        } else {
            // Takes the whole run up to the next wildcard. There is no escape character: '*' and
            // '?' act as wildcards wherever they stand, and a backslash is ordinary text.
            qsizetype end = p;
            while (end < pattern.size() && pattern.at(end) != u'*' && pattern.at(end) != u'?')
                ++end;
            // Folded with the same options as the text; otherwise a pattern with capitals could
            // not match text whose case was folded away.
            const QString literal = foldString(pattern.mid(p, end - p), options);
            p = end;
            for (size_t i = 0; i < positions.size(); ++i) {
                if (!reachable[i]
                    || !QStringView(text).mid(positions[i]).startsWith(QStringView(literal)))
                    continue;
                // Drops a match that ends inside a composed sequence: a plain "e" does not match
                // the first half of an "e" followed by a combining accent.
                if (const qsizetype at = slot(positions[i] + literal.size()); at >= 0)
                    next[size_t(at)] = 1;
            }
        }
        // The old row becomes the scratch row, which is cleared at the start of the next part.
        reachable.swap(next);
        // With no position reachable, no later part can match.
        if (std::find(reachable.begin(), reachable.end(), 1) == reachable.end())
            return false;
    }
    // The pattern must use up the whole text. An empty pattern leaves only position 0 reachable
    // and so matches only empty text.
    return reachable.back() != 0 && positions.back() == text.size();
}

// MATCHES: the pattern as given, in ICU syntax, against the whole text; [c] is the expression's
// case-insensitive option and [d] takes the diacritics off the text (never the pattern, whose
// escapes case folding would change). Compiled expressions are kept per thread for the rows of
// one evaluation.
bool regularExpressionMatch(const QString &subject, const QString &pattern, StringOptions options)
{
    const RegularExpression::Options expressionOptions
        = (options & CaseInsensitive) ? unsigned(RegularExpression::CaseInsensitive) : 0u;
    // Holds one expression, which serves the usual case of one pattern tested against many rows.
    // Being per thread, it needs no lock.
    thread_local RegularExpression cached;
    // The options are compared as well as the pattern, because the same pattern with and without
    // [c] compiles to different expressions.
    if (!cached.isValid() || cached.pattern() != pattern || cached.options() != expressionOptions) {
        Error error;
        cached = RegularExpression(pattern, expressionOptions, &error);
        if (!cached.isValid()) {
            TAVREL_LOG(lcPlatformObjectStore, Debug)
                << "MATCHES with an invalid expression matches nothing:"
                << error.localizedDescription();
            return false;
        }
    }
    // Only the subject loses its diacritics: under [d] the text "café" is matched as "cafe", so
    // the pattern "cafe" matches it and "café" does not.
    const QString text = (options & DiacriticInsensitive)
        ? normalizedString(foldString(subject, DiacriticInsensitiveSearch), NormalizationForm::C)
        : subject;
    Error error;
    // False can mean no match or a failed evaluation; only the error tells them apart, and a
    // failure is logged and then treated as no match.
    const bool matched = cached.matchesWholeText(text, &error);
    if (!matched && !error.isNull())
        TAVREL_LOG(lcPlatformObjectStore, Warning)
            << "MATCHES gives no match:" << error.localizedDescription();
    return matched;
}

} // namespace

bool isInteger(const QVariant &value)
{
    return isIntegerType(value.typeId());
}

// Depends on the type, not on emptiness: a null QString still has type QString and belongs to the
// String family.
bool isNil(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

// Nil is tested first, as an invalid variant has no type to look at. Types outside the known
// families end as Other, which equal() can compare but compare() cannot order.
Family family(const QVariant &value)
{
    if (isNil(value))
        return Family::Nil;
    const int type = value.typeId();
    if (isIntegerType(type) || type == QMetaType::Double || type == QMetaType::Float)
        return Family::Number;
    switch (type) {
    case QMetaType::QDateTime:
        return Family::Date;
    case QMetaType::QString:
        return Family::String;
    case QMetaType::QByteArray:
        return Family::Data;
    default:
        break;
    }
    // The type ID of a custom type is assigned at run time, so it cannot be a case label above.
    if (type == qMetaTypeId<ObjectID>())
        return Family::Object;
    if (isCollection(value))
        return Family::Collection;
    // A typed ID of a model class (it converts to its ObjectID).
    if (ObjectID::isSubtype(value.metaType()))
        return Family::Object;
    return Family::Other;
}

bool isCollection(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList
        || type == qMetaTypeId<QList<ObjectID>>();
}

// Gives the three collection types one common form. Anything else becomes a list of one element,
// and this includes nil, which gives one nil element and not an empty list.
QVariantList elements(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::QVariantList)
        return value.toList();
    if (type == QMetaType::QStringList) {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list += s;
        return list;
    }
    if (type == qMetaTypeId<QList<ObjectID>>()) {
        QVariantList list;
        for (const ObjectID &id : value.value<QList<ObjectID>>())
            list += QVariant::fromValue(id);
        return list;
    }
    return { value };
}

// Values of different families are unequal without any conversion: 1 does not equal "1". Two nils
// are equal.
bool equal(const QVariant &a, const QVariant &b, StringOptions options)
{
    const Family fa = family(a), fb = family(b);
    if (fa != fb)
        return false;
    switch (fa) {
    case Family::Nil:
        return true;
    case Family::Number:
        return compareNumbers(a, b) == 0;
    case Family::Date:
        // QDateTime compares moments, so the same instant given in two time zones is equal.
        return a.toDateTime() == b.toDateTime();
    case Family::String:
        return options == NoStringOptions
            ? a.toString() == b.toString()
            : fold(a.toString(), options) == fold(b.toString(), options);
    case Family::Data:
        return a.toByteArray() == b.toByteArray();
    case Family::Object:
        return a.value<ObjectID>() == b.value<ObjectID>();
    // Compared element by element in order, so (1, 2) differs from (2, 1), while a QStringList
    // equals a QVariantList of the same strings. The options reach down to strings in nested
    // lists.
    case Family::Collection: {
        const QVariantList x = elements(a), y = elements(b);
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!equal(x[i], y[i], options))
                return false;
        }
        return true;
    }
    case Family::Other:
        return a == b;
    }
    return false;
}

// Gives nullopt when the values have no order: for different families, and also for two nils,
// objects, collections or other values, even where equal() holds. Callers must handle that apart
// from 0.
std::optional<int> compare(const QVariant &a, const QVariant &b, StringOptions options)
{
    const Family fa = family(a), fb = family(b);
    if (fa != fb)
        return std::nullopt;
    switch (fa) {
    case Family::Number:
        return compareNumbers(a, b);
    case Family::Date:
        return threeWay(a.toDateTime(), b.toDateTime());
    case Family::String:
        if (options == NoStringOptions) {
            // QString::compare() may return any negative or positive number, so the result is
            // brought to -1, 0 or 1. The order is by code unit, not by language.
            const int c = a.toString().compare(b.toString());
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        return threeWay(fold(a.toString(), options), fold(b.toString(), options));
    case Family::Data:
        return threeWay(a.toByteArray(), b.toByteArray());
    default:
        return std::nullopt;
    }
}

// Both operands must be strings. Numbers and dates are not turned into text, so 12 does not begin
// with "1", and nil on either side gives false.
bool stringOperator(StringOperator op, const QVariant &subject, const QVariant &pattern,
                    StringOptions options)
{
    if (family(subject) != Family::String || family(pattern) != Family::String)
        return false;
    const QString text = subject.toString();
    const QString needle = pattern.toString();
    // Searches mind canonical equivalence and never end inside a composed character sequence;
    // an empty needle is found nowhere.
    const StringCompareOptions search = textOptions(options);
    switch (op) {
    case StringOperator::BeginsWith:
        // Anchoring allows a match only at the start of the text; with the backwards option added,
        // as for EndsWith, only at its end.
        return !rangeOfString(text, needle, search | AnchoredSearch).isNotFound();
    case StringOperator::EndsWith:
        return !rangeOfString(text, needle, search | AnchoredSearch | BackwardsSearch).isNotFound();
    case StringOperator::Contains:
        return !rangeOfString(text, needle, search).isNotFound();
    case StringOperator::Like:
        return wildcardMatch(text, needle, search);
    case StringOperator::Matches:
        // Gets the original options, not the search flags, since it applies [c] through the
        // expression and [d] through the text.
        return regularExpressionMatch(text, needle, options);
    }
    return false;
}

namespace {

// Follows SQLite's order of storage classes (NULL, numbers, text, blobs). Dates share the rank of
// numbers because the store keeps them as milliseconds.
int familyRank(Family family)
{
    switch (family) {
    case Family::Nil:
        return 0;
    case Family::Number:
    case Family::Date:
        return 1;
    case Family::String:
        return 2;
    case Family::Data:
        return 3;
    default:
        return 4;
    }
}

int localizedCompare(const QString &a, const QString &b)
{
    // Created at the first call on each thread and then reused, as building a collator for every
    // comparison of a sort would be costly.
    thread_local QCollator collator = [] {
        // Qt's collator compares code points in the C locale; take the root order (English has
        // no tailoring) as the localized standard comparison does.
        const QLocale locale
            = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
        QCollator c { locale };
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    const int c = collator.compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

// Unlike compare(), it answers for any pair, as a sort needs. Rank decides first, so nil comes
// before numbers and numbers before strings, and the comparison kind matters only when both values
// are strings.
int sortCompare(const QVariant &a, const QVariant &b, SortComparison comparison)
{
    const Family fa = family(a), fb = family(b);
    const int ra = familyRank(fa), rb = familyRank(fb);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (fa == Family::String && fb == Family::String) {
        const QString x = a.toString(), y = b.toString();
        int c = 0;
        switch (comparison) {
        case SortComparison::Plain:
            c = x.compare(y);
            break;
        case SortComparison::CaseInsensitive:
            c = compareStrings(x, y, CaseInsensitiveSearch);
            break;
        case SortComparison::Localized:
            c = localizedCompare(x, y);
            break;
        case SortComparison::LocalizedStandard:
            c = localizedStandardCompare(x, y);
            break;
        case SortComparison::Numeric:
            c = compareNumeric(x, y);
            break;
        case SortComparison::NumericCaseDiacriticInsensitive:
            c = compareStrings(x, y,
                               NumericSearch | CaseInsensitiveSearch | DiacriticInsensitiveSearch);
            break;
        }
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // The date is taken as milliseconds since 1970, its stored form: one second past the epoch
    // gives 1000 and sorts before the number 1500.
    if (fa == Family::Date && fb == Family::Number)
        return compareNumbers(QVariant(a.toDateTime().toMSecsSinceEpoch()), b);
    if (fa == Family::Number && fb == Family::Date)
        return compareNumbers(a, QVariant(b.toDateTime().toMSecsSinceEpoch()));
    // Handles two numbers, two dates or two byte arrays; strings have returned above, and other
    // pairs give nullopt and go on.
    if (const std::optional<int> c = compare(a, b))
        return *c;
    // Object IDs have no order for predicates, but sorting uses their own operator<.
    if (fa == Family::Object && fb == Family::Object) {
        const ObjectID x = a.value<ObjectID>(), y = b.value<ObjectID>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // What remains counts as a tie: two nils, two collections, or a mix such as an object and a
    // collection, which share the last rank.
    return 0;
}

} // namespace Platform::ValueComparison
