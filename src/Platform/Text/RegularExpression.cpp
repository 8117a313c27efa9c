#include "Platform/Text/RegularExpression.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/TextErrors.h"

#include <unicode/uchar.h>
#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <QStringView>

#include <array>
#include <bitset>

#include <limits>
#include <memory>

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
        match.ranges.clear();
        for (int group = 0; group <= d->groups; ++group) {
            const int64_t start = uregex_start64(matcher.get(), group, &status);
            const int64_t end = uregex_end64(matcher.get(), group, &status);
            match.ranges.append(start < 0 || U_FAILURE(status)
                                    ? Range::notFound()
                                    : Range { qint64(start), qint64(end - start) });
        }
        if (U_FAILURE(status))
            break;
        if (!visit(match))
            return true;
    }
    return !matchingStopped(d->pattern, budget, status, error);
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
    return searched.indexOf(*d->literal, 0, d->literalCase) >= 0
        || (d->literalCase == Qt::CaseInsensitive && holdsFoldingDifference(searched));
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
