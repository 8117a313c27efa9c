#include "Platform/Text/TextSearch.h"

#include "Platform/Text/FoldedText.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/TextBoundaries.h"

namespace Platform {

namespace {

TextRange regularExpressionSearch(const QString &text, const QString &pattern,
                                  StringCompareOptions options, TextRange range)
{
    const RegularExpression expression(
        pattern, (options & CaseInsensitiveSearch) ? unsigned(RegularExpression::CaseInsensitive) : 0u);
    const bool backwards = options & BackwardsSearch;
    const bool anchored = options & AnchoredSearch;
    TextRange found = TextRange::notFound();
    expression.enumerateMatches(text, range, [&](const RegularExpressionMatch &match) {
        const TextRange hit = match.range();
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
        return TextRange::notFound();
    return found;
}

TextRange literalSearch(const QString &text, const QString &target, StringCompareOptions options,
                        TextRange range)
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
        return TextRange::notFound();
    return {range.location + index, target.size()};
}

} // namespace

TextRange rangeOfString(const QString &text, const QString &target, StringCompareOptions options,
                        TextRange range)
{
    if (target.isEmpty() || range.isNotFound())
        return TextRange::notFound();
    range = clampedRange(range, text.size());
    if (options & RegularExpressionSearch)
        return regularExpressionSearch(text, target, options, range);
    if (FoldedText::isIdentity(options))
        return literalSearch(text, target, options, range);

    const FoldedText folded(text, range.location, range.end(), options);
    const QString needle = foldString(target, options);
    const QString &haystack = folded.text();
    const qsizetype length = needle.size();
    if (length == 0 || length > haystack.size())
        return TextRange::notFound();

    const bool literal = options & LiteralSearch;
    const bool backwards = options & BackwardsSearch;
    const bool anchored = options & AnchoredSearch;
    // A candidate counts when both of its ends map back to the source: they lie between folded
    // chunks and, without LiteralSearch, between composed character sequences of the source.
    auto accept = [&](qsizetype index, TextRange &result) {
        if (!folded.isBoundary(index) || !folded.isBoundary(index + length))
            return false;
        const qsizetype start = folded.sourceStart(index);
        const qsizetype end = folded.sourceEnd(index + length);
        if (!literal
            && (!isComposedCharacterBoundary(text, start) || !isComposedCharacterBoundary(text, end)))
            return false;
        result = {start, end - start};
        return true;
    };

    TextRange result = TextRange::notFound();
    if (anchored) {
        const qsizetype index = backwards ? haystack.size() - length : 0;
        if (QStringView(haystack).mid(index, length) == needle && accept(index, result))
            return result;
        return TextRange::notFound();
    }
    if (!backwards) {
        for (qsizetype index = haystack.indexOf(needle); index >= 0;
             index = haystack.indexOf(needle, index + 1)) {
            if (accept(index, result))
                return result;
        }
        return TextRange::notFound();
    }
    for (qsizetype from = haystack.size() - length; from >= 0;) {
        const qsizetype index = haystack.lastIndexOf(needle, from);
        if (index < 0)
            break;
        if (accept(index, result))
            return result;
        from = index - 1;
    }
    return TextRange::notFound();
}

TextRange rangeOfString(const QString &text, const QString &target, StringCompareOptions options)
{
    return rangeOfString(text, target, options, {0, text.size()});
}

} // namespace Platform
