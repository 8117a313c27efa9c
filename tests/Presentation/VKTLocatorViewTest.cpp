// Locator and edge descriptions. One table per shape: every locator kind with a description
// (with the rounding of rectangles, pages counted from 1, the time's duration rather than its end,
// a zero duration and an invalid stored time), every edge kind; then the kinds without a
// description, which must answer a null string through a soft assertion instead of stopping an
// export.

#include "TestSupport/TavrelTest.h"

#include "Presentation/VKTLocator+VKTView.h"

#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTCodeUnitTextLocatorEdge.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTGeoLocatorEdge.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTImageRectLocatorEdge.h"
#include "Positions/VKTLegacyPDFRectLocator.h"
#include "Positions/VKTLegacyPDFTextLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFRectLocatorEdge.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPDFTextLocatorEdge.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTQHTML1TextLocatorEdge.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLocatorEdge.h"
#include "Positions/VKTTimeLocator.h"
#include "Positions/VKTTimeLocatorEdge.h"

#include "Platform/Foundation/DiagnosticsSink.h"

#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

Platform::MediaTime locatorViewTestSeconds(double seconds)
{
    return Platform::MediaTime::makeWithSeconds(seconds, 600);
}

std::unique_ptr<VKTLocator> locatorViewTestTime(double start, double duration)
{
    return std::make_unique<VKTTimeLocator>(
        Platform::MediaTimeRange(locatorViewTestSeconds(start), locatorViewTestSeconds(duration)));
}

struct LocatorViewCase
{
    const char *name;
    std::function<std::unique_ptr<VKTLocator>()> make;
    QString expected;
};

class LocatorViewDescription : public ::testing::TestWithParam<LocatorViewCase>
{
};

TEST_P(LocatorViewDescription, WritesTheKindsFormat)
{
    const std::unique_ptr<VKTLocator> locator = GetParam().make();
    EXPECT_EQ(VKTLocatorView::asString(locator.get()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocatorViewDescription,
    ::testing::Values(
        LocatorViewCase { "ImageRectRounded",
                          [] {
                              return std::make_unique<VKTImageRectLocator>(
                                  0, Platform::Rect(10.4, 20.6, 100.2, 50));
                          },
                          u"1:10:21:100:50"_s },
        LocatorViewCase { "ImageRectHalvesRoundToEven",
                          [] {
                              return std::make_unique<VKTImageRectLocator>(
                                  3, Platform::Rect(0.5, 1.5, 2.5, -3.5));
                          },
                          u"4:0:2:2:-4"_s },
        LocatorViewCase { "PDFTextPagesFromOne",
                          [] { return std::make_unique<VKTPDFTextLocator>(0, 15, 2, 3); },
                          u"1:15:3:3"_s },
        LocatorViewCase { "PDFRect",
                          [] {
                              return std::make_unique<VKTPDFRectLocator>(
                                  1, Platform::Rect(72, 700.7, 200.49, 14));
                          },
                          u"2:72:701:200:14"_s },
        LocatorViewCase { "HugeRectWrittenWhole",
                          [] {
                              return std::make_unique<VKTPDFRectLocator>(
                                  0, Platform::Rect(1e300, 1e300, 1e300, 1e300));
                          },
                          []() -> QString {
                              char digits[400];
                              std::snprintf(digits, sizeof digits, "%.0f", 1e300);
                              const QString value = QString::fromLatin1(digits);
                              return u"1:"_s + value + u':' + value + u':' + value + u':' + value;
                          }() },
        LocatorViewCase { "TextLocationAndEnd",
                          [] {
                              return std::make_unique<VKTTextLocator>(VKTNaturalRange { 10, 5 });
                          },
                          u"10 - 15"_s },
        LocatorViewCase { "EmptyText",
                          [] {
                              return std::make_unique<VKTTextLocator>(VKTNaturalRange { 10, 0 });
                          },
                          u"10 - 10"_s },
        LocatorViewCase {
            "QHTML1Text",
            [] {
                return std::make_unique<VKTQHTML1TextLocator>(VKTNaturalRange { 0, 7 });
            },
            u"0 - 7"_s },
        LocatorViewCase { "TimeStartAndDurationWithHours",
                          [] { return locatorViewTestTime(3725.5, 2); },
                          u"1:02:05.50 - 00:02.00"_s },
        LocatorViewCase { "TimeDurationNotEnd", [] { return locatorViewTestTime(65, 10); },
                          u"01:05.00 - 00:10.00"_s },
        LocatorViewCase { "TimeZeroDurationStartAlone", [] { return locatorViewTestTime(65, 0); },
                          u"01:05.00"_s },
        LocatorViewCase { "TimeInvalidStoredStartReadsAsZero",
                          [] {
                              auto locator
                                  = std::make_unique<VKTTimeLocator>(Platform::MediaTimeRange(
                                      locatorViewTestSeconds(0), locatorViewTestSeconds(2)));
                              locator->setStartTimeValue(1234);
                              locator->setStartTimeScale(0);
                              return locator;
                          },
                          u"00:00.00 - 00:02.00"_s },
        LocatorViewCase { "GeoSixDecimals",
                          [] { return std::make_unique<VKTGeoLocator>(52.5, 13.4, 0, 0, 0, 0, 0); },
                          u"52.500000:13.400000"_s }),
    [](const ::testing::TestParamInfo<LocatorViewCase> &info) { return info.param.name; });

struct LocatorEdgeViewCase
{
    const char *name;
    std::function<std::unique_ptr<VKTLocatorEdge>()> make;
    QString expected;
};

class LocatorEdgeViewDescription : public ::testing::TestWithParam<LocatorEdgeViewCase>
{
};

TEST_P(LocatorEdgeViewDescription, WritesTheKindsFormat)
{
    const std::unique_ptr<VKTLocatorEdge> edge = GetParam().make();
    EXPECT_EQ(VKTLocatorEdgeView::asString(edge.get()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocatorEdgeViewDescription,
    ::testing::Values(
        LocatorEdgeViewCase { "ImageRect",
                              [] {
                                  return std::make_unique<VKTImageRectLocatorEdge>(
                                      0, Platform::Point(10.4, 20.6));
                              },
                              u"1:10:21"_s },
        LocatorEdgeViewCase {
            "PDFRect",
            [] { return std::make_unique<VKTPDFRectLocatorEdge>(2, Platform::Point(99.5, 100.5)); },
            u"3:100:100"_s },
        LocatorEdgeViewCase {
            "PDFText", [] { return std::make_unique<VKTPDFTextLocatorEdge>(4, 7); }, u"5:7"_s },
        LocatorEdgeViewCase { "Text", [] { return std::make_unique<VKTTextLocatorEdge>(42); },
                              u"42"_s },
        LocatorEdgeViewCase {
            "QHTML1Text", [] { return std::make_unique<VKTQHTML1TextLocatorEdge>(3); }, u"3"_s },
        LocatorEdgeViewCase {
            "Time",
            [] { return std::make_unique<VKTTimeLocatorEdge>(locatorViewTestSeconds(3725.5)); },
            u"1:02:05.50"_s },
        LocatorEdgeViewCase {
            "InvalidTimeReadsAsZero",
            [] { return std::make_unique<VKTTimeLocatorEdge>(Platform::MediaTime::invalid()); },
            u"00:00.00"_s },
        LocatorEdgeViewCase { "Geo",
                              [] { return std::make_unique<VKTGeoLocatorEdge>(-33.25, 151); },
                              u"-33.250000:151.000000"_s }),
    [](const ::testing::TestParamInfo<LocatorEdgeViewCase> &info) { return info.param.name; });

struct LocatorViewRefusedCase
{
    const char *name;
    std::function<std::unique_ptr<VKTLocator>()> make;
};

class LocatorViewRefused : public ::testing::TestWithParam<LocatorViewRefusedCase>
{
};

TEST_P(LocatorViewRefused, AnswersNullWithASoftAssertion)
{
    Platform::CapturingDiagnosticsSink sink;
    const std::unique_ptr<VKTLocator> locator = GetParam().make();
    EXPECT_TRUE(VKTLocatorView::asString(locator.get()).isNull());
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_TRUE(sink.events()
                    .first()
                    .properties.value(u"AssertMessage"_s)
                    .toString()
                    .contains(u"FAILED ASSERTION: Unable to generate string from locator"_s));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocatorViewRefused,
    ::testing::Values(LocatorViewRefusedCase { "CodeUnitText",
                                               [] {
                                                   return std::make_unique<VKTCodeUnitTextLocator>(
                                                       Platform::Range(3, 4));
                                               } },
                      LocatorViewRefusedCase { "LegacyPDFText",
                                               [] {
                                                   return std::make_unique<VKTLegacyPDFTextLocator>(
                                                       1, Platform::Range(3, 4));
                                               } },
                      LocatorViewRefusedCase { "LegacyPDFRect",
                                               [] {
                                                   return std::make_unique<VKTLegacyPDFRectLocator>(
                                                       1, Platform::Rect(0, 0, 5, 5));
                                               } }),
    [](const ::testing::TestParamInfo<LocatorViewRefusedCase> &info) { return info.param.name; });

TEST(LocatorEdgeView, CodeUnitEdgeAnswersNullWithASoftAssertion)
{
    Platform::CapturingDiagnosticsSink sink;
    const VKTCodeUnitTextLocatorEdge edge(5);
    EXPECT_TRUE(VKTLocatorEdgeView::asString(&edge).isNull());
    EXPECT_EQ(sink.events().size(), 1);
}

TEST(LocatorView, NullAnswersNullWithoutAssertion)
{
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_TRUE(VKTLocatorView::asString(nullptr).isNull());
    EXPECT_TRUE(VKTLocatorEdgeView::asString(nullptr).isNull());
    EXPECT_TRUE(sink.events().isEmpty());
}

} // namespace
