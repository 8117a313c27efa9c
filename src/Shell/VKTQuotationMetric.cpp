/*
 * Reads a quotation through its weak reference each time it is asked and turns it into two maps,
 * one naming its kind and one giving its length. The kind starts from the renderer type found by
 * walking quotation, layer and document, while the length comes from the locator alone. Both use
 * the same strict test for PDF text locators, so the two maps agree on what counts as PDF text.
 */
#include "Shell/VKTQuotationMetric.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"

#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

// Exactly a PDF text locator: the legacy and derived kinds count as areas.
const VKTPDFTextLocator *exactPDFTextLocator(const VKTLocator *locator)
{
    // The null test must come first, since typeid on a dereferenced null pointer throws
    // std::bad_typeid. Comparing type ids also rejects subclasses, which a dynamic_cast would let
    // through.
    if (!locator || typeid(*locator) != typeid(VKTPDFTextLocator))
        return nullptr;
    return static_cast<const VKTPDFTextLocator *>(locator);
}

} // namespace

VKTQuotationMetric::VKTQuotationMetric(VKTQuotation *quotation)
    : m_quotation(quotation)
{ }

VKTQuotationMetric::~VKTQuotationMetric() = default;

QString VKTQuotationMetric::metricEventName() const
{
    return VKTMetricsQuotationChangeEventName;
}

QVariantMap VKTQuotationMetric::metricProperties() const
{
    VKTQuotation *quotation = m_quotation.get();
    VKTLayer *layer = quotation ? quotation->layer() : nullptr;
    VKTDocument *document = layer ? layer->document() : nullptr;
    const QString rendererType = document ? document->rendererType() : QString();
    QString type = u"unknown"_s;
    if (rendererType == VKTRendererTypeText) {
        type = VKTMetricsValueQuotationTypeText;
    } else if (rendererType == VKTRendererTypePDF) {
        // The quotation needs no null check here, because the PDF type was read from a document
        // reached through it. The locator may still be null, which counts as a rect.
        const VKTLocatorPtr locator = quotation->locatorObject();
        type = exactPDFTextLocator(locator.get()) ? VKTMetricsValueQuotationTypePDFText
                                                  : VKTMetricsValueQuotationTypePDFRect;
    } else if (rendererType == VKTRendererTypeImage) {
        type = VKTMetricsValueQuotationTypeImage;
    } else if (rendererType == VKTRendererTypeAudio) {
        type = VKTMetricsValueQuotationTypeAudio;
    } else if (rendererType == VKTRendererTypeVideo) {
        type = VKTMetricsValueQuotationTypeVideo;
    } else if (rendererType == VKTRendererTypeGeo) {
        type = VKTMetricsValueQuotationTypeGeo;
    }
    return { { VKTMetricsQuotationTypePropertiesKey, type } };
}

QVariantMap VKTQuotationMetric::metricMeasurements() const
{
    VKTQuotation *quotation = m_quotation.get();
    if (!quotation)
        return {};
    const VKTLocatorPtr locator = quotation->locatorObject();
    // This integer 0 stands for a null locator too, since dynamic_cast and exactPDFTextLocator
    // both give null for one.
    QVariant length = 0;
    if (const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get())) {
        length = static_cast<qulonglong>(text->naturalRange().length);
    } else if (const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get())) {
        const Platform::MediaTimeRange range = time->timeRange();
        length = range.isValid() ? range.duration().seconds() : 0.0;
    } else if (const VKTPDFTextLocator *pdf = exactPDFTextLocator(locator.get())) {
        // Locations count within their page: across pages there is no distance to give.
        if (pdf->startPageIndex() == pdf->endPageIndex()) {
            // Both values are unsigned, so the smaller is taken from the larger: start 120 and end
            // 95 give 25, where end - start would wrap to a huge number.
            const quint64 start = pdf->startLocation();
            const quint64 end = pdf->endLocation();
            length = static_cast<qulonglong>(end >= start ? end - start : start - end);
        }
    }
    return { { VKTMetricsQuotationLengthMeasurementsKey, length } };
}
