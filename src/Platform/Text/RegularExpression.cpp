#include "Platform/Text/RegularExpression.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/TextErrors.h"

#include <unicode/uchar.h>
#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <vector>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
namespace Platform {

namespace {

constexpr qint64 MaxIcuLength = 0x7fffffff;

uint32_t icuFlags(RegularExpression::Options options)
{
    uint32_t flags = 0;
    if (options & RegularExpression::CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & RegularExpression::AllowCommentsAndWhitespace)
        flags |= UREGEX_COMMENTS;
    if (options & RegularExpression::IgnoreMetacharacters)
        flags |= UREGEX_LITERAL;
    if (options & RegularExpression::DotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;
    if (options & RegularExpression::AnchorsMatchLines)
        flags |= UREGEX_MULTILINE;
    if (options & RegularExpression::UseUnixLineSeparators)
        flags |= UREGEX_UNIX_LINES;
    if (options & RegularExpression::UseUnicodeWordBoundaries)
        flags |= UREGEX_UWORD;
    return flags;
}

Error matchingError(const QString &pattern, UErrorCode status)
{
    return Error::make(CocoaErrorDomain, FormattingError,
                       QStringLiteral("The regular expression could not be matched (%1).")
                           .arg(QString::fromLatin1(u_errorName(status))),
                       { { InvalidValueErrorKey, pattern } });
}

Error tooManyStepsError(const QString &pattern)
{
    return Error::make(CocoaErrorDomain, FormattingError,
                       QStringLiteral("The regular expression “%1” was stopped because matching it "
                                      "takes too many steps.")
                           .arg(pattern),
                       { { InvalidValueErrorKey, pattern } });
}

// Owns a matcher for one search.
struct MatcherCloser
{
    void operator()(URegularExpression *matcher) const { uregex_close(matcher); }
};
using Matcher = std::unique_ptr<URegularExpression, MatcherCloser>;

// The steps one match may take. Backtracking can take exponential time ("(a+)+b" against a run of
// "a"), so each match (each step of an enumeration, or a whole-text match) gets a budget of
// engine ticks (ICU counts one tick per 10,000 saved states), which grows with the length of the
// searched range so that a search of a long text does not run out. Enumerations stay stoppable
// between matches through their visitor.
constexpr int32_t BaseTickBudget = 500;
constexpr qint64 UnitsPerExtraTick = 256;

struct StepBudget
{
    int32_t limit = BaseTickBudget;
    int32_t start = 0; // the engine's tick count when the current match began
    int32_t seen = 0; // the last tick count the engine reported
    bool exceeded = false;

    explicit StepBudget(qint64 length)
        : limit(int32_t(std::min<qint64>(BaseTickBudget + length / UnitsPerExtraTick,
                                         std::numeric_limits<int32_t>::max() / 2)))
    { }
    void beginMatch() { start = seen; }

    static UBool onTick(const void *context, int32_t ticks)
    {
        auto *budget = static_cast<StepBudget *>(const_cast<void *>(context));
        budget->seen = ticks;
        if (ticks - budget->start < budget->limit)
            return true;
        budget->exceeded = true;
        return false;
    }
};

// The ranges of the match \a matcher stands on, group 0 and each of \a groups after it, into
// \a match; a group that took part in nothing is not found. False where ICU failed.
bool takeMatchGroups(URegularExpression *matcher, int groups, RegularExpressionMatch &match,
                     UErrorCode &status)
{
    match.ranges.clear();
    for (int group = 0; group <= groups; ++group) {
        const int64_t start = uregex_start64(matcher, group, &status);
        const int64_t end = uregex_end64(matcher, group, &status);
        match.ranges.append(start < 0 || U_FAILURE(status)
                                ? Range::notFound()
                                : Range { qint64(start), qint64(end - start) });
    }
    return U_SUCCESS(status);
}

// Whether a search stopped before its end, out of steps or refused by ICU; then logs it and sets
// \a error.
bool matchingStopped(const QString &pattern, const StepBudget &budget, UErrorCode status,
                     Error *error)
{
    if (budget.exceeded) {
        TAVREL_LOG(lcPlatformText, Warning)
            << "Regular expression matching stopped after too many steps:" << pattern;
        setError(error, tooManyStepsError(pattern));
        return true;
    }
    if (U_FAILURE(status)) {
        TAVREL_LOG(lcPlatformText, Warning)
            << "Regular expression matching stopped:" << pattern << u_errorName(status);
        setError(error, matchingError(pattern, status));
        return true;
    }
    return false;
}

// Sets \a matcher to \a range of \a text, reporting to \a budget; false (with \a status set)
// when ICU refuses.
bool prepareMatcher(URegularExpression *matcher, const QString &text, Range range,
                    StepBudget &budget, UErrorCode &status)
{
    uregex_setText(matcher, reinterpret_cast<const UChar *>(text.utf16()),
                   int32_t(std::min<qint64>(text.size(), MaxIcuLength)), &status);
    uregex_setRegion64(matcher, range.location, range.end(), &status);
    uregex_setMatchCallback(matcher, &StepBudget::onTick, &budget, &status);
    return U_SUCCESS(status);
}

// A matcher for \a pattern over \a range of \a text that reports to \a budget; null (with
// \a status set) when ICU refuses.
Matcher openMatcher(const URegularExpression *compiled, const QString &text, Range range,
                    StepBudget &budget, UErrorCode &status)
{
    Matcher matcher(uregex_clone(compiled, &status));
    if (U_FAILURE(status))
        return nullptr;
    if (!prepareMatcher(matcher.get(), text, range, budget, status))
        return nullptr;
    return matcher;
}

/*!
    Matchers of whole-text matches, kept per thread for the next match of the same expression: a
    clone costs allocations that a caller matching word after word would pay for every word. A
    matcher is taken out while in use, so a match inside a match gets one of its own, and is kept
    under the expression's own data (a weak reference, so a matcher is never handed to another
    expression that later takes the same address).
*/
class MatcherCache
{
public:
    Matcher take(const std::shared_ptr<const void> &owner)
    {
        for (Entry &entry : m_entries) {
            if (entry.matcher && sameOwner(entry.owner, owner))
                return std::move(entry.matcher);
        }
        return nullptr;
    }

    void give(const std::shared_ptr<const void> &owner, Matcher matcher)
    {
        // Drop the references to the caller's text and budget before the matcher waits here.
        static const UChar nothing[1] = { 0 };
        UErrorCode status = U_ZERO_ERROR;
        uregex_setText(matcher.get(), nothing, 0, &status);
        uregex_setMatchCallback(matcher.get(), nullptr, nullptr, &status);
        if (U_FAILURE(status))
            return;
        Entry *free = nullptr;
        for (Entry &entry : m_entries) {
            if (!entry.matcher || entry.owner.expired()) {
                free = &entry;
                break;
            }
        }
        if (!free) {
            free = &m_entries[m_next];
            m_next = (m_next + 1) % m_entries.size();
        }
        free->owner = owner;
        free->matcher = std::move(matcher);
    }

private:
    struct Entry
    {
        std::weak_ptr<const void> owner;
        Matcher matcher;
    };

    static bool sameOwner(const std::weak_ptr<const void> &kept,
                          const std::shared_ptr<const void> &owner)
    {
        return !kept.expired() && !kept.owner_before(owner) && !owner.owner_before(kept);
    }

    std::array<Entry, 16> m_entries;
    size_t m_next = 0;
};

MatcherCache &matcherCache()
{
    thread_local MatcherCache cache;
    return cache;
}

// The text a pattern stands for when it is a literal as escapedPattern() writes one: letters,
// digits, the low line and every character from U+0080, unescaped, and every other printable
// ASCII character, the space and the tab escaped. None for any other pattern.
std::optional<QString> literalOfPattern(const QString &pattern, RegularExpression::Options options)
{
    if (options
        & (RegularExpression::AllowCommentsAndWhitespace | RegularExpression::IgnoreMetacharacters))
        return std::nullopt;
    QString literal;
    literal.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char16_t u = pattern.at(i).unicode();
        const bool plain = u >= 0x80 || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z')
            || (u >= u'A' && u <= u'Z') || u == u'_';
        if (plain) {
            literal += QChar(u);
            continue;
        }
        if (u != u'\\' || i + 1 == pattern.size())
            return std::nullopt;
        const char16_t escaped = pattern.at(++i).unicode();
        const bool special = escaped < 0x80 && escaped > 0x20
            && !(escaped >= u'0' && escaped <= u'9') && !(escaped >= u'a' && escaped <= u'z')
            && !(escaped >= u'A' && escaped <= u'Z') && escaped != u'_';
        if (!special && escaped != u' ' && escaped != u'\t')
            return std::nullopt;
        literal += QChar(escaped);
    }
    return literal;
}

bool isAsciiAlphanumeric(char16_t u)
{
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// ASCII punctuation that stands for itself outside a set when written unescaped (outside the
// comments mode, where the space and "#" do not).
bool isLiteralPunctuation(char16_t u)
{
    return QStringView(u" !\"#%&',-/:;<=>@`~").contains(QChar(u));
}

// ASCII punctuation that a backslash makes stand for itself, as escapedPattern() writes it.
bool isEscapedPunctuation(char16_t u)
{
    return u == u' ' || u == u'\t'
        || (u > 0x20 && u < 0x7f && !isAsciiAlphanumeric(u) && u != u'_');
}

/*
    A text every match of \a pattern holds: the longest run (one code unit at least, so that the
    ":" of "(.+?):" counts) of plain characters at the top level of a pattern without
    alternatives there, each taken once (not followed by a quantifier). Plain are letters,
    digits and every character from U+0080 but the surrogates, written as themselves, the ASCII
    punctuation that stands for itself unescaped, and ASCII punctuation escaped. Groups, the
    non-capturing "(?:" and the named "(?<name>" among them, are skipped whole. Whatever the
    scan cannot be sure of gives none: inline options and every other "(?" group (look-arounds,
    atomic groups, comments), quoting, unbalanced brackets; other escapes are skipped with the
    letters and digits after them (so "\u0041" is not read as "0041"), sets whole.
*/
std::optional<QString> requiredTextOfPattern(const QString &pattern,
                                             RegularExpression::Options options)
{
    if (const std::optional<QString> literal = literalOfPattern(pattern, options))
        return literal;
    if (options
        & (RegularExpression::AllowCommentsAndWhitespace | RegularExpression::IgnoreMetacharacters))
        return std::nullopt;
    const qsizetype n = pattern.size();
    QString best;
    QString run;
    auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    auto isQuantifier = [&](qsizetype i) {
        if (i >= n)
            return false;
        const char16_t u = pattern.at(i).unicode();
        return u == u'?' || u == u'*' || u == u'+' || u == u'{';
    };
    // The code units of the escape at \a i before any letters, digits or braces of its own: a
    // control escape ("\cX") takes the character after its letter whatever it is ("\c[" and
    // "\c]" are not brackets).
    auto escapeLength
        = [&](qsizetype i) -> qsizetype { return i + 1 < n && pattern.at(i + 1) == u'c' ? 3 : 2; };
    // Skips an escape at \a i (the backslash); the index after it.
    auto skipEscape = [&](qsizetype i) -> qsizetype {
        i += escapeLength(i);
        if (i < n && (pattern.at(i) == u'{' || pattern.at(i) == u'<')) {
            const QChar close = pattern.at(i) == u'{' ? u'}' : u'>';
            while (i < n && pattern.at(i) != close)
                ++i;
            return i < n ? i + 1 : -1;
        }
        while (i < n && isAsciiAlphanumeric(pattern.at(i).unicode()))
            ++i;
        return i;
    };
    // Skips a set from its "[" at \a i; the index after its "]", -1 when it does not close.
    auto skipSet = [&](qsizetype i) -> qsizetype {
        int depth = 0;
        while (i < n) {
            const char16_t u = pattern.at(i).unicode();
            if (u == u'\\') {
                i += escapeLength(i);
                continue;
            }
            if (u == u'[') {
                ++depth;
                ++i;
                // A "]" right after the opening (or after "^") stands for itself.
                if (i < n && pattern.at(i) == u'^')
                    ++i;
                if (i < n && pattern.at(i) == u']')
                    ++i;
                continue;
            }
            ++i;
            if (u == u']' && --depth == 0)
                return i;
        }
        return -1;
    };
    if (pattern.contains(QStringLiteral("\\Q")))
        return std::nullopt;
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t u = pattern.at(i).unicode();
        if (u == u'\\' && i + 1 < n && isEscapedPunctuation(pattern.at(i + 1).unicode())) {
            if (depth == 0 && !isQuantifier(i + 2))
                run += pattern.at(i + 1);
            else
                endRun();
            i += 2;
            continue;
        }
        if (u == u'\\') {
            endRun();
            i = skipEscape(i);
            if (i < 0)
                return std::nullopt;
            continue;
        }
        if (u == u'[') {
            endRun();
            i = skipSet(i);
            if (i < 0)
                return std::nullopt;
            continue;
        }
        if (u == u'{') {
            // The bounds of a quantifier.
            endRun();
            while (i < n && pattern.at(i) != u'}')
                ++i;
            if (i == n)
                return std::nullopt;
            ++i;
            continue;
        }
        if (u == u'(') {
            endRun();
            ++depth;
            ++i;
            if (i < n && pattern.at(i) == u'?') {
                // Only groups that match as plain ones do: "(?:" and "(?<name>".
                if (i + 1 < n && pattern.at(i + 1) == u':') {
                    i += 2;
                    continue;
                }
                if (i + 2 >= n || pattern.at(i + 1) != u'<'
                    || !QChar::isLetter(pattern.at(i + 2).unicode())
                    || pattern.at(i + 2).unicode() >= 0x80)
                    return std::nullopt;
                i += 2;
                while (i < n && isAsciiAlphanumeric(pattern.at(i).unicode()))
                    ++i;
                if (i == n || pattern.at(i) != u'>')
                    return std::nullopt;
                ++i;
            }
            continue;
        }
        if (u == u')') {
            endRun();
            if (--depth < 0)
                return std::nullopt;
            ++i;
            continue;
        }
        if (u == u'|' && depth == 0)
            return std::nullopt;
        const bool plain
            = ((isAsciiAlphanumeric(u) || u == u'_' || u >= 0x80) && !QChar::isSurrogate(u))
            || isLiteralPunctuation(u);
        if (depth == 0 && plain && !isQuantifier(i + 1)) {
            run += QChar(u);
        } else {
            endRun();
        }
        ++i;
    }
    if (depth != 0)
        return std::nullopt;
    endRun();
    if (best.isEmpty())
        return std::nullopt;
    return best;
}

/*
    The code units whose case folding in the engine (full folding) is not the one code unit that
    QString's case-insensitive search compares (ß folds to "ss", ẞ and İ likewise), and the
    surrogates. Where neither a literal nor a text holds one of them, the engine matches the
    literal ignoring case exactly where QString finds it ignoring case.
*/
const std::bitset<0x10000> &foldingDiffers()
{
    static const std::bitset<0x10000> differs = [] {
        std::bitset<0x10000> set;
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (QChar::isSurrogate(c)) {
                set.set(c);
                continue;
            }
            const UChar unit = UChar(c);
            UChar folded[8];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = u_strFoldCase(folded, 8, &unit, 1, U_FOLD_CASE_DEFAULT, &status);
            if (U_FAILURE(status) || length != 1
                || folded[0] != QChar(char16_t(c)).toCaseFolded().unicode())
                set.set(c);
        }
        return set;
    }();
    return differs;
}

bool holdsFoldingDifference(QStringView text)
{
    const std::bitset<0x10000> &differs = foldingDiffers();
    for (const QChar c : text) {
        // ASCII folds alike in both.
        if (c.unicode() >= 0x80 && differs[c.unicode()])
            return true;
    }
    return false;
}

bool holdsAnyOf(const std::bitset<0x10000> &units, QStringView text)
{
    for (const QChar c : text) {
        if (units[c.unicode()])
            return true;
    }
    return false;
}

QString icuFolded(QStringView text)
{
    QString folded(text.size() * 3 + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length
        = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), int32_t(folded.size()),
                        reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()),
                        U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return {};
    folded.truncate(length);
    return folded;
}

/*
    Of the code units that fold differently in the engine and in QString (foldingDiffers()),
    those that can take part in a match of \a literal (which holds none of them) ignoring case in
    either: a unit whose full folding in the engine lies within the literal's folding (ß, folding
    to "ss", within "strasse"), or whose folding in QString is one of the literal's folded code
    units. A unit that does neither is part of no match in either, so a text holding it finds the
    literal exactly where QString finds it. None when no unit can take part.

    Why: the engine compares the full folding of the text with that of the literal and fails a
    match that ends inside the folding of one text character; QString compares the simple
    folding of each code unit with that of the literal's unit at the same place.
*/
std::shared_ptr<const std::bitset<0x10000>> relevantFoldingDifferences(const QString &literal)
{
    const QString folded = icuFolded(literal);
    if (folded.isEmpty())
        return std::make_shared<const std::bitset<0x10000>>(foldingDiffers());
    QSet<char16_t> qtFolded;
    for (const QChar c : literal)
        qtFolded.insert(c.toCaseFolded().unicode());
    const std::bitset<0x10000> &differs = foldingDiffers();
    auto relevant = std::make_shared<std::bitset<0x10000>>();
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (!differs[c])
            continue;
        const char16_t unit = char16_t(c);
        if (QChar::isSurrogate(unit)) {
            // Both compare a surrogate only with a surrogate, and the literal holds none.
            continue;
        }
        const QString own = icuFolded(QStringView(&unit, 1));
        if (own.isEmpty() || folded.contains(own)
            || qtFolded.contains(QChar(unit).toCaseFolded().unicode()))
            relevant->set(c);
    }
    if (relevant->none())
        return nullptr;
    return relevant;
}

// --- Matching with PCRE2 (QRegularExpression) where it means what the engine means ---------

constexpr char32_t CodePointEnd = 0x110000;

// A set of code points.
using CodePoints = std::vector<bool>;

bool isLineTerminator(char32_t c)
{
    return c == 0x0a || c == 0x0b || c == 0x0c || c == 0x0d || c == 0x85 || c == 0x2028
        || c == 0x2029;
}

// Every code point but the surrogates, in order: each matcher's members are found in one pass.
const QString &everyCodePoint()
{
    static const QString text = [] {
        std::u32string all;
        all.reserve(CodePointEnd);
        for (char32_t c = 0; c < CodePointEnd; ++c) {
            if (c < 0xd800 || c > 0xdfff)
                all.push_back(c);
        }
        return QString::fromUcs4(all.data(), qsizetype(all.size()));
    }();
    return text;
}

void markCodePoints(const QString &text, qsizetype from, qsizetype to, CodePoints &members)
{
    for (qsizetype i = from; i < to;) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < to) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            i += 2;
        } else {
            ++i;
        }
        members[c] = true;
    }
}

/*
    The code points on which the engine and PCRE2 disagree about one code point matcher (a
    character, ".", a class escape or a set, written as in the pattern): the members each finds
    in everyCodePoint() with "(?:matcher)+", compared. None when either refuses the matcher or
    the engine matches anything but whole single code points. Kept for the process.
*/
std::optional<std::vector<char32_t>> disagreementsOf(const QString &matcher, bool ignoreCase)
{
    static QMutex mutex;
    static QHash<QString, std::optional<std::vector<char32_t>>> kept;
    const QString key = (ignoreCase ? u"i"_s : u"c"_s) + matcher;
    {
        QMutexLocker locker(&mutex);
        if (const auto found = kept.constFind(key); found != kept.cend())
            return *found;
    }
    const auto result = [&]() -> std::optional<std::vector<char32_t>> {
        const QString &all = everyCodePoint();
        const QString runs = u"(?:"_s + matcher + u")+"_s;
        CodePoints icu(CodePointEnd, false);
        {
            UParseError parseError {};
            UErrorCode status = U_ZERO_ERROR;
            Matcher engine(
                uregex_open(reinterpret_cast<const UChar *>(runs.utf16()), int32_t(runs.size()),
                            ignoreCase ? UREGEX_CASE_INSENSITIVE : 0, &parseError, &status));
            if (U_FAILURE(status))
                return std::nullopt;
            uregex_setText(engine.get(), reinterpret_cast<const UChar *>(all.utf16()),
                           int32_t(all.size()), &status);
            while (U_SUCCESS(status) && uregex_findNext(engine.get(), &status)) {
                const int32_t start = uregex_start(engine.get(), 0, &status);
                const int32_t end = uregex_end(engine.get(), 0, &status);
                if (U_FAILURE(status))
                    return std::nullopt;
                markCodePoints(all, start, end, icu);
            }
            if (U_FAILURE(status))
                return std::nullopt;
        }
        CodePoints pcre(CodePointEnd, false);
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (ignoreCase)
            options |= QRegularExpression::CaseInsensitiveOption;
        const QRegularExpression expression(runs, options);
        if (!expression.isValid())
            return std::nullopt;
        for (auto matches = expression.globalMatch(all); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            markCodePoints(all, match.capturedStart(), match.capturedEnd(), pcre);
        }
        std::vector<char32_t> differ;
        for (char32_t c = 0; c < CodePointEnd; ++c) {
            if (icu[c] != pcre[c])
                differ.push_back(c);
        }
        return differ;
    }();
    QMutexLocker locker(&mutex);
    kept.insert(key, result);
    return result;
}

// The code points whose full case folding in the engine is not their simple one (ß to "ss"):
// ignoring case, the engine may match them against several characters of a pattern, PCRE2 not.
const std::vector<char32_t> &foldsToSeveral()
{
    static const std::vector<char32_t> several = [] {
        std::vector<char32_t> found;
        for (char32_t c = 0; c < CodePointEnd; ++c) {
            if (!u_hasBinaryProperty(UChar32(c), UCHAR_CHANGES_WHEN_CASEFOLDED))
                continue;
            UChar units[2];
            int32_t length = 0;
            U16_APPEND_UNSAFE(units, length, UChar32(c));
            UChar folded[8];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t n = u_strFoldCase(folded, 8, units, length, U_FOLD_CASE_DEFAULT, &status);
            UChar simple[2];
            int32_t simpleLength = 0;
            U16_APPEND_UNSAFE(simple, simpleLength, u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
            if (U_FAILURE(status) || n != simpleLength || !std::equal(folded, folded + n, simple))
                found.push_back(c);
        }
        return found;
    }();
    return several;
}

// What the engine passes over when it looks for a word boundary (combining marks and format
// characters), so that "\b" lies elsewhere than in PCRE2 around them.
const std::vector<char32_t> &skippedByWordBoundaries()
{
    static const std::vector<char32_t> skipped = [] {
        std::vector<char32_t> found;
        for (char32_t c = 0; c < CodePointEnd; ++c) {
            if (u_hasBinaryProperty(UChar32(c), UCHAR_GRAPHEME_EXTEND)
                || u_charType(UChar32(c)) == U_FORMAT_CHAR)
                found.push_back(c);
        }
        return found;
    }();
    return skipped;
}

/*
    What a pattern is made of, read by a parser that knows only a part of the syntax, the part
    where the engine and PCRE2 read a pattern alike: characters (letters, digits, the low line,
    every character from U+0080 but the surrogates, the punctuation that stands for itself, any
    ASCII punctuation escaped, "\t"), ".", "\w", "\W", "\d", "\D", "\s", "\S", sets of those
    with ranges and "^", "^", "$", "\b", "\B", groups "(", "(?:", "(?>", look-arounds,
    alternatives, and quantifiers ("*", "+", "?", "{n}", "{n,}", "{n,m}" up to 100, greedy, lazy
    or possessive) on one code point matcher only. Anything else (other escapes, quoting, inline
    options, back references, named groups, nested sets, a quantified group) gives none.
*/
struct PcrePlan
{
    // The code point matchers, as written.
    QStringList matchers;
    bool wordBoundaries = false;
    // Quantifiers whose bounds differ, how many ways the alternatives multiply, and the fixed
    // work of one attempt (the pattern's length and the repetitions of bounded quantifiers).
    int variable = 0;
    double alternatives = 1;
    double work = 0;
};

bool isSetLiteral(char16_t u)
{
    return isAsciiAlphanumeric(u) || u == u'_' || (u >= 0x80 && !QChar::isSurrogate(u));
}

std::optional<PcrePlan> pcrePlanOf(const QString &pattern, bool ignoreCase)
{
    PcrePlan plan;
    const qsizetype n = pattern.size();
    const std::vector<char32_t> &several = foldsToSeveral();
    auto foldsAlike = [&](char32_t c) {
        return !ignoreCase || !std::binary_search(several.cbegin(), several.cend(), c);
    };
    // The alternatives of each open group, the top level first.
    QList<int> groups { 1 };
    // Whether the last item may take a quantifier, and whether one was just read.
    bool quantifiable = false;
    qsizetype i = 0;
    // A quantifier at \a i: its bounds; none when it is not one of the accepted forms.
    auto readQuantifier = [&](qsizetype &at, int &low, int &high) -> bool {
        const char16_t u = pattern.at(at).unicode();
        if (u == u'*' || u == u'+' || u == u'?') {
            low = u == u'+' ? 1 : 0;
            high = u == u'?' ? 1 : -1;
            ++at;
        } else {
            ++at;
            auto number = [&](int &value) {
                const qsizetype start = at;
                value = 0;
                while (at < n && isAsciiAlphanumeric(pattern.at(at).unicode())
                       && pattern.at(at).isDigit() && at - start < 4) {
                    value = value * 10 + (pattern.at(at).unicode() - u'0');
                    ++at;
                }
                return at > start && value <= 100;
            };
            if (!number(low))
                return false;
            high = low;
            if (at < n && pattern.at(at) == u',') {
                ++at;
                if (at < n && pattern.at(at) == u'}')
                    high = -1;
                else if (!number(high) || high < low)
                    return false;
            }
            if (at >= n || pattern.at(at) != u'}')
                return false;
            ++at;
        }
        if (at < n && (pattern.at(at) == u'?' || pattern.at(at) == u'+'))
            ++at;
        return true;
    };
    while (i < n) {
        const char16_t u = pattern.at(i).unicode();
        if (u == u'*' || u == u'+' || u == u'?' || u == u'{') {
            if (!quantifiable)
                return std::nullopt;
            int low = 0;
            int high = 0;
            if (!readQuantifier(i, low, high))
                return std::nullopt;
            if (high != low)
                ++plan.variable;
            if (high > 0)
                plan.work += high;
            quantifiable = false;
            if (i < n
                && (pattern.at(i) == u'*' || pattern.at(i) == u'+' || pattern.at(i) == u'?'
                    || pattern.at(i) == u'{'))
                return std::nullopt;
            continue;
        }
        quantifiable = false;
        if (QChar::isSurrogate(u))
            return std::nullopt;
        if (u == u'\\') {
            if (i + 1 >= n)
                return std::nullopt;
            const char16_t e = pattern.at(i + 1).unicode();
            i += 2;
            if (e == u'b' || e == u'B') {
                plan.wordBoundaries = true;
            } else if (e == u'w' || e == u'W' || e == u'd' || e == u'D' || e == u's' || e == u'S') {
                plan.matchers.append(pattern.mid(i - 2, 2));
                quantifiable = true;
            } else if (e == u't' || (isEscapedPunctuation(e) && e != u' ' && e != u'\t')) {
                // Neither has a case.
                quantifiable = true;
            } else {
                return std::nullopt;
            }
            continue;
        }
        if (u == u'[') {
            const qsizetype start = i++;
            if (i < n && pattern.at(i) == u'^')
                ++i;
            if (i < n && pattern.at(i) == u']')
                return std::nullopt;
            // The last literal read, for a range.
            std::optional<char16_t> last;
            bool closed = false;
            while (i < n) {
                const char16_t c = pattern.at(i).unicode();
                if (c == u']') {
                    ++i;
                    closed = true;
                    break;
                }
                if (c == u'\\') {
                    if (i + 1 >= n)
                        return std::nullopt;
                    const char16_t e = pattern.at(i + 1).unicode();
                    i += 2;
                    if (e == u'w' || e == u'W' || e == u'd' || e == u'D' || e == u's'
                        || e == u'S') {
                        last.reset();
                        continue;
                    }
                    if (!isEscapedPunctuation(e) || e == u' ' || e == u'\t')
                        return std::nullopt;
                    last = e;
                    continue;
                }
                if (c == u'-') {
                    // Only between two characters, the first not already the end of a range.
                    if (!last || i + 1 >= n)
                        return std::nullopt;
                    char16_t high = pattern.at(i + 1).unicode();
                    qsizetype next = i + 2;
                    if (high == u'\\') {
                        if (i + 2 >= n || !isEscapedPunctuation(pattern.at(i + 2).unicode())
                            || pattern.at(i + 2) == u' ' || pattern.at(i + 2) == u'\t')
                            return std::nullopt;
                        high = pattern.at(i + 2).unicode();
                        next = i + 3;
                    } else if (!isSetLiteral(high)) {
                        return std::nullopt;
                    }
                    if (high < *last)
                        return std::nullopt;
                    if (ignoreCase) {
                        const auto from
                            = std::lower_bound(several.cbegin(), several.cend(), char32_t(*last));
                        if (from != several.cend() && *from <= char32_t(high))
                            return std::nullopt;
                    }
                    last.reset();
                    i = next;
                    // "a-b-c" reads differently in the two.
                    if (i < n && pattern.at(i) == u'-')
                        return std::nullopt;
                    continue;
                }
                if (!isSetLiteral(c) || !foldsAlike(c))
                    return std::nullopt;
                last = c;
                ++i;
            }
            if (!closed)
                return std::nullopt;
            plan.matchers.append(pattern.mid(start, i - start));
            quantifiable = true;
            continue;
        }
        if (u == u'(') {
            ++i;
            if (i < n && pattern.at(i) == u'?') {
                const QStringView rest = QStringView(pattern).mid(i);
                if (rest.startsWith(u"?:") || rest.startsWith(u"?=") || rest.startsWith(u"?!")
                    || rest.startsWith(u"?>"))
                    i += 2;
                else if (rest.startsWith(u"?<=") || rest.startsWith(u"?<!"))
                    i += 3;
                else
                    return std::nullopt;
            }
            groups.append(1);
            continue;
        }
        if (u == u')') {
            if (groups.size() < 2)
                return std::nullopt;
            plan.alternatives *= groups.takeLast();
            ++i;
            // No quantified group: its repetitions could multiply the work without bound.
            continue;
        }
        if (u == u'|') {
            ++groups.last();
            ++i;
            continue;
        }
        if (u == u'^' || u == u'$') {
            ++i;
            continue;
        }
        if (u == u'.') {
            plan.matchers.append(u"."_s);
            quantifiable = true;
            ++i;
            continue;
        }
        const bool plain = isAsciiAlphanumeric(u) || u == u'_' || u == u' ' || u >= 0x80
            || isLiteralPunctuation(u);
        if (!plain || !foldsAlike(u))
            return std::nullopt;
        if (ignoreCase && (u >= 0x80 || QChar::isLetter(u)))
            plan.matchers.append(QString(QChar(u)));
        quantifiable = true;
        ++i;
    }
    if (groups.size() != 1)
        return std::nullopt;
    plan.alternatives *= groups.first();
    plan.work += double(n) + 1;
    return plan;
}

// The longest range PCRE2 is given for \a plan: the engine's steps for one match within the
// range stay under its smallest budget (five million), bounded by 2 (n + 1)^(v + 1) A W for a
// range of n code units (v variable quantifiers, A the product of the alternatives, W the fixed
// work), so that it never gives up on a match PCRE2 finds.
qint64 pcreLengthLimit(const PcrePlan &plan)
{
    constexpr double Steps = 5e6;
    const double perStart = Steps / (2 * plan.alternatives * plan.work);
    if (perStart < 1)
        return 0;
    return qint64(std::floor(std::pow(perStart, 1.0 / (plan.variable + 1)))) - 1;
}

struct PcreMatching
{
    QRegularExpression expression;
    // The code points a range must not hold for PCRE2 to match it as the engine does.
    CodePoints unsure;
    qint64 lengthLimit = 0;

    bool suits(QStringView text) const
    {
        if (text.size() > lengthLimit)
            return false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text.at(i).unicode();
            if (QChar::isSurrogate(c)) {
                if (!QChar::isHighSurrogate(c) || i + 1 == text.size()
                    || !text.at(i + 1).isLowSurrogate())
                    return false;
                c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                ++i;
            }
            if (unsure[c])
                return false;
        }
        return true;
    }
};

std::shared_ptr<const PcreMatching> pcreMatchingOf(const QString &pattern,
                                                   RegularExpression::Options options, int groups)
{
    if (options & ~(RegularExpression::CaseInsensitive | RegularExpression::AnchorsMatchLines))
        return nullptr;
    const bool ignoreCase = options & RegularExpression::CaseInsensitive;
    const std::optional<PcrePlan> plan = pcrePlanOf(pattern, ignoreCase);
    if (!plan)
        return nullptr;
    auto matching = std::make_shared<PcreMatching>();
    matching->lengthLimit = pcreLengthLimit(*plan);
    if (matching->lengthLimit <= 0)
        return nullptr;
    QRegularExpression::PatternOptions pcreOptions
        = QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption;
    if (ignoreCase)
        pcreOptions |= QRegularExpression::CaseInsensitiveOption;
    matching->expression = QRegularExpression(pattern, pcreOptions);
    if (!matching->expression.isValid() || matching->expression.captureCount() != groups)
        return nullptr;
    matching->expression.optimize();
    CodePoints &unsure = matching->unsure;
    unsure.assign(CodePointEnd, false);
    auto add = [&unsure](const std::vector<char32_t> &points) {
        for (const char32_t c : points)
            unsure[c] = true;
    };
    for (char32_t c = 0; c < 0x2030; ++c) {
        if (isLineTerminator(c))
            unsure[c] = true;
    }
    QStringList matchers = plan->matchers;
    if (plan->wordBoundaries) {
        matchers.append(u"\\w"_s);
        add(skippedByWordBoundaries());
    }
    if (ignoreCase)
        add(foldsToSeveral());
    matchers.removeDuplicates();
    for (const QString &matcher : std::as_const(matchers)) {
        const std::optional<std::vector<char32_t>> differ = disagreementsOf(matcher, ignoreCase);
        if (!differ)
            return nullptr;
        add(*differ);
    }
    return matching;
}
} // namespace

struct RegularExpression::Data
{
    QString pattern;
    Options options = 0;
    // The compiled pattern; only ever cloned, never matched with, so it is safe to share.
    Matcher compiled;
    int groups = 0;
    // A text every match holds (a literal pattern's whole text), which a range must hold (as
    // QString finds it) for the engine to be asked; none where that might miss a match.
    std::optional<QString> literal;
    Qt::CaseSensitivity literalCase = Qt::CaseSensitive;
    // Ignoring case: the code units that, in a range, may let the engine and QString differ on
    // the literal (relevantFoldingDifferences()); none when no unit can.
    std::shared_ptr<const std::bitset<0x10000>> literalDiffers;
    // The pattern is the literal itself (as escapedPattern() writes one) and holds no surrogate:
    // its matches are the literal's occurrences as QString finds them, one after the other,
    // wherever the range holds none of literalDiffers.
    bool wholeLiteral = false;
    // PCRE2's matching of the same pattern, where it means the same (pcreMatchingOf()).
    std::shared_ptr<const PcreMatching> pcre;

    // Whether QString may miss an occurrence of the literal the engine finds in \a text, or
    // find one it does not.
    bool foldingMayDiffer(QStringView text) const
    {
        return literalCase == Qt::CaseInsensitive && literalDiffers
            && holdsAnyOf(*literalDiffers, text);
    }
};

RegularExpression::RegularExpression() = default;

RegularExpression::RegularExpression(const QString &pattern, Options options, Error *error)
{
    auto data = std::make_shared<Data>();
    data->pattern = pattern;
    data->options = options;
    UParseError parseError {};
    UErrorCode status = U_ZERO_ERROR;
    if (pattern.size() > MaxIcuLength) {
        status = U_REGEX_PATTERN_TOO_BIG;
    } else {
        data->compiled.reset(uregex_open(reinterpret_cast<const UChar *>(pattern.utf16()),
                                         int32_t(pattern.size()), icuFlags(options), &parseError,
                                         &status));
    }
    if (U_FAILURE(status) || !data->compiled) {
        TAVREL_LOG(lcPlatformText, Debug)
            << "Invalid regular expression" << pattern << u_errorName(status);
        const QString description = QStringLiteral("The value “%1” is invalid: %2 at offset %3.")
                                        .arg(pattern, QString::fromLatin1(u_errorName(status)))
                                        .arg(parseError.offset);
        setError(error,
                 Error::make(CocoaErrorDomain, FormattingError, description,
                             { { InvalidValueErrorKey, pattern } }));
        data->compiled.reset();
    } else {
        data->groups = uregex_groupCount(data->compiled.get(), &status);
        data->literal = requiredTextOfPattern(pattern, options);
        if (options & CaseInsensitive) {
            data->literalCase = Qt::CaseInsensitive;
            if (data->literal && holdsFoldingDifference(*data->literal))
                data->literal.reset();
            if (data->literal)
                data->literalDiffers = relevantFoldingDifferences(*data->literal);
        }
        if (!(options & IcuOnly))
            data->pcre = pcreMatchingOf(pattern, options, data->groups);
        if (data->literal) {
            const std::optional<QString> whole = literalOfPattern(pattern, options);
            data->wholeLiteral = !(options & IcuOnly) && whole && !whole->isEmpty()
                && *whole == *data->literal
                && std::none_of(whole->cbegin(), whole->cend(),
                                [](QChar c) { return c.isSurrogate(); });
        }
    }
    d = std::move(data);
}

bool RegularExpression::isValid() const
{
    return d && d->compiled;
}

QString RegularExpression::pattern() const
{
    return d ? d->pattern : QString();
}

RegularExpression::Options RegularExpression::options() const
{
    return d ? d->options : 0;
}

int RegularExpression::numberOfCaptureGroups() const
{
    return isValid() ? d->groups : 0;
}

bool RegularExpression::enumerateMatches(
    const QString &text, Range range,
    const std::function<bool(const RegularExpressionMatch &)> &visit, Error *error) const
{
    if (!isValid() || range.isNotFound())
        return true;
    range = clampedRange(range, std::min<qint64>(text.size(), MaxIcuLength));
    // Both look for the text every match holds themselves.
    const QStringView searched = QStringView(text).mid(range.location, range.length);
    if (d->wholeLiteral && !d->foldingMayDiffer(searched))
        return enumerateLiteral(text, range, visit);
    if (d->pcre && d->pcre->suits(searched))
        return enumeratePcre(text, range, visit);
    if (!mayMatch(text, range))
        return true;

    UErrorCode status = U_ZERO_ERROR;
    StepBudget budget(range.length);
    const Matcher matcher = openMatcher(d->compiled.get(), text, range, budget, status);
    if (!matcher)
        return setError(error, matchingError(d->pattern, status));

    RegularExpressionMatch match;
    for (;;) {
        budget.beginMatch();
        if (!uregex_findNext(matcher.get(), &status))
            break;
        if (!takeMatchGroups(matcher.get(), d->groups, match, status))
            break;
        if (!visit(match))
            return true;
    }
    return !matchingStopped(d->pattern, budget, status, error);
}

bool RegularExpression::enumerateMatchesInRanges(
    const QString &text, const QList<Range> &ranges,
    const std::function<RangeVisit(qsizetype index, const RegularExpressionMatch &)> &visit,
    Error *error) const
{
    if (!isValid())
        return true;
    const qint64 searchable = std::min<qint64>(text.size(), MaxIcuLength);
    qsizetype index = 0;
    bool stopped = false;
    // For the literal and PCRE2 ways, as enumerateMatches() takes them: true to go on in the
    // range.
    const std::function<bool(const RegularExpressionMatch &)> visitInRange
        = [&](const RegularExpressionMatch &match) {
              const RangeVisit next = visit(index, match);
              stopped = next == RangeVisit::Stop;
              return next == RangeVisit::NextMatch;
          };
    Matcher matcher;
    RegularExpressionMatch match;
    for (; index < ranges.size() && !stopped; ++index) {
        if (ranges.at(index).isNotFound())
            continue;
        const Range range = clampedRange(ranges.at(index), searchable);
        const QStringView searched = QStringView(text).mid(range.location, range.length);
        if (d->wholeLiteral && !d->foldingMayDiffer(searched)) {
            enumerateLiteral(text, range, visitInRange);
            continue;
        }
        if (d->pcre && d->pcre->suits(searched)) {
            enumeratePcre(text, range, visitInRange);
            continue;
        }
        if (!mayMatch(text, range))
            continue;

        UErrorCode status = U_ZERO_ERROR;
        // A budget of its own for each range, as a matcher of its own would have: setting the
        // text and the region resets the engine's step count.
        StepBudget budget(range.length);
        if (!matcher) {
            matcher.reset(uregex_clone(d->compiled.get(), &status));
            if (U_FAILURE(status)) {
                matcher.reset();
                return setError(error, matchingError(d->pattern, status));
            }
        }
        if (!prepareMatcher(matcher.get(), text, range, budget, status))
            return setError(error, matchingError(d->pattern, status));
        bool left = false;
        for (;;) {
            budget.beginMatch();
            if (!uregex_findNext(matcher.get(), &status))
                break;
            if (!takeMatchGroups(matcher.get(), d->groups, match, status))
                break;
            if (!visitInRange(match)) {
                left = true;
                break;
            }
        }
        if (!left && matchingStopped(d->pattern, budget, status, error))
            return false;
    }
    return true;
}

bool RegularExpression::mayMatch(const QString &text, Range range) const
{
    if (!isValid() || range.isNotFound())
        return false;
    if (!d->literal)
        return true;
    range = clampedRange(range, std::min<qint64>(text.size(), MaxIcuLength));
    // A text every match holds that QString does not find in the range is not there for the
    // engine either, unless the range holds a code unit the two fold differently.
    const QStringView searched = QStringView(text).mid(range.location, range.length);
    return searched.indexOf(*d->literal, 0, d->literalCase) >= 0 || d->foldingMayDiffer(searched);
}

qint64 RegularExpression::indexOfRequiredText(const QString &text, qint64 from) const
{
    if (!isValid())
        return -1;
    from = std::clamp<qint64>(from, 0, text.size());
    if (!d->literal || (d->literalCase == Qt::CaseInsensitive && d->literalDiffers))
        return from;
    return text.indexOf(*d->literal, from, d->literalCase);
}

RegularExpression::Engine RegularExpression::engineForRange(const QString &text, Range range) const
{
    if (!isValid() || range.isNotFound())
        return Engine::Icu;
    range = clampedRange(range, std::min<qint64>(text.size(), MaxIcuLength));
    const QStringView searched = QStringView(text).mid(range.location, range.length);
    if (d->wholeLiteral && !d->foldingMayDiffer(searched))
        return Engine::Literal;
    if (d->pcre && d->pcre->suits(searched))
        return Engine::Pcre;
    return Engine::Icu;
}

// The matches PCRE2 finds in the range, taken one after the other as the engine goes on: from
// the end of the match before, one code point further after an empty one.
bool RegularExpression::enumeratePcre(
    const QString &text, Range range,
    const std::function<bool(const RegularExpressionMatch &)> &visit) const
{
    const QStringView searched = QStringView(text).mid(range.location, range.length);
    const QRegularExpression &expression = d->pcre->expression;
    RegularExpressionMatch match;
    qsizetype from = 0;
    while (from <= searched.size()) {
        const QRegularExpressionMatch found = expression.match(searched, from);
        if (!found.hasMatch())
            break;
        match.ranges.clear();
        for (int group = 0; group <= d->groups; ++group) {
            const qsizetype start = found.capturedStart(group);
            match.ranges.append(
                start < 0 ? Range::notFound()
                          : Range { range.location + start, found.capturedLength(group) });
        }
        if (!visit(match))
            return true;
        const qsizetype end = found.capturedEnd(0);
        if (end > found.capturedStart(0)) {
            from = end;
            continue;
        }
        if (end >= searched.size())
            break;
        from = end + (searched.at(end).isHighSurrogate() && end + 1 < searched.size() ? 2 : 1);
    }
    return true;
}

// The matches of a whole literal where QString finds it as the engine does: each occurrence
// after the end of the one before, as the engine goes on after a match.
bool RegularExpression::enumerateLiteral(
    const QString &text, Range range,
    const std::function<bool(const RegularExpressionMatch &)> &visit) const
{
    const QStringView searched = QStringView(text).mid(range.location, range.length);
    const qsizetype length = d->literal->size();
    RegularExpressionMatch match;
    for (qsizetype at = searched.indexOf(*d->literal, 0, d->literalCase); at >= 0;
         at = searched.indexOf(*d->literal, at + length, d->literalCase)) {
        match.ranges = { Range { range.location + at, length } };
        if (!visit(match))
            return true;
    }
    return true;
}

bool RegularExpression::matchesWholeText(const QString &text, Error *error) const
{
    if (!isValid() || text.size() > MaxIcuLength)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    StepBudget budget(text.size());
    Matcher matcher = matcherCache().take(d);
    if (!matcher || !prepareMatcher(matcher.get(), text, { 0, text.size() }, budget, status)) {
        status = U_ZERO_ERROR;
        matcher = openMatcher(d->compiled.get(), text, { 0, text.size() }, budget, status);
    }
    if (!matcher)
        return setError(error, matchingError(d->pattern, status));
    const bool matched = uregex_matches64(matcher.get(), -1, &status);
    if (matchingStopped(d->pattern, budget, status, error))
        return false;
    matcherCache().give(d, std::move(matcher));
    return matched;
}

QList<RegularExpressionMatch> RegularExpression::matches(const QString &text, Range range,
                                                         Error *error) const
{
    QList<RegularExpressionMatch> result;
    enumerateMatches(
        text, range,
        [&](const RegularExpressionMatch &match) {
            result.append(match);
            return true;
        },
        error);
    return result;
}

QList<RegularExpressionMatch> RegularExpression::matches(const QString &text) const
{
    return matches(text, { 0, text.size() });
}

std::optional<RegularExpressionMatch> RegularExpression::firstMatch(const QString &text,
                                                                    Range range, Error *error) const
{
    std::optional<RegularExpressionMatch> result;
    enumerateMatches(
        text, range,
        [&](const RegularExpressionMatch &match) {
            result = match;
            return false;
        },
        error);
    return result;
}

Range RegularExpression::rangeOfFirstMatch(const QString &text, Range range) const
{
    const auto match = firstMatch(text, range);
    return match ? match->range() : Range::notFound();
}

qsizetype RegularExpression::numberOfMatches(const QString &text, Range range) const
{
    qsizetype count = 0;
    enumerateMatches(text, range, [&](const RegularExpressionMatch &) {
        ++count;
        return true;
    });
    return count;
}

QString RegularExpression::escapedPattern(const QString &literal)
{
    QString out;
    out.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        const char16_t u = c.unicode();
        // Every ASCII character that is neither a letter, a digit nor a low line may have a
        // meaning (now or in the comments mode); a backslash before one of them always means
        // the character itself. Letters and digits must never be escaped.
        const bool special = u < 0x80 && u > 0x20 && !(u >= u'0' && u <= u'9')
            && !(u >= u'a' && u <= u'z') && !(u >= u'A' && u <= u'Z') && u != u'_';
        if (special || u == u' ' || u == u'\t')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace Platform
