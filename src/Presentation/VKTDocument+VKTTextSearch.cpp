/*
 * Searches a document's stored lookup table for text or a regular expression and turns hits into
 * locators; in the other direction it turns a locator into a highlighted string or a set of text
 * indexes. Both searches build their enumeration first and hand it to documentSearch(), which
 * loads the table for the renderer type. Text documents map through natural and HTML ranges, PDF
 * documents through NFC, global and paged ranges. An empty optional means that no answer could be
 * worked out, while an empty locator list or index set inside it is an answer. Tables come through
 * the context's cache, so calls belong on that context's queue.
 */
#include "Presentation/VKTDocument+VKTTextSearch.h"

#include "Common/NSAttributedString+VKTAdditions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Text/TextBoundaries.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTPDFLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTTextContentView_p.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace VKTDocumentView {

namespace {

// The searched text of a document and how a hit in it becomes a locator.
struct DocumentSearchText
{
    // At most one of the two is set, chosen by the renderer type. Both stay null for another type,
    // a missing table or a table of another class, and callers take that as nothing to search.
    std::shared_ptr<const VKTHTMLLookupTable> text;
    std::shared_ptr<const VKTPagedTextNFCLookupTable> pdf;
};

DocumentSearchText documentSearchTextOf(VKTDocument *document)
{
    DocumentSearchText found;
    if (!document)
        return found;
    // In a shared cache the tables are kept under their document, so a search run after run
    // does not fault each document's medium in again (see lookupTableOfMetadatum).
    const QString type = document->rendererType();
    if (type == VKTRendererTypeText)
        found.text = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(textLookupTable(document));
    else if (type == VKTRendererTypePDF)
        found.pdf = std::dynamic_pointer_cast<const VKTPagedTextNFCLookupTable>(
            searchLookupTable(document));
    return found;
}

// Tells for which unit types a PDF search blanks out line ends before matching; other types search
// the NFC string as it is.
bool documentSearchUsesParagraphUnits(quint64 unitType)
{
    return unitType == 3 || unitType == 4 || unitType == 5;
}

// The steps both searches share: progress task, table, cancellation, the text, the locators.
std::optional<Locators> documentSearch(VKTDocument *document, quint64 unitType,
                                       const VKTTextContentView::RangeEnumeration &enumerate,
                                       Platform::Error *error)
{
    VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
    if (monitor)
        monitor->beginTask(2);
    // Every return below calls this exactly once, so a begun task is also ended when the table is
    // missing or the user cancels.
    auto end = [monitor] {
        if (monitor)
            monitor->endTask();
    };
    const DocumentSearchText search = documentSearchTextOf(document);
    if (!search.text && !search.pdf) {
        end();
        return std::nullopt;
    }
    // Loading the table is the first of the two progress steps. Cancellation is asked here, before
    // the enumeration starts.
    if (monitor) {
        monitor->updateTask(1);
        if (monitor->isCancelled()) {
            end();
            return std::nullopt;
        }
    }
    Locators locators;
    bool complete = true;
    if (search.text) {
        const VKTHTMLLookupTable &table = *search.text;
        // Hits arrive as code unit ranges of the table's string. The locator is given both the
        // natural range and the HTML range derived from it.
        complete = enumerate(
            table.string(),
            [&](Platform::Range range) {
                const VKTNaturalRange natural = table.naturalRangeForCodeUnitRange(range);
                locators.append(VKTTextLocator::locatorWithHTMLRange(
                    table.HTMLRangeForNaturalRange(natural), natural));
            },
            error);
    } else {
        const VKTPagedTextNFCLookupTable &table = *search.pdf;
        const QString &nfc = table.globalNFCString();
        // "\r\n" becomes two blanks, so sentences and paragraphs do not end inside it while
        // every position stays where it was.
        const QString haystack = documentSearchUsesParagraphUnits(unitType)
            ? QString(nfc).replace(QStringLiteral("\r\n"), QStringLiteral("  "))
            : nfc;
        complete = enumerate(
            haystack,
            [&](Platform::Range range) {
                // The haystack has the same length as the NFC string, so a hit's offsets hold in
                // both. The range is widened to whole composed characters: a hit on only the "q"
                // of "q" plus a combining acute, range (0, 1), becomes (0, 2).
                const Platform::Range whole
                    = Platform::composedCharacterSequencesForRange(nfc, range);
                const Platform::Range global = table.globalRangeForGlobalNFCRange(whole);
                // A hit without a counterpart in the global string is dropped, and the enumeration
                // goes on with the next one.
                if (global.location == Platform::NotFound)
                    return;
                locators.append(table.locatorForPagedRange(table.pagedRangeForGlobalRange(global)));
            },
            error);
    }
    if (monitor)
        monitor->updateTask(1);
    end();
    // A search the engine gave up on answers nothing rather than the hits before the stop.
    if (!complete)
        return std::nullopt;
    return locators;
}

} // namespace

std::optional<Locators> locatorsForText(VKTDocument *document, const QString &text, quint64 options,
                                        quint64 selectionType)
{
    const auto enumerate = VKTTextContentView::textSearchEnumeration(text, options, selectionType);
    // An empty enumeration ends the call before a progress task is begun or a table is loaded.
    if (!enumerate)
        return std::nullopt;
    return documentSearch(document, selectionType, enumerate, nullptr);
}

std::optional<Locators> locatorsForRegularExpression(VKTDocument *document,
                                                     const Platform::RegularExpression *expression,
                                                     quint64 contextType, quint64 extentionType,
                                                     Platform::Error *error)
{
    const auto enumerate = VKTTextContentView::regularExpressionSearchEnumeration(
        expression, contextType, extentionType);
    if (!enumerate)
        return std::nullopt;
    // The extension type, not the context type, decides whether line ends are blanked in a PDF's
    // text.
    return documentSearch(document, extentionType, enumerate, error);
}

std::optional<Platform::AttributedString>
highlightedResultForLocator(VKTDocument *document, const VKTLocator *locator, bool selected)
{
    if (!locator)
        return std::nullopt;
    const DocumentSearchText search = documentSearchTextOf(document);
    QString string;
    Platform::Range range;
    if (search.text) {
        const auto *text = dynamic_cast<const VKTTextLocator *>(locator);
        if (!text)
            return std::nullopt;
        string = search.text->string();
        range = search.text->codeUnitRangeForHTMLRange(text->HTMLRange());
    } else if (search.pdf) {
        if (!dynamic_cast<const VKTPDFLocator *>(locator))
            return std::nullopt;
        // Paged ranges convert to positions in the global string, not the NFC string that the
        // search runs over, so the excerpt must be taken from the global one.
        string = search.pdf->globalString();
        range = search.pdf->globalRangeForPagedRange(
            VKTPagedTextNFCLookupTable::pagedRangeForLocator(locator));
    } else {
        return std::nullopt;
    }
    // The location is checked first, so the subtraction cannot go negative and no sum can
    // overflow. With 10 code units, location 8 and length 3 fail as 3 > 2, while location 10 with
    // length 0 passes.
    if (range.location < 0 || range.length < 0 || range.location > string.size()
        || range.length > string.size() - range.location)
        return std::nullopt;
    return VKTAdditions::vkt_highlightedAttributedStringForRange(string, range, selected);
}

std::optional<Platform::IndexSet> textIndexesInTable(const VKTHTMLLookupTable *table,
                                                     const VKTLocator *locator)
{
    const auto *text = dynamic_cast<const VKTTextLocator *>(locator);
    if (!table || !text)
        return std::nullopt;
    const Platform::Range range = table->codeUnitRangeForHTMLRange(text->HTMLRange());
    const qint64 length = qint64(table->codeUnitLength());
    // A range starting outside the text gives an empty set, unlike a missing table or a locator of
    // another kind, which gives no value.
    if (range.location < 0 || range.length < 0 || range.location >= length)
        return Platform::IndexSet();
    // A range running past the end is clipped: location 8 and length 5 in 10 code units leave
    // indexes 8 and 9.
    return Platform::IndexSet(
        Platform::Range(range.location, std::min(range.length, length - range.location)));
}

std::optional<Platform::IndexSet> textIndexesForLocator(VKTDocument *document,
                                                        const VKTLocator *locator)
{
    if (!locator || !document)
        return std::nullopt;
    const QString type = document->rendererType();
    if (type == VKTRendererTypeText) {
        const auto table
            = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(textLookupTable(document));
        return textIndexesInTable(table.get(), locator);
    }
    if (type != VKTRendererTypePDF)
        return std::nullopt;
    const auto table = pdfLookupTable(document);
    const auto *pdf = dynamic_cast<const VKTPDFTextLocator *>(locator);
    if (!table || !pdf)
        return std::nullopt;
    const VKTPagedRange paged = pdf->pagedRange();
    const quint64 pages = table->numberOfPages();
    // Pages outside the table, or an end before the start, would make the pieces wrap.
    if (paged.start.pageIndex >= pages || paged.end.pageIndex >= pages
        || paged.end.pageIndex < paged.start.pageIndex
        || (paged.end.pageIndex == paged.start.pageIndex
            && paged.end.location < paged.start.location))
        return std::nullopt;
    // Index at which each page begins, with one index left free between neighbouring pages. Pages
    // of 5, 3 and 4 characters begin at 0, 6 and 10. The check above has already turned away a
    // table without pages.
    std::vector<quint64> pageStarts(size_t(pages), 0);
    for (quint64 page = 1; page < pages; ++page)
        pageStarts[size_t(page)]
            = pageStarts[size_t(page - 1)] + table->numberOfCharactersForPage(page - 1) + 1;
    Platform::IndexSet indexes;
    table->enumerateRangesForPagedRange(paged, [&](quint64 page, quint64 location, quint64 length) {
        if (page >= pages)
            return;
        const quint64 count = table->numberOfCharactersForPage(page);
        // Must come before the subtraction below, which is unsigned and would wrap for a location
        // past the page's end.
        if (location >= count)
            return;
        // Keeps a piece within its page so that it cannot spill into the next one's indexes. On
        // the 3-character page beginning at 6, location 1 and length 9 are cut to 2, giving
        // indexes 7 and 8.
        const quint64 cut = std::min(length, count - location);
        if (cut > 0)
            indexes.addIndexes(
                Platform::Range(qint64(pageStarts[size_t(page)] + location), qint64(cut)));
    });
    return indexes;
}

} // namespace VKTDocumentView
