// The usage facts of one quotation: a table of document kinds and locators (text, PDF text on
// one page and across pages, a PDF area, a time range, an image area, a geographic document, a
// document of no known kind) with the kind and length each reports; no quotation.

#include "Shell/VKTQuotationMetric.h"
#include "../ModelKit/ModelStores.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Foundation/Rect.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"

#include "TestSupport/TavrelTest.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One quotation to build and the metric expected from it. The locator is a function so that it is
// created while the test runs, not when the table is set up.
struct MetricCase
{
    const char *name;
    QString rendererType;
    std::function<VKTLocatorPtr()> locator;
    QString type;
    double length;
};

class QuotationMetric : public ::testing::TestWithParam<MetricCase>
{
protected:
    // Owns the stores behind the raw object pointers used in the test, so it has to live as long
    // as they do.
    ModelKitTest::ModelStores stores;
};

TEST_P(QuotationMetric, ReportsTheKindAndLength)
{
    const MetricCase &row = GetParam();
    auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
    document->setRendererType(row.rendererType);
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    // The metric is given just the quotation and has to reach the renderer type through its layer
    // and document, so the chain is linked before the metric is built.
    layer->setDocument(document);
    auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
    quotation->setLayer(layer);
    // The pointer returned by locator() is a temporary that ends with this statement; the test
    // itself does not keep the locator alive afterwards.
    quotation->setLocatorObject(row.locator().get());

    const VKTQuotationMetric metric(quotation);

    EXPECT_EQ(metric.metricEventName(), u"QuotationChange"_s);
    // The whole map is compared, so an additional property would fail here too.
    EXPECT_EQ(metric.metricProperties(), (QVariantMap { { u"QuotationType"_s, row.type } }));
    const QVariantMap measurements = metric.metricMeasurements();
    // Checked with ASSERT because a missing key would read as 0 below and pass for the rows whose
    // length is 0.
    ASSERT_EQ(measurements.keys(), QStringList { u"QuotationLength"_s });
    EXPECT_DOUBLE_EQ(measurements.value(u"QuotationLength"_s).toDouble(), row.length);
}

// The kind depends on renderer and locator together: a PDF gives "PDFText" or "PDFRect". The
// second number of a text range is its length, so (4, 12) measures 12, not 8. PDF text on one page
// measures 35 - 10 = 25; across pages the offsets cannot be subtracted and the length is 0, as it
// is for areas. An unknown kind still reports its text length.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotationMetric,
    ::testing::Values(
        MetricCase { "Text", VKTRendererTypeText,
                     [] { return std::make_shared<VKTTextLocator>(VKTNaturalRangeMake(4, 12)); },
                     u"Text"_s, 12 },
        MetricCase { "PDFTextOnOnePage", VKTRendererTypePDF,
                     [] { return std::make_shared<VKTPDFTextLocator>(2, 10, 2, 35); }, u"PDFText"_s,
                     25 },
        MetricCase { "PDFTextAcrossPages", VKTRendererTypePDF,
                     [] { return std::make_shared<VKTPDFTextLocator>(2, 10, 3, 35); }, u"PDFText"_s,
                     0 },
        MetricCase {
            "PDFArea", VKTRendererTypePDF,
            [] { return std::make_shared<VKTPDFRectLocator>(0, Platform::Rect(1, 2, 3, 4)); },
            u"PDFRect"_s, 0 },
        MetricCase { "Audio", VKTRendererTypeAudio,
                     [] {
                         // Start and duration in units of 1/600 second: 3000 / 600 = 5 s and 9300
                         // / 600 = 15.5 s. The length is the duration itself; the start is not
                         // subtracted.
                         return std::make_shared<VKTTimeLocator>(
                             Platform::MediaTimeRange(Platform::MediaTime::make(3000, 600),
                                                      Platform::MediaTime::make(9300, 600)));
                     },
                     u"Audio"_s, 15.5 },
        MetricCase {
            "Image", VKTRendererTypeImage,
            [] { return std::make_shared<VKTImageRectLocator>(0, Platform::Rect(1, 2, 3, 4)); },
            u"Image"_s, 0 },
        MetricCase { "UnknownKind", VKTRendererTypeUndefined,
                     [] { return std::make_shared<VKTTextLocator>(VKTNaturalRangeMake(0, 3)); },
                     u"unknown"_s, 3 }),
    [](const auto &info) { return std::string(info.param.name); });

// Without a quotation the measurements are empty rather than holding a length of 0, which would
// look like a real area or a selection across pages. The type is still reported, as "unknown".
TEST(QuotationMetricWithoutQuotation, MeasuresNothing)
{
    const VKTQuotationMetric metric(nullptr);

    EXPECT_TRUE(metric.metricMeasurements().isEmpty());
    EXPECT_EQ(metric.metricProperties().value(u"QuotationType"_s).toString(), u"unknown"_s);
}

} // namespace
