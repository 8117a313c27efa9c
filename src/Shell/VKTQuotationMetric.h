#pragma once

#include "Platform/Foundation/WeakRef.h"
#include "Shell/VKTMetricsEvent.h"

class VKTQuotation;

/*!
    \brief The usage facts of one quotation, which the actions that create or change quotations
    merge into their own event: the kind of quotation and its length.

    "QuotationType" follows the renderer type of the quotation's document: "Text", "PDFText"
    (a PDF quotation whose locator is exactly a PDF text locator) or "PDFRect", "Image",
    "Audio", "Video", "Geo", else "unknown". "QuotationLength" is the natural length of a text
    locator, the seconds of a time locator, the distance between the start and end locations of
    a PDF text locator on one page (0 across pages), 0 for every other locator; no quotation
    gives no measurements. The quotation is held weakly: one deleted meanwhile counts as none.

    \note Thread: the quotation's context.
*/
class VKTQuotationMetric : public VKTMetricsProvider
{
public:
    explicit VKTQuotationMetric(VKTQuotation *quotation);
    ~VKTQuotationMetric() override;

    // "QuotationChange".
    QString metricEventName() const override;
    QVariantMap metricProperties() const override;
    QVariantMap metricMeasurements() const override;

    VKTQuotation *quotation() const { return m_quotation.get(); }
    void setQuotation(VKTQuotation *quotation) { m_quotation = quotation; }

private:
    Platform::WeakRef<VKTQuotation> m_quotation;
};
