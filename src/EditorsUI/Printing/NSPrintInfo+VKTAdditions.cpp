/*
 * Keeps a document print's settings in two places: the print info passed in, which serves the
 * print at hand, and the user defaults, which carry zoom and margin share to later prints. Values
 * for the running print only are written to the print settings alone. Readers cope with a missing
 * entry by falling back to a fixed value, so they can be called before anything was stored. The
 * geometry itself is left to VKTPrintMetrics.
 */
#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"

#include "Editors/VKTPrintMetrics.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/Archiving/UserDefaults.h"

#include <limits>

namespace VKTAdditions {

namespace {

// A missing entry and one that does not convert to a number both give the greatest double, so a
// caller can't tell them apart. The value passes through float: a stored 0.1 comes back as about
// 0.10000000149, so don't compare it for equality with the double that was written.
double storedWidth(const Platform::PrintInfo &printInfo, const QString &key)
{
    const QVariant value = printInfo.printSettings().value(key);
    bool ok = false;
    const float width = value.toFloat(&ok);
    return value.isValid() && ok ? double(width) : std::numeric_limits<double>::max();
}

} // namespace

Platform::Rect contentRect(const Platform::PrintInfo &printInfo)
{
    const VKTPrintMetrics::Margins margins { printInfo.leftMargin(), printInfo.rightMargin(),
                                             printInfo.topMargin(), printInfo.bottomMargin() };
    return VKTPrintMetrics::contentRect(printInfo.paperSize(), margins);
}

void setMarginsToPrinterBorder(Platform::PrintInfo &printInfo)
{
    // Both centring flags are cleared along with the margins, so that the margins alone fix where
    // the content sits on the paper.
    printInfo.setHorizontallyCentered(false);
    printInfo.setVerticallyCentered(false);
    const VKTPrintMetrics::Margins margins = VKTPrintMetrics::marginsForImageableBounds(
        printInfo.paperSize(), printInfo.imageablePageBounds());
    printInfo.setLeftMargin(margins.left);
    printInfo.setRightMargin(margins.right);
    printInfo.setTopMargin(margins.top);
    printInfo.setBottomMargin(margins.bottom);
}

double documentZoom(const Platform::PrintInfo &printInfo)
{
    return printInfo.scalingFactor();
}

void setDocumentZoom(Platform::PrintInfo &printInfo, double zoom)
{
    // The zoom is stored as given, with no range check here; callers holding an untested value
    // pass it through sanitizedDocumentZoom first.
    printInfo.setScalingFactor(zoom);
    Platform::UserDefaults::standardUserDefaults().setObject(float(zoom),
                                                             VKTPrintSettingsDocumentZoomKey);
}

double relativeMarginWidth(const Platform::PrintInfo &printInfo)
{
    const QVariant value = printInfo.printSettings().value(VKTPrintSettingsRelativeMarginWidthKey);
    if (!value.isValid())
        return VKTPrintMetrics::DefaultRelativeMarginWidth;
    bool ok = false;
    const double width = value.toDouble(&ok);
    // Two different fallbacks apply: no entry returned the default 0.25 above, while an entry that
    // is present but not numeric goes in as not a number and comes out as 0.9.
    return VKTPrintMetrics::clampedRelativeMarginWidth(
        ok ? width : std::numeric_limits<double>::quiet_NaN());
}

void setRelativeMarginWidth(Platform::PrintInfo &printInfo, double width)
{
    // Clamping comes before both writes, so print settings and user defaults agree: 1.2 is stored
    // as 0.9 in each, as a double in the first and a float in the second.
    const double clamped = VKTPrintMetrics::clampedRelativeMarginWidth(width);
    printInfo.printSettings().insert(VKTPrintSettingsRelativeMarginWidthKey, clamped);
    Platform::UserDefaults::standardUserDefaults().setObject(
        float(clamped), VKTPrintSettingsRelativeMarginWidthKey);
}

Platform::Rect scaledContentRect(const Platform::PrintInfo &printInfo)
{
    const QString text
        = printInfo.printSettings().value(VKTPrintSettingsScaledContentRectKey).toString();
    // The rectangle is kept as text, and text that does not parse gives the zero rectangle instead
    // of an error.
    return Platform::Rect::fromString(text).value_or(Platform::Rect());
}

void setScaledContentRect(Platform::PrintInfo &printInfo, const Platform::Rect &rect)
{
    printInfo.printSettings().insert(VKTPrintSettingsScaledContentRectKey, rect.toString());
}

double scaledDocumentWidth(const Platform::PrintInfo &printInfo)
{
    return storedWidth(printInfo, VKTPrintSettingsScaledDocumentWidthKey);
}

void setScaledDocumentWidth(Platform::PrintInfo &printInfo, double width)
{
    printInfo.printSettings().insert(VKTPrintSettingsScaledDocumentWidthKey, width);
}

double scaledMarginWidth(const Platform::PrintInfo &printInfo)
{
    return storedWidth(printInfo, VKTPrintSettingsScaledMarginWidthKey);
}

void setScaledMarginWidth(Platform::PrintInfo &printInfo, double width)
{
    printInfo.printSettings().insert(VKTPrintSettingsScaledMarginWidthKey, width);
}

void registerPrintDefaults()
{
    Platform::UserDefaults::standardUserDefaults().registerDefaults(
        { { VKTPrintSettingsDocumentZoomKey, 1.0 },
          { VKTPrintSettingsRelativeMarginWidthKey,
            VKTPrintMetrics::DefaultRelativeMarginWidth } });
}

} // namespace VKTAdditions
