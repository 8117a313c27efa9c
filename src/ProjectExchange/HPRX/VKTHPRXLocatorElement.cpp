/*
 * Turns a quotation's locator into the name and numeric attributes of one XML element. Name and
 * attributes are each chosen by testing the locator's run-time type with dynamic_cast, so both
 * chains and isExportable have to cover the same kinds. Static helpers convert media times to
 * whole milliseconds and rectangle edges to 32-bit integers, and they limit values out of range
 * instead of letting them wrap. The only state is a shared pointer to a const locator, so name and
 * attributes can be asked for in either order.
 */
#include "ProjectExchange/HPRX/VKTHPRXLocatorElement.h"

#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Fixed notation also keeps tiny or huge values free of an exponent: 0.0000004 is written as
// "0.000000".
QString hprxLocatorDouble(double value)
{
    // QString::number never uses the process locale: "52.520000" under any language.
    return QString::number(value, 'f', 6);
}

// Narrows a 128-bit result to the unsigned 64 bits that are written. The limits are tested before
// the cast, since a plain cast would wrap: -1 would come out as 18446744073709551615 instead of 0.
quint64 hprxClampedMilliseconds(__int128 value)
{
    if (value <= 0)
        return 0;
    if (value > __int128(std::numeric_limits<quint64>::max()))
        return std::numeric_limits<quint64>::max();
    return quint64(value);
}

} // namespace

VKTHPRXLocatorElement::VKTHPRXLocatorElement(std::shared_ptr<const VKTLocator> locator)
    : m_locator(std::move(locator))
{ }

// Null passes because it is written as the empty position. A kind added here also needs a branch
// in elementNameForExportSession and attributesForExportSession, or both fall through to the base
// class.
bool VKTHPRXLocatorElement::isExportable(const VKTLocator *locator)
{
    return !locator || dynamic_cast<const VKTTextLocator *>(locator)
        || dynamic_cast<const VKTQHTML1TextLocator *>(locator)
        || dynamic_cast<const VKTPDFTextLocator *>(locator)
        || dynamic_cast<const VKTPDFRectLocator *>(locator)
        || dynamic_cast<const VKTImageRectLocator *>(locator)
        || dynamic_cast<const VKTTimeLocator *>(locator)
        || dynamic_cast<const VKTGeoLocator *>(locator);
}

quint64 VKTHPRXLocatorElement::milliseconds(qint64 value, qint32 timescale)
{
    // value × 1000 / timescale in 128 bits, cut toward zero: a media time converted to the
    // timescale 1000 would stop at the signed 64-bit range, while the file's number is unsigned.
    if (timescale <= 0)
        return 0;
    // The value is widened before the multiplication, as a 64-bit product could overflow. A value
    // of 1001 at timescale 30000 gives 1001000 / 30000, cut to 33.
    return hprxClampedMilliseconds(__int128(value) * 1000 / timescale);
}

quint64 VKTHPRXLocatorElement::endMilliseconds(qint64 startValue, qint32 startTimescale,
                                               qint64 durationValue, qint32 durationTimescale)
{
    // An invalid part counts as 0 s, as the locator's relations take it.
    if (startTimescale <= 0)
        return durationTimescale <= 0 ? 0 : milliseconds(durationValue, durationTimescale);
    if (durationTimescale <= 0)
        return milliseconds(startValue, startTimescale);
    // (s / S + d / D) × 1000, exactly: at most 97 bits before the division.
    const __int128 numerator
        = (__int128(startValue) * durationTimescale + __int128(durationValue) * startTimescale)
        * 1000;
    // Dividing once at the end keeps the fractions of both parts: 1/3 s plus 2/3 s gives 9000 / 9
    // = 1000, where two terms cut separately would give 333 + 666 = 999. Only the sum is held at
    // zero, so a start of -1 s with a duration of 3 s ends at 2000.
    return hprxClampedMilliseconds(numerator / (__int128(startTimescale) * durationTimescale));
}

qint32 VKTHPRXLocatorElement::roundedEdge(double value)
{
    // NaN fails both range comparisons below and would reach the integer cast, which is undefined
    // for it.
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    // Casting a double outside the 32-bit range is undefined too, so both limits are tested first;
    // infinities end at one of them.
    if (rounded >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (rounded <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(rounded);
}

QString VKTHPRXLocatorElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    const VKTLocator *locator = m_locator.get();
    if (!locator)
        return names.kEmptyPosition();
    if (dynamic_cast<const VKTTextLocator *>(locator)
        || dynamic_cast<const VKTQHTML1TextLocator *>(locator))
        return names.kTextLocation();
    if (dynamic_cast<const VKTPDFTextLocator *>(locator))
        return names.kPDFTextLocation();
    if (dynamic_cast<const VKTPDFRectLocator *>(locator))
        return names.kPDFGraphicLocation();
    if (dynamic_cast<const VKTImageRectLocator *>(locator))
        return names.kGraphicLocation();
    if (dynamic_cast<const VKTTimeLocator *>(locator))
        return names.kMultimediaLocation();
    if (dynamic_cast<const VKTGeoLocator *>(locator))
        return names.kGeoLocation();
    return VKTHPRXExportable::elementNameForExportSession(session);
}

VKTHPRXAttributes
VKTHPRXLocatorElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    const VKTLocator *locator = m_locator.get();
    VKTHPRXAttributes attributes;
    // The generic parameter lets each call pick the QString::number overload for its own type, so
    // a quint64 above the signed range keeps its value.
    const auto number = [&attributes](const QString &name, auto value) {
        attributes.append({ name, QString::number(value) });
    };
    // Each edge is rounded by itself, so the written width can differ from the true one: edges at
    // 0.4 and 1.6 become 0 and 2, although the width is 1.2.
    const auto rectangle = [&](const Platform::Rect &rect) {
        number(names.attLeft(), roundedEdge(rect.minX()));
        number(names.attTop(), roundedEdge(rect.minY()));
        number(names.attRight(), roundedEdge(rect.maxX()));
        number(names.attBottom(), roundedEdge(rect.maxY()));
    };
    if (!locator)
        return attributes;
    if (const auto *text = dynamic_cast<const VKTTextLocator *>(locator)) {
        const VKTHTMLRange range = text->HTMLRange();
        number(names.attStartElementID(), range.startLocation._elementID);
        number(names.attStartOffsetValue(), range.startLocation._offsetValue);
        number(names.attEndElementID(), range.endLocation._elementID);
        number(names.attEndOffsetValue(), range.endLocation._offsetValue);
    } else if (const auto *qhtml1 = dynamic_cast<const VKTQHTML1TextLocator *>(locator)) {
        number(names.attStart(), qhtml1->naturalRange().location);
        number(names.attLength(), qhtml1->naturalRange().length);
    } else if (const auto *pdfText = dynamic_cast<const VKTPDFTextLocator *>(locator)) {
        // Zero-based in the locator, one-based in the file; the end location counts one past
        // the last character, so it is the last character's one-based position already.
        number(names.attStartPage(), pdfText->startPageIndex() + 1);
        number(names.attEndPage(), pdfText->endPageIndex() + 1);
        // A start location of 0 and an end location of 3 cover the first three characters and are
        // written as 1 and 3.
        number(names.attStartIndex(), pdfText->startLocation() + 1);
        number(names.attEndIndex(), pdfText->endLocation());
    } else if (const auto *pdfRect = dynamic_cast<const VKTPDFRectLocator *>(locator)) {
        number(names.attPage(), pdfRect->pageIndex() + 1);
        rectangle(pdfRect->rect());
    } else if (const auto *imageRect = dynamic_cast<const VKTImageRectLocator *>(locator)) {
        rectangle(imageRect->rect());
    } else if (const auto *time = dynamic_cast<const VKTTimeLocator *>(locator)) {
        number(names.attStart(), milliseconds(time->startTimeValue(), time->startTimeScale()));
        // Computed from the stored start and duration, not from the start just written, so the
        // fraction cut off there is not lost here.
        number(names.attEnd(),
               endMilliseconds(time->startTimeValue(), time->startTimeScale(),
                               time->durationTimeValue(), time->durationTimeScale()));
    } else if (const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator)) {
        attributes.append({ names.attLatitude(), hprxLocatorDouble(geo->latitude()) });
        attributes.append({ names.attLongitude(), hprxLocatorDouble(geo->longitude()) });
        attributes.append({ names.attTargetAltitude(), hprxLocatorDouble(geo->targetAltitude()) });
        number(names.attTargetAltitudeMode(), geo->targetAltitudeMode());
        attributes.append({ names.attHeading(), hprxLocatorDouble(geo->heading()) });
        attributes.append({ names.attViewingDistance(), hprxLocatorDouble(geo->distance()) });
        attributes.append({ names.attPitch(), hprxLocatorDouble(geo->pitch()) });
    } else {
        return VKTHPRXExportable::attributesForExportSession(session);
    }
    return attributes;
}
