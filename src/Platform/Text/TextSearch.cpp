/*
 * Searches text in one of three ways: by regular expression, by plain code-unit comparison when
 * the options need no folding, or in a folded copy whose hits are mapped back to the source.
 * rangeOfString chooses the way and prepares everything for a single call. TextSearcher makes the
 * same choice in its constructor and keeps the compiled pattern or the folded text and needle, so
 * that find only has to search.
 */
#include "Platform/Text/TextSearch.h"

#include "Platform/Text/FoldedText.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/TextBoundaries.h"

namespace Platform {

namespace {

RegularExpression::Options regularExpressionOptions(StringCompareOptions options)
{
    return (options & CaseInsensitiveSearch) ? unsigned(RegularExpression::CaseInsensitive) : 0u;
}

// Forwards, the first match decides and the enumeration stops; if anchored, it must start the
// range. Backwards, all matches are visited and the last one that qualifies is kept.
Range regularExpressionSearch(const RegularExpression &expression, const QString &text,
                              StringCompareOptions options, Range range)
{
    const bool backwards = options & BackwardsSearch;
    const bool anchored = options & AnchoredSearch;
    Range found = Range::notFound();
    expression.enumerateMatches(text, range, [&](const RegularExpressionMatch &match) {
        const Range hit = match.range();
        if (!backwards) {
            if (!anchored || hit.location == range.location)
                found = hit;
            return false;
        }
        if (!anchored || hit.end() == range.end())
            found = hit;
        return true;
    });
    if (backwards && anchored && found.end() != range.end())
        return Range::notFound();
    return found;
}

// Expects a clamped range and a target that is not empty. Indexes are relative to the slice, so
// the range start is added back: "bc" in "abcabc" within {2, 4} is found at 2 and returned as {4,
// 2}.
Range literalSearch(const QString &text, const QString &target, StringCompareOptions options,
                    Range range)
{
    const QStringView within = QStringView(text).mid(range.location, range.length);
    const bool backwards = options & BackwardsSearch;
    qsizetype index = -1;
    if (options & AnchoredSearch) {
        if (backwards ? within.endsWith(target) : within.startsWith(target))
            index = backwards ? within.size() - target.size() : 0;
    } else {
        index = backwards ? within.lastIndexOf(target) : within.indexOf(target);
    }
    if (index < 0)
        return Range::notFound();
    return { range.location + index, target.size() };
}

// Finds \a needle (folded) in folded.text()[from, to) and maps the hit back to \a text.
Range findFolded(const QString &text, const FoldedText &folded, const QString &needle,
                 StringCompareOptions options, qsizetype from, qsizetype to)
{
    const QStringView haystack = QStringView(folded.text()).mid(from, to - from);
    const qsizetype length = needle.size();
    // This also keeps the start positions computed from the end for backwards searches from going
    // negative.
    if (length == 0 || length > haystack.size())
        return Range::notFound();

    const bool literal = options & LiteralSearch;
    const bool backwards = options & BackwardsSearch;
    // A candidate counts when both of its ends map back to the source: they lie between folded
    // chunks and, without LiteralSearch, between composed character sequences of the source.
    auto accept = [&](qsizetype index, Range &result) {
        index += from;
        // When "ß" is folded to "ss", a needle "s" matches half of it; that hit ends inside the
        // chunk and is refused, as no source range corresponds to it.
        if (!folded.isBoundary(index) || !folded.isBoundary(index + length))
            return false;
        const qsizetype start = folded.sourceStart(index);
        const qsizetype end = folded.sourceEnd(index + length);
        if (!literal
            && (!isComposedCharacterBoundary(text, start)
                || !isComposedCharacterBoundary(text, end)))
            return false;
        result = { start, end - start };
        return true;
    };

    Range result = Range::notFound();
    if (options & AnchoredSearch) {
        const qsizetype index = backwards ? haystack.size() - length : 0;
        if (haystack.mid(index, length) == needle && accept(index, result))
            return result;
        return Range::notFound();
    }
    // After a refused hit the search moves on by one unit, not by the needle's length, because a
    // good hit may overlap it. With "sßs" folded to "ssss", needle "ss" is refused at 0 but
    // accepted at 1, which maps back to the "ß".
    if (!backwards) {
        for (qsizetype index = haystack.indexOf(needle); index >= 0;
             index = haystack.indexOf(needle, index + 1)) {
            if (accept(index, result))
                return result;
        }
        return Range::notFound();
    }
    // Starts at the last position where the needle fits. A refused hit at 0 makes start -1 and
    // ends the loop; lastIndexOf would take a negative position as counted from the end.
    for (qsizetype start = haystack.size() - length; start >= 0;) {
        const qsizetype index = haystack.lastIndexOf(needle, start);
        if (index < 0)
            break;
        if (accept(index, result))
            return result;
        start = index - 1;
    }
    return Range::notFound();
}

} // namespace

Range rangeOfString(const QString &text, const QString &target, StringCompareOptions options,
                    Range range)
{
    // A not-found range is turned away before clamping, which is meant for real ranges.
    if (target.isEmpty() || range.isNotFound())
        return Range::notFound();
    range = clampedRange(range, text.size());
    if (options & RegularExpressionSearch)
        return regularExpressionSearch(RegularExpression(target, regularExpressionOptions(options)),
                                       text, options, range);
    if (FoldedText::isIdentity(options))
        return literalSearch(text, target, options, range);
    // Only the range is folded, so the whole folded text is searched, yet hits come back as
    // indexes into the full text.
    const FoldedText folded(text, range.location, range.end(), options);
    return findFolded(text, folded, foldString(target, options), options, 0, folded.text().size());
}

Range rangeOfString(const QString &text, const QString &target, StringCompareOptions options)
{
    return rangeOfString(text, target, options, { 0, text.size() });
}

// For a target that is not empty, the fields tell find which way to search: a set expression comes
// first, then a folded text, and with neither the search is literal.
struct TextSearcher::Data
{
    QString text;
    QString target;
    StringCompareOptions options = 0;
    // Shared between searchers over the same text and options, and const so that none can change
    // it for another.
    std::shared_ptr<const FoldedText> folded;
    QString needle;
    std::optional<RegularExpression> expression;
};

TextSearcher::TextSearcher(const QString &text, const QString &target, StringCompareOptions options)
    : d(std::make_unique<Data>())
{
    d->text = text;
    d->target = target;
    d->options = options;
    // Nothing is prepared for an empty target, as find returns before it looks at the other
    // fields.
    if (target.isEmpty())
        return;
    if (options & RegularExpressionSearch) {
        d->expression.emplace(target, regularExpressionOptions(options));
    } else if (!FoldedText::isIdentity(options)) {
        d->folded = std::make_shared<const FoldedText>(text, options);
        d->needle = foldString(target, options);
    }
}

TextSearcher::TextSearcher(const TextSearcher &other, const QString &target)
    : d(std::make_unique<Data>())
{
    d->text = other.d->text;
    d->target = target;
    d->options = other.d->options;
    // Copied before the test for an empty target, so that a searcher with no target still passes
    // the folding on to the next one made from it.
    d->folded = other.d->folded;
    if (target.isEmpty())
        return;
    if (d->options & RegularExpressionSearch) {
        d->expression.emplace(target, regularExpressionOptions(d->options));
    } else if (!FoldedText::isIdentity(d->options)) {
        // The other searcher has no folded text if its own target was empty and it inherited none.
        // The one made here is not handed back to it.
        if (!d->folded)
            d->folded = std::make_shared<const FoldedText>(d->text, d->options);
        d->needle = foldString(target, d->options);
    }
}

// Defined here because unique_ptr needs the complete Data type to delete it.
TextSearcher::~TextSearcher() = default;

Range TextSearcher::find(Range range) const
{
    if (d->target.isEmpty() || range.isNotFound())
        return Range::notFound();
    range = clampedRange(range, d->text.size());
    if (d->expression)
        return regularExpressionSearch(*d->expression, d->text, d->options, range);
    if (!d->folded)
        return literalSearch(d->text, d->target, d->options, range);
    // Both ends are translated into folded positions, taking in only what lies whole inside the
    // range. When the range cuts a sequence and holds no whole one, the end can fall before the
    // start, and nothing is found.
    const qsizetype from = d->folded->foldedIndex(range.location, true);
    const qsizetype to = d->folded->foldedIndex(range.end(), false);
    if (to < from)
        return Range::notFound();
    return findFolded(d->text, *d->folded, d->needle, d->options, from, to);
}

} // namespace Platform
