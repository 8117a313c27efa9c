/*
 * Finds text or regular-expression hits in plain text and turns them into locators or highlighted
 * snippets. Two functions return a reusable search that is run later on any haystack and reports
 * ranges; two others search at once and collect a code-unit locator for each range. Both kinds
 * rest on the same range enumerators, and an absent search term yields no search at all, as
 * distinct from a search without hits.
 */
#include "Presentation/VKTTextContentView_p.h"

#include "Common/NSAttributedString+VKTAdditions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Positions/VKTCodeUnitTextLocator.h"

namespace VKTTextContentView {

RangeEnumeration textSearchEnumeration(const QString &text, quint64 options, quint64 selectionType)
{
    if (text.isEmpty())
        return {};
    // Normalised once here and captured by value, so the returned function does not depend on the
    // caller's string. An "e" followed by U+0301 becomes the single code unit U+00E9.
    const QString needle = text.normalized(QString::NormalizationForm_C);
    // Options 5 (1 + 4) become 1: the backwards bit is dropped and case-insensitivity stays.
    const unsigned honoured = unsigned(options) & honouredSearchOptions;
    // The range is tested on the 64-bit value before narrowing. Otherwise 2^32 + 1 would be cut to
    // 1 and pass as a valid unit type.
    const unsigned unit = selectionType > 6 ? 0u : unsigned(selectionType);
    return [needle, honoured, unit](const QString &haystack,
                                    const std::function<void(Platform::Range)> &report,
                                    Platform::Error *) {
        VKTAdditions::vkt_enumerateRangesForText(haystack, needle, honoured, unit, report);
        // A plain text search has no way to give up early, so it reports success and leaves the
        // error untouched.
        return true;
    };
}

RangeEnumeration regularExpressionSearchEnumeration(const Platform::RegularExpression *expression,
                                                    quint64 contextType, quint64 extentionType)
{
    if (!expression)
        return {};
    const unsigned context = contextType > 6 ? 0u : unsigned(contextType);
    const unsigned extension = extentionType > 6 ? 0u : unsigned(extentionType);
    // Only the pointer is captured, so the expression must outlive the returned function.
    return [expression, context, extension](const QString &haystack,
                                            const std::function<void(Platform::Range)> &report,
                                            Platform::Error *error) {
        return VKTAdditions::vkt_enumerateRangesForRegularExpression(haystack, expression, context,
                                                                     extension, report, error);
    };
}

std::optional<Locators> locatorsForText(const QString &plainText, const QString &text,
                                        unsigned options, unsigned selectionType)
{
    if (text.isEmpty())
        return std::nullopt;
    Locators locators;
    // Only the options are masked here; the text and the unit type are passed on as given.
    VKTAdditions::vkt_enumerateRangesForText(
        plainText, text, options & honouredSearchOptions, selectionType,
        [&locators](Platform::Range range) {
            locators.append(std::make_shared<VKTCodeUnitTextLocator>(range));
        });
    return locators;
}

std::optional<Locators> locatorsForRegularExpression(const QString &plainText,
                                                     const Platform::RegularExpression *expression,
                                                     unsigned contextType, unsigned extentionType,
                                                     Platform::Error *error)
{
    if (!expression)
        return std::nullopt;
    Locators locators;
    // Hits may already have been collected when the search fails; they are dropped with the local
    // list.
    if (!VKTAdditions::vkt_enumerateRangesForRegularExpression(
            plainText, expression, contextType, extentionType,
            [&locators](Platform::Range range) {
                locators.append(std::make_shared<VKTCodeUnitTextLocator>(range));
            },
            error))
        return std::nullopt;
    return locators;
}

std::optional<Platform::AttributedString>
highlightedResultForLocator(const QString &plainText, const VKTLocator *locator, bool selected)
{
    // The cast also yields null for a null locator, so one test covers both cases.
    const auto *codeUnit = dynamic_cast<const VKTCodeUnitTextLocator *>(locator);
    if (!codeUnit)
        return std::nullopt;
    return VKTAdditions::vkt_highlightedAttributedStringForRange(
        plainText, codeUnit->codeUnitRange(), selected);
}

} // namespace VKTTextContentView
