/*
 * Searches the stretch of a document's text that one quotation covers and turns a hit back into a
 * highlighted snippet. Both entry points for searching build an enumeration function first and
 * hand it to quotationSearch, which picks the document's lookup table, cuts out the quotation's
 * segment, runs the enumeration on it and maps each match to a locator. Matches arrive relative to
 * the segment, so the segment's start is added before a table is asked about them;
 * highlightedResultForLocator goes the other way and subtracts it. PDF text is searched in its NFC
 * form but located and shown in its unnormalized global form, so those positions pass through a
 * conversion between the two.
 */
#include "Presentation/VKTQuotation+VKTTextSearch.h"

#include "Common/NSAttributedString+VKTAdditions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Text/TextBoundaries.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTPDFLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTTextContentView_p.h"

#include <functional>

namespace VKTQuotationView {

namespace {

// At most one pointer is set, and which one it is selects the text or the PDF path in the callers.
// Both stay null when there is nothing to search.
struct QuotationSearchTables
{
    std::shared_ptr<const VKTHTMLLookupTable> text;
    std::shared_ptr<const VKTPagedTextNFCLookupTable> pdf;
};

// A table of another class than the renderer type calls for fails the cast and counts as no table.
QuotationSearchTables quotationSearchTablesOf(const VKTQuotation &quotation)
{
    QuotationSearchTables found;
    VKTLayer *layer = quotation.layer();
    VKTDocument *document = layer ? layer->document() : nullptr;
    if (!document)
        return found;
    const QString type = document->rendererType();
    if (type == VKTRendererTypeText)
        found.text = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
            VKTDocumentView::textLookupTable(document));
    else if (type == VKTRendererTypePDF)
        found.pdf = std::dynamic_pointer_cast<const VKTPagedTextNFCLookupTable>(
            VKTDocumentView::searchLookupTable(document));
    return found;
}

// Compares the length with the room left instead of adding location and length, so large values
// cannot overflow. With a text of 10, location 8 and length 3 fail because 3 > 2, while location
// 10 with length 0 passes as an empty range at the end.
bool quotationRangeLiesIn(Platform::Range range, qsizetype length)
{
    return range.location >= 0 && range.length >= 0 && range.location <= length
        && range.length <= length - range.location;
}

// A PDF text locator whose pages lie outside the table, whose end lies before its start, or
// whose start lies beyond its page's text would make the paged ranges wrap or reach into the
// next page; other PDF locators read as the empty range at page 0.
bool quotationPagedRangeIsSound(const VKTPagedTextNFCLookupTable &table, const VKTLocator *locator)
{
    if (!dynamic_cast<const VKTPDFTextLocator *>(locator))
        return true;
    const VKTPagedRange paged = VKTPagedTextNFCLookupTable::pagedRangeForLocator(locator);
    const quint64 pages = table.numberOfPages();
    // The page indexes are tested first, so the character count at the end is requested for an
    // existing page only. A start equal to that count is accepted, being the position just after
    // the page's last character.
    return paged.start.pageIndex < pages && paged.end.pageIndex < pages
        && paged.end.pageIndex >= paged.start.pageIndex
        && (paged.end.pageIndex != paged.start.pageIndex
            || paged.end.location >= paged.start.location)
        && paged.start.location <= table.numberOfCharactersForPage(paged.start.pageIndex);
}

// The global range of a PDF locator's paged range; NotFound for an unsound locator.
Platform::Range quotationGlobalRange(const VKTPagedTextNFCLookupTable &table,
                                     const VKTLocator *locator)
{
    if (!quotationPagedRangeIsSound(table, locator))
        return Platform::Range(Platform::NotFound, 0);
    const Platform::Range global
        = table.globalRangeForPagedRange(VKTPagedTextNFCLookupTable::pagedRangeForLocator(locator));
    // The paged checks do not bound the end's location, so the converted range is checked against
    // the whole text before a caller cuts with it.
    if (!quotationRangeLiesIn(global, table.globalString().size()))
        return Platform::Range(Platform::NotFound, 0);
    return global;
}

// The unit types for which quotationSearch blanks out the line ends of PDF text before matching.
bool quotationSearchUsesParagraphUnits(quint64 unitType)
{
    return unitType == 3 || unitType == 4 || unitType == 5;
}

// An empty list means that the search ran and found nothing; nullopt means that it could not run,
// was cancelled or was given up. The unit type matters here for PDF text only, since the
// enumeration was already built for its own units.
std::optional<Locators> quotationSearch(const VKTQuotation &quotation, quint64 unitType,
                                        const VKTTextContentView::RangeEnumeration &enumerate,
                                        Platform::Error *error)
{
    // There may be no monitor for this search, so each use is guarded.
    VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
    if (monitor)
        monitor->beginTask(2);
    // Early returns after beginTask go through this lambda, because the task has to be ended on
    // each way out.
    auto none = [monitor]() -> std::optional<Locators> {
        if (monitor)
            monitor->endTask();
        return std::nullopt;
    };
    const QuotationSearchTables tables = quotationSearchTablesOf(quotation);
    if (!tables.text && !tables.pdf)
        return none();
    if (monitor) {
        // The first of the two units covers fetching the tables; the second is reported once the
        // enumeration is through.
        monitor->updateTask(1);
        if (monitor->isCancelled())
            return none();
    }
    // Holds the locator for the whole search, since the casts below yield raw pointers into it. A
    // null locator fails those casts and so answers none.
    const VKTLocatorPtr own = quotation.locatorObject();
    Locators locators;
    bool complete = true;
    if (tables.text) {
        const auto *text = dynamic_cast<const VKTTextLocator *>(own.get());
        if (!text)
            return none();
        const VKTHTMLLookupTable &table = *tables.text;
        const Platform::Range segment = table.codeUnitRangeForHTMLRange(text->HTMLRange());
        if (!quotationRangeLiesIn(segment, table.string().size()))
            return none();
        const QString searched = table.string().mid(segment.location, segment.length);
        complete = enumerate(
            searched,
            [&](Platform::Range range) {
                // The match counts from the segment's start, the table from the document's. With a
                // segment at 200, a match at 15 of length 4 becomes 215 with length 4.
                const VKTNaturalRange natural = table.naturalRangeForCodeUnitRange(
                    Platform::Range(range.location + segment.location, range.length));
                locators.append(VKTTextLocator::locatorWithHTMLRange(
                    table.HTMLRangeForNaturalRange(natural), natural));
            },
            error);
    } else {
        if (!dynamic_cast<const VKTPDFLocator *>(own.get()))
            return none();
        const VKTPagedTextNFCLookupTable &table = *tables.pdf;
        const Platform::Range global = quotationGlobalRange(table, own.get());
        if (global.location == Platform::NotFound)
            return none();
        // Normalizing can change lengths: "e" followed by a combining acute takes two code units
        // in the global text and one in NFC. The segment therefore has to be converted before it
        // can be cut from the NFC string.
        const Platform::Range segment = table.globalNFCRangeForGlobalRange(global);
        if (segment.location == Platform::NotFound
            || !quotationRangeLiesIn(segment, table.globalNFCString().size()))
            return none();
        const QString searched = table.globalNFCString().mid(segment.location, segment.length);
        // "\r\n" becomes two blanks, so sentences and paragraphs run across PDF line ends while
        // every position stays where it was.
        const QString haystack = quotationSearchUsesParagraphUnits(unitType)
            ? QString(searched).replace(QStringLiteral("\r\n"), QStringLiteral("  "))
            : searched;
        complete = enumerate(
            haystack,
            [&](Platform::Range range) {
                // Widens the match to whole composed characters, so a hit on "q" followed by a
                // combining acute, a pair without a single NFC code point, grows from length 1 to
                // 2. This reads the unblanked text, which has the same positions as the haystack,
                // and must come before the shift because the range still counts from the segment's
                // start.
                Platform::Range whole
                    = Platform::composedCharacterSequencesForRange(searched, range);
                whole.location += segment.location;
                const Platform::Range hit = table.globalRangeForGlobalNFCRange(whole);
                // A match without a counterpart in the global text is dropped and the search goes
                // on, so the list can be shorter than the number of matches.
                if (hit.location == Platform::NotFound)
                    return;
                locators.append(table.locatorForPagedRange(table.pagedRangeForGlobalRange(hit)));
            },
            error);
    }
    // A search the engine gave up on answers nothing rather than the hits before the stop.
    if (!complete)
        return none();
    if (monitor) {
        monitor->updateTask(1);
        // A cancelled search answers nothing, not the hits found so far.
        if (monitor->isCancelled())
            return none();
        monitor->endTask();
    }
    return locators;
}

} // namespace

// When no enumeration can be built from the arguments, the answer is none before any progress task
// has begun.
std::optional<Locators> locatorsForText(const VKTQuotation &quotation, const QString &text,
                                        quint64 options, quint64 selectionType)
{
    const auto enumerate = VKTTextContentView::textSearchEnumeration(text, options, selectionType);
    if (!enumerate)
        return std::nullopt;
    return quotationSearch(quotation, selectionType, enumerate, nullptr);
}

// The context type only shapes the enumeration, while the extent type also decides whether PDF
// line ends are blanked.
std::optional<Locators> locatorsForRegularExpression(const VKTQuotation &quotation,
                                                     const Platform::RegularExpression *expression,
                                                     quint64 contextType, quint64 extentionType,
                                                     Platform::Error *error)
{
    const auto enumerate = VKTTextContentView::regularExpressionSearchEnumeration(
        expression, contextType, extentionType);
    if (!enumerate)
        return std::nullopt;
    return quotationSearch(quotation, extentionType, enumerate, error);
}

// Repeats the segment calculation of the search, but cuts PDF text from the global string, because
// a locator converts to global positions and not to NFC ones.
std::optional<Platform::AttributedString>
highlightedResultForLocator(const VKTQuotation &quotation, const VKTLocator *locator, bool selected)
{
    if (!locator)
        return std::nullopt;
    const QuotationSearchTables tables = quotationSearchTablesOf(quotation);
    const VKTLocatorPtr own = quotation.locatorObject();
    QString segmentText;
    Platform::Range hit;
    if (tables.text) {
        const auto *text = dynamic_cast<const VKTTextLocator *>(own.get());
        const auto *result = dynamic_cast<const VKTTextLocator *>(locator);
        if (!text || !result)
            return std::nullopt;
        const QString &string = tables.text->string();
        const Platform::Range segment = tables.text->codeUnitRangeForHTMLRange(text->HTMLRange());
        if (!quotationRangeLiesIn(segment, string.size()))
            return std::nullopt;
        segmentText = string.mid(segment.location, segment.length);
        hit = tables.text->codeUnitRangeForHTMLRange(result->HTMLRange());
        // Makes the hit relative to the snippet's text: 215 in a segment at 200 becomes 15. A hit
        // that starts before the segment is turned away by the range check after the branches.
        hit.location -= segment.location;
    } else if (tables.pdf) {
        if (!dynamic_cast<const VKTPDFLocator *>(own.get())
            || !dynamic_cast<const VKTPDFLocator *>(locator))
            return std::nullopt;
        const Platform::Range segment = quotationGlobalRange(*tables.pdf, own.get());
        hit = quotationGlobalRange(*tables.pdf, locator);
        if (segment.location == Platform::NotFound || hit.location == Platform::NotFound)
            return std::nullopt;
        segmentText = tables.pdf->globalString().mid(segment.location, segment.length);
        hit.location -= segment.location;
    } else {
        return std::nullopt;
    }
    if (!quotationRangeLiesIn(hit, segmentText.size()))
        return std::nullopt;
    return VKTAdditions::vkt_highlightedAttributedStringForRange(segmentText, hit, selected);
}

} // namespace VKTQuotationView
