/*
 * Measures a document's length in whole units and maps locators to ranges in those same units. The
 * length request branches on the renderer type: text and PDF are measured at once from their
 * lookup tables, audio and video after their duration has loaded, and the branches meet in
 * deliverLength(), which caches and reports the result. The range functions work synchronously and
 * answer with the none range when a locator has no usable position. For PDFs, length and ranges
 * both count separators between pages, so the two stay comparable.
 */
#include "Agreement/DocumentUnit/VKTDocumentUnit.h"

#include "Agreement/AgreementLogging.h"
#include "Media/VKTAVURLAssetCache.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/Media/MediaAsset.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLookupTable.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

namespace {

// Stores the length before calling the completion, so a completion that reads the document's
// cached length finds the new value. An undefined length is logged but still cached and reported.
// Since undefined is 0, a document measured as empty takes the same path.
void deliverLength(VKTDocument *document, const VKTDocumentUnit::LengthCompletion &completion,
                   quint64 length)
{
    if (length == VKTDocumentLengthUndefined)
        TAVREL_LOG(lcAgreement, Info).noquote()
            << QStringLiteral("Invalid length for document %1").arg(document->name());
    document->setCachedLengthInUnits(length);
    if (completion)
        completion(length);
}

quint64 textLength(VKTDocument *document)
{
    const auto table = VKTDocumentView::textLookupTable(document);
    return table ? table->naturalLength() : VKTDocumentLengthUndefined;
}

quint64 pdfLength(VKTDocument *document)
{
    const auto table = VKTDocumentView::pdfLookupTable(document);
    return table ? VKTDocumentUnit::lengthOfPDFLookupTable(*table) : VKTDocumentLengthUndefined;
}

// Any missing link from medium to content yields an empty URL instead of a null dereference.
QUrl mediaFileURL(VKTDocument *document)
{
    VKTMedium *medium = document->medium();
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    return content ? content->currentURL() : QUrl();
}

void multimediaLength(VKTDocument *document, const VKTDocumentUnit::LengthCompletion &completion)
{
    const std::shared_ptr<Platform::MediaAsset> asset
        = VKTAVURLAssetCache::assetForURL(mediaFileURL(document));
    if (!asset) {
        deliverLength(document, completion, VKTDocumentLengthUndefined);
        return;
    }
    // The load may outlast the document, so the callback holds it weakly and resolves it only on
    // the main thread, just before use. The asset is captured as a shared pointer and so stays
    // alive until its duration has been read. A duration that is not numeric converts to 0 and is
    // delivered as undefined.
    Platform::WeakRef<VKTDocument> weakDocument(document);
    asset->loadValuesAsynchronouslyForKeys(
        { QStringLiteral("duration") }, [asset, weakDocument, completion]() {
            // On the global queue: read the measured duration here, hand it to the main thread.
            const quint64 length = VKTDocumentUnitsFromCMTime(asset->duration());
            Platform::DispatchQueue::main().async([weakDocument, completion, length]() {
                if (VKTDocument *document = weakDocument.get())
                    deliverLength(document, completion, length);
                else if (completion) // gone meanwhile: the caller still hears once
                    completion(VKTDocumentLengthUndefined);
            });
        });
}

} // namespace

// The document must not be null; the completion may be empty. For text, PDF and unknown types the
// completion runs before this function returns, as it does for media without an asset. Otherwise
// it is called later from the main queue, so callers must cope with both timings.
void VKTDocumentUnit::lengthInUnitsWithCompletion(VKTDocument *document,
                                                  LengthCompletion completion)
{
    TAVREL_PARAMETER_ASSERT(document);
    const QString type = document->rendererType();
    if (type == VKTRendererTypeText)
        deliverLength(document, completion, textLength(document));
    else if (type == VKTRendererTypePDF)
        deliverLength(document, completion, pdfLength(document));
    else if (type == VKTRendererTypeAudio || type == VKTRendererTypeVideo)
        multimediaLength(document, completion);
    else
        deliverLength(document, completion, VKTDocumentLengthUndefined);
}

quint64 VKTDocumentUnit::lengthOfPDFLookupTable(const VKTPDFLookupTable &table)
{
    const quint64 pages = table.numberOfPages();
    // Returns before pages − 1 could wrap below zero. Pages of 10, 20 and 5 characters give 2 + 35
    // = 37.
    if (pages == 0)
        return 0;
    // One separator position between consecutive pages, as the global locations count them.
    quint64 length = pages - 1;
    for (quint64 page = 0; page < pages; ++page)
        length += table.numberOfCharactersForPage(page);
    return length;
}

// Tries the concrete locator types in turn; a null, unsuitable or unrecognised locator gives the
// none range. Only PDF text needs the table, because its position is stored per page and must
// become one global range.
VKTDocumentRange VKTDocumentUnit::rangeInDocumentUnitsForLocator(const VKTLocator *locator,
                                                                 const VKTPDFLookupTable *pdfTable)
{
    if (!locator || !locator->isSuitableForAgreement())
        return VKTDocumentRangeMakeNone();
    if (const auto *pdfText = dynamic_cast<const VKTPDFTextLocator *>(locator)) {
        if (!pdfTable)
            return VKTDocumentRangeMakeNone();
        const Platform::Range global = pdfTable->globalRangeForPagedRange(pdfText->pagedRange());
        // Tested while still signed: a location of −1 would turn into 18446744073709551615 in the
        // unsigned range.
        if (global.location < 0 || global.length < 0)
            return VKTDocumentRangeMakeNone();
        return VKTDocumentRangeFromRange(global);
    }
    if (const auto *text = dynamic_cast<const VKTTextLocator *>(locator)) {
        const VKTNaturalRange range = text->naturalRange();
        return VKTDocumentRangeMake(range.location, range.length);
    }
    if (const auto *time = dynamic_cast<const VKTTimeLocator *>(locator)) {
        // For example, a start and a duration of 1.0004 s each become 1000, ending at 2000, while
        // the exact end of 2.0008 s would round to 2001.
        const Platform::MediaTimeRange range = time->timeRange();
        // Start and duration round separately: the end may differ by one from the rounded end.
        return VKTDocumentRangeMake(VKTDocumentUnitsFromCMTime(range.start()),
                                    VKTDocumentUnitsFromCMTime(range.duration()));
    }
    return VKTDocumentRangeMakeNone();
}

VKTDocumentRange VKTDocumentUnit::locatorRangeInDocumentUnits(const VKTQuotation *quotation)
{
    TAVREL_PARAMETER_ASSERT(quotation);
    const VKTLocatorPtr locator = quotation->locatorObject();
    // Tested before the table is requested, so an unsuitable locator costs no lookup.
    if (!locator || !locator->isSuitableForAgreement())
        return VKTDocumentRangeMakeNone();
    // Owns the table for the whole call below, which receives only a raw pointer. It stays null
    // for other locator types and for a quotation without a layer or document; a PDF text locator
    // then ends as the none range.
    std::shared_ptr<const VKTPDFLookupTable> pdfTable;
    if (dynamic_cast<const VKTPDFTextLocator *>(locator.get())) {
        VKTLayer *layer = quotation->layer();
        VKTDocument *document = layer ? layer->document() : nullptr;
        if (document)
            pdfTable = VKTDocumentView::pdfLookupTable(document);
    }
    return rangeInDocumentUnitsForLocator(locator.get(), pdfTable.get());
}
