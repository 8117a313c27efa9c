#pragma once

#include "Platform/Foundation/Range.h"
#include "Platform/Text/StringCompare.h"

#include <QString>

#include <memory>

namespace Platform {

/*!
    \brief Finds \a target in \a range of \a text with the compare options; returns the range of
    the match in \a text (UTF-16 code units of the ORIGINAL string), or not found.

    - CaseInsensitiveSearch, DiacriticInsensitiveSearch, WidthInsensitiveSearch fold both texts;
      the match is mapped back through the folding, so "SS" finds "ß" as a range of length 1 and
      "é" finds a decomposed "e" + U+0301 as a range of length 2.
    - Without LiteralSearch canonically equivalent text matches, and a match only starts and ends
      between composed character sequences ("e" does not find the start of "é", a flag is not
      found inside another flag). With LiteralSearch the code units must be equal (after folding,
      when asked) and any position matches.
    - BackwardsSearch finds the last match; AnchoredSearch accepts only a match at the start of
      the range (at its end, with BackwardsSearch).
    - RegularExpressionSearch takes \a target as an ICU pattern (CaseInsensitiveSearch applies; the
      other folding options do not); an invalid pattern finds nothing.
    - NumericSearch and ForcedOrderingSearch do not matter to a search.

    An empty target finds nothing. \a range is clamped to the text; a not-found range finds
    nothing. Pure and thread-safe.
*/
Range rangeOfString(const QString &text, const QString &target, StringCompareOptions options,
                    Range range);
Range rangeOfString(const QString &text, const QString &target, StringCompareOptions options = 0);

/*!
    \brief Searches one text for one target many times, folding the text only once.

    find() gives what rangeOfString() gives for the same text, target, options and range, except
    that a range whose ends cut a composed character sequence searches only the whole sequences
    inside it. Use it for a loop of searches over one text (every hit of a target), which would
    fold the rest of the text again for each call of rangeOfString(). The searcher keeps a copy of
    the text (implicitly shared); it is not thread-safe, use one per thread.
*/
class TextSearcher
{
public:
    TextSearcher(const QString &text, const QString &target, StringCompareOptions options);
    // Another target in the text of \a other with its options: the folded text is made once
    // and shared by both (a search string typed key by key over one long text).
    TextSearcher(const TextSearcher &other, const QString &target);
    ~TextSearcher();
    TextSearcher(const TextSearcher &) = delete;
    TextSearcher &operator=(const TextSearcher &) = delete;

    Range find(Range range) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace Platform
