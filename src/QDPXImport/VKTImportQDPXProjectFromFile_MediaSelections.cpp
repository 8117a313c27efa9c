// Selections of PDFs, pictures, audio and video: each a quotation with a rectangle on a page, a
// rectangle of the picture or a time span, named, registered, commented and coded.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Shell/VKTConstants.h"

#include <QImage>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString mediaLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

QString mediaFill(QString format, const QString &value)
{
    return format.replace(u"%@"_s, value);
}

// An integer attribute; missing, garbage or beyond 64 bits read as 0.
qint64 mediaInteger(const std::optional<QString> &text)
{
    if (!text)
        return 0;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// The quotations of media are made at this time scale (tenths of a millisecond).
constexpr qint32 mediaTimeScale = 10000;

} // namespace

VKTActionResultPtr VKTImportQDPXProjectFromFile::mediaLayer(VKTDocument *document, VKTLayer **layer)
{
    const QList<VKTLayer *> layers = document->layers();
    *layer = layers.isEmpty() ? nullptr : layers.first();
    if (*layer)
        return nullptr;
    addSummaryItem(VKTQDPXSummaryError, document->name(),
                   mediaLocalized("Failed to create quotations. Layer could not be created."));
    return VKTActionResult::failureWithError(
        Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeSource));
}

std::optional<QList<Platform::XMLNode>>
VKTImportQDPXProjectFromFile::textSelectionsInPlaintextRepresentationOfPDFXMLDocumentElement(
    const Platform::XMLNode &source) const
{
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode representation
        = source.firstChildElement(names.representationAttribute());
    if (representation.isNull())
        return std::nullopt;
    return representation.childElements(names.plainTextSelectionElement());
}

VKTActionResultPtr
VKTImportQDPXProjectFromFile::createPDFLocatorsInDocument(VKTDocument *document,
                                                          const Platform::XMLNode &source)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QList<Platform::XMLNode> selections = source.childElements(names.PDFSelectionElement());
    const QList<Platform::XMLNode> textSelections
        = textSelectionsInPlaintextRepresentationOfPDFXMLDocumentElement(source).value_or(
            QList<Platform::XMLNode>());
    if (selections.isEmpty() && textSelections.isEmpty())
        return VKTActionResult::unchanged();
    VKTLayer *layer = nullptr;
    if (VKTActionResultPtr missing = mediaLayer(document, &layer))
        return missing;
    const std::shared_ptr<const VKTPDFLookupTable> table
        = VKTDocumentView::pdfLookupTable(document);
    if (!table) {
        addSummaryItem(VKTQDPXSummaryError, document->name(),
                       mediaLocalized("Failed to create quotations. PDF lookup table could not be "
                                      "created."));
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeLookupTableMissing));
    }

    QList<PlacedSelection> placed;
    for (const Platform::XMLNode &selection : selections) {
        const QString name = userfacingElementName(selection);
        const qint64 page = mediaInteger(selection.attribute(names.pageAttribute()));
        const double x1 = double(mediaInteger(selection.attribute(names.firstXAttribute())));
        const double y1 = double(mediaInteger(selection.attribute(names.firstYAttribute())));
        const double x2 = double(mediaInteger(selection.attribute(names.secondXAttribute())));
        const double y2 = double(mediaInteger(selection.attribute(names.secondYAttribute())));
        // A selection of no width or height is left out alone; the others still come in.
        if (x1 == x2 || y1 == y2) {
            addSummaryItem(VKTQDPXSummaryError, document->name(),
                           mediaFill(mediaLocalized("Could not create quotation %@. The quotation "
                                                    "has zero size."),
                                     name));
            continue;
        }
        if (page < 0 || quint64(page) >= table->numberOfPages()) {
            addSummaryItem(VKTQDPXSummaryError, document->name(),
                           mediaFill(mediaLocalized("Could not create quotation %@."), name));
            continue;
        }
        // REFI-QDA counts from the lower left corner of the page's media box; the locator's
        // page space is the file's own, in which the media box may start elsewhere.
        const Platform::Rect mediaBox = table->rectForPage(quint64(page));
        const Platform::Rect rect(std::min(x1, x2) + mediaBox.origin.x,
                                  std::min(y1, y2) + mediaBox.origin.y, std::abs(x2 - x1),
                                  std::abs(y2 - y1));
        placed.append(
            { selection,
              std::make_shared<VKTPDFRectLocator>(VKTPagedRect { quint64(page), rect }) });
    }
    return createQuotationsForPlacedSelections(layer, placed, true);
}

VKTActionResultPtr
VKTImportQDPXProjectFromFile::createPictureLocatorsInDocument(VKTDocument *document,
                                                              const Platform::XMLNode &source)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QList<Platform::XMLNode> selections
        = source.childElements(names.pictureSelectionElement());
    if (selections.isEmpty())
        return VKTActionResult::unchanged();
    VKTLayer *layer = nullptr;
    if (VKTActionResultPtr missing = mediaLayer(document, &layer))
        return missing;
    // The picture as it is shown (turned as its EXIF orientation says), which is how REFI-QDA
    // counts its pixels, from the upper left.
    const QSize size = VKTDocumentView::imageContent(document).size();
    const double W = std::max(0, size.width());
    const double H = std::max(0, size.height());
    if (W <= 0 || H <= 0) {
        addSummaryItem(VKTQDPXSummaryError, document->name(),
                       mediaLocalized("Failed to create quotations. Image size is zero."));
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeSource));
    }

    QList<PlacedSelection> placed;
    for (const Platform::XMLNode &selection : selections) {
        const auto clamp = [](qint64 value, double size) {
            return std::trunc(std::max(std::min(double(value), size), 0.0));
        };
        const double x1 = clamp(mediaInteger(selection.attribute(names.firstXAttribute())), W);
        const double y1 = clamp(mediaInteger(selection.attribute(names.firstYAttribute())), H);
        const double x2 = clamp(mediaInteger(selection.attribute(names.secondXAttribute())), W);
        const double y2 = clamp(mediaInteger(selection.attribute(names.secondYAttribute())), H);
        double left = std::min(x1, x2);
        double top = std::min(y1, y2);
        const double width = std::max(std::abs(x2 - x1), 1.0);
        const double height = std::max(std::abs(y2 - y1), 1.0);
        if (left + width > W)
            left = W - width;
        if (top + height > H)
            top = H - height;
        placed.append(
            { selection,
              std::make_shared<VKTImageRectLocator>(0, Platform::Rect(left, top, width, height)) });
    }
    return createQuotationsForPlacedSelections(layer, placed, true);
}

VKTActionResultPtr
VKTImportQDPXProjectFromFile::createAudioLocatorsInDocument(VKTDocument *document,
                                                            const Platform::XMLNode &source)
{
    return createMediaLocatorsInDocument(document, source, m_definition->audioSelectionElement());
}

VKTActionResultPtr
VKTImportQDPXProjectFromFile::createVideoLocatorsInDocument(VKTDocument *document,
                                                            const Platform::XMLNode &source)
{
    return createMediaLocatorsInDocument(document, source, m_definition->videoSelectionElement());
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::createMediaLocatorsInDocument(
    VKTDocument *document, const Platform::XMLNode &source, const QString &selectionElement)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QList<Platform::XMLNode> selections = source.childElements(selectionElement);
    if (selections.isEmpty())
        return VKTActionResult::unchanged();
    VKTLayer *layer = nullptr;
    if (VKTActionResultPtr missing = mediaLayer(document, &layer))
        return missing;
    QList<PlacedSelection> placed;
    for (const Platform::XMLNode &selection : selections) {
        const QString name = userfacingElementName(selection);
        qint64 begin = mediaInteger(selection.attribute(names.beginAttribute()));
        qint64 end = mediaInteger(selection.attribute(names.endAttribute()));
        // A span written end first is the same span.
        if (end < begin)
            std::swap(begin, end);
        const Platform::MediaTimeRange range
            = names.CMTimeRangeForQDPXStartTimeAttribute(begin, end, mediaTimeScale);
        if (!range.isValid() || !range.start().isNumeric() || !range.duration().isNumeric()) {
            addSummaryItem(VKTQDPXSummaryError, document->name(),
                           mediaFill(mediaLocalized("Could not create quotation %@."), name));
            continue;
        }
        const VKTLocatorPtr locator = std::make_shared<VKTTimeLocator>(range);
        if (VKTCreateQuotationsAction::checkLocatorsForZeroDimensions({ locator })) {
            addSummaryItem(VKTQDPXSummaryError, document->name(),
                           mediaFill(mediaLocalized("Could not create quotation %@. The quotation "
                                                    "has zero size."),
                                     name));
            continue;
        }
        placed.append({ selection, locator });
    }
    return createQuotationsForPlacedSelections(layer, placed, true);
}
