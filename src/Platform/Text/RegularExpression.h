#pragma once

#include "Platform/Foundation/Range.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class Error;

/*!
    \brief One match: the range of the whole match and of each capture group.

    rangeAt(0) is the whole match; a group that took no part in the match has a not-found range.
    Ranges are UTF-16 code units of the searched text.
*/
struct RegularExpressionMatch
{
    QList<Range> ranges;

    Range range() const { return rangeAt(0); }
    Range rangeAt(int group) const
    {
        return group >= 0 && group < ranges.size() ? ranges.at(group) : Range::notFound();
    }
    int numberOfRanges() const { return int(ranges.size()); }
};

/*!
    \brief A compiled regular expression in ICU syntax (not PCRE: `\N{name}`, set operations
    `[[a-z]--[aeiou]]`, `\X` for a composed character sequence, possessive quantifiers).

    Matching never changes the object: every search works on its own matcher cloned from the
    compiled pattern, so one RegularExpression may be used from several threads at once. Copies
    share the compiled pattern.

    An invalid pattern gives an invalid object (isValid() false) that matches nothing, and a
    Platform::Error in CocoaErrorDomain with code FormattingError, whose description names the
    problem and its offset and whose InvalidValueErrorKey holds the pattern.

    Each match may take a bounded number of engine steps: about five million saved backtracking
    states plus forty per code unit of the searched range. A match that needs more (a pattern
    that backtracks exponentially, like `(a+)+b` against a run of "a") stops the search with a
    Platform::Error in CocoaErrorDomain with code FormattingError that says so, and its pattern
    under InvalidValueErrorKey. The budget is per match, so an enumeration of many matches over
    a long text is not cut short, and its visitor can end it between matches.

    Searches take a range of the text (clamped to it); `^`, `$` and `\b` see the range's ends as
    the text's ends, and nothing outside the range is looked at (ICU's default, anchoring and
    opaque bounds). Texts are searched up to 2^31 - 1 code units.

        Platform::Error error;
        const RegularExpression words(u"\\b\\p{Lu}\\w+"_s, 0, &error);
        for (const auto &match : words.matches(text))
            use(match.range());
*/
class RegularExpression
{
public:
    enum Option : unsigned {
        CaseInsensitive = 1,
        AllowCommentsAndWhitespace = 2,
        IgnoreMetacharacters = 4,
        DotMatchesLineSeparators = 8,
        AnchorsMatchLines = 16,
        UseUnixLineSeparators = 32,
        UseUnicodeWordBoundaries = 64,
        // Every match by ICU itself (the reference the other ways of matching, below, are
        // checked against).
        IcuOnly = 128,
    };
    // How enumerateMatches() matches a range (engineForRange()).
    enum class Engine {
        Icu,
        // A literal pattern: its occurrences as QString finds them.
        Literal,
        // PCRE2 (QRegularExpression with Unicode properties), for a pattern PCRE2 reads as ICU
        // does, over a range that holds none of the characters on which the two could differ.
        Pcre,
    };
    using Options = unsigned;

    // The invalid expression.
    RegularExpression();
    RegularExpression(const QString &pattern, Options options = 0, Error *error = nullptr);

    bool isValid() const;
    QString pattern() const;
    Options options() const;
    // The number of capture groups; 0 for an invalid expression.
    int numberOfCaptureGroups() const;

    // Calls \a visit with each match in \a range, in order, until it returns false. Returns false
    // and sets \a error when the match engine gives up (a pattern that overflows its backtracking
    // stack, or a match that takes too many steps, see below); the matches already reported
    // stand. An invalid expression reports nothing and returns true.
    bool enumerateMatches(const QString &text, Range range,
                          const std::function<bool(const RegularExpressionMatch &)> &visit,
                          Error *error = nullptr) const;

    // What enumerateMatchesInRanges() does after a match.
    enum class RangeVisit {
        NextMatch,
        NextRange,
        Stop,
    };
    // Calls \a visit with each match in each of \a ranges of \a text (with the range's index), in
    // order, as enumerateMatches() over each range alone would: each match has its own step
    // budget, and a range's ends are the pattern's ends. The engine's matcher is made once for
    // all the ranges, not once each, which counts when the ranges are many and short. \a visit
    // answers whether to go on in the same range, go on with the next one or stop. Returns false
    // and sets \a error when the match engine gives up (no range after it is searched); the
    // matches already reported stand.
    bool enumerateMatchesInRanges(
        const QString &text, const QList<Range> &ranges,
        const std::function<RangeVisit(qsizetype index, const RegularExpressionMatch &)> &visit,
        Error *error = nullptr) const;

    // False only when no match can lie in \a range of \a text (the expression is invalid, or a
    // text all its matches hold is not there, see enumerateMatches()); true otherwise. Cheap: a
    // search of the range with QString at most.
    bool mayMatch(const QString &text, Range range) const;
    // The position of the next occurrence, at or after \a from, of a text every match holds, as
    // mayMatch() looks for it; -1 when there is none (no match lies after \a from); \a from
    // itself when the expression has no such text or the text may hold it in a form QString
    // does not find. -1 for an invalid expression.
    qint64 indexOfRequiredText(const QString &text, qint64 from) const;
    // Which way enumerateMatches() matches \a range of \a text; the matches are ICU's whichever
    // it is.
    Engine engineForRange(const QString &text, Range range) const;

    // True when the expression matches the whole of \a text. False for an invalid expression,
    // and false with \a error set when the match engine gives up.
    bool matchesWholeText(const QString &text, Error *error = nullptr) const;

    QList<RegularExpressionMatch> matches(const QString &text, Range range,
                                          Error *error = nullptr) const;
    QList<RegularExpressionMatch> matches(const QString &text) const;
    std::optional<RegularExpressionMatch> firstMatch(const QString &text, Range range,
                                                     Error *error = nullptr) const;
    // The range of the first match; not found when there is none.
    Range rangeOfFirstMatch(const QString &text, Range range) const;
    qsizetype numberOfMatches(const QString &text, Range range) const;

    // \a literal with every character that has a meaning in a pattern escaped, so that the
    // result matches \a literal itself.
    static QString escapedPattern(const QString &literal);

private:
    bool enumeratePcre(const QString &text, Range range,
                       const std::function<bool(const RegularExpressionMatch &)> &visit) const;
    bool enumerateLiteral(const QString &text, Range range,
                          const std::function<bool(const RegularExpressionMatch &)> &visit) const;

    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace Platform
