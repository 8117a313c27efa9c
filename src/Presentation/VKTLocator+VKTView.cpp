/*
 * Turns locators and locator edges into short colon- or dash-separated texts. Both asString()
 * functions test the object's class with a chain of dynamic casts, and the first match picks the
 * format. The numbers then pass through shared helpers, so that a locator and its edges write
 * pages, times and geographic points in the same way. Null answers a null string at once, while a
 * class that no cast matches reaches a soft assertion that names the object.
 */
#include "Presentation/VKTLocator+VKTView.h"

#include "Common/NSString+VKTAdditions.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTGeoLocatorEdge.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTImageRectLocatorEdge.h"
#include "Positions/VKTLegacyPDFLocator.h"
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

#include "Platform/Foundation/Assertions.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// The C library's printf, not QString::asprintf: "%.0f" must round as printf does (an exact half to
// even), which Qt's own number formatting does not promise.
QString locatorViewFormat(const char *format, ...)
{
    // A stored rectangle may hold values of any size: a coordinate of 1e300 prints 301 digits, so
    // the text is formatted again into a buffer of its full length rather than cut off.
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    // The first vsnprintf() uses up its argument list, so a second pass needs a copy made before
    // it. Each way out of the function has to end both lists.
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // A negative length reports a formatting error, not a short text; it must be caught before it
    // is used as a size.
    if (length < 0) {
        va_end(again);
        return {};
    }
    // The returned length leaves out the terminating zero, so a text of 255 characters still fits
    // the 256 bytes, while one of 256 goes on to the large buffer.
    if (length < int(sizeof buffer)) {
        va_end(again);
        return QString::fromLatin1(buffer, length);
    }
    // One byte more than the length, for the terminating zero; without it the second pass would
    // drop the last character.
    std::vector<char> large(std::size_t(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    return QString::fromLatin1(large.data(), length);
}

// Page indexes are unsigned 64-bit; "%li" prints them signed, as the stored bits read.
qint64 locatorViewPageNumber(quint64 pageIndex)
{
    // Adds before the cast, so the sum is unsigned and wraps instead of overflowing: index 0 gives
    // 1, and the largest 64-bit index gives 0.
    return static_cast<qint64>(pageIndex + 1);
}

// For page index 0, origin (10.5, 21.5) and size 99.6 by 50 this gives "1:10:22:100:50": both
// halves go to the even neighbour. The casts matter, as arguments of a variadic call are not
// converted to what the format expects.
QString locatorViewRectString(quint64 pageIndex, const Platform::Rect &rect)
{
    return locatorViewFormat("%lli:%.0f:%.0f:%.0f:%.0f",
                             static_cast<long long>(locatorViewPageNumber(pageIndex)),
                             rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

QString locatorViewNaturalRangeString(const VKTNaturalRange &range)
{
    // The second number is the end, not the length: location 10 with length 5 gives "10 - 15", and
    // an empty range there gives "10 - 10".
    return locatorViewFormat("%lli - %lli", static_cast<long long>(range.location),
                             static_cast<long long>(range.location + range.length));
}

// A stored time with a timescale of 0 or less is an invalid media time; like the relations of the
// time locator, the description reads it as 0 s.
Platform::MediaTime locatorViewTime(qint64 value, qint32 timescale)
{
    return timescale > 0 ? Platform::MediaTime::make(value, timescale)
                         : Platform::MediaTime::zero();
}

QString locatorViewTimeString(const Platform::MediaTime &time)
{
    // A second guard besides locatorViewTime(): a time edge hands over its time directly, without
    // passing through that function, so a time that is not numeric is replaced by zero here.
    return VKTAdditions::vkt_stringForTime(time.isNumeric() ? time : Platform::MediaTime::zero());
}

QString locatorViewGeoString(double latitude, double longitude)
{
    return locatorViewFormat("%f:%f", latitude, longitude);
}

// Supplies the text for the failed assertion in asString(). The classes tested here are asked for
// their own description; any other locator is named by its class in angle brackets.
QString locatorViewDescription(const VKTLocator &locator)
{
    if (const auto *codeUnit = dynamic_cast<const VKTCodeUnitTextLocator *>(&locator))
        return codeUnit->description();
    if (const auto *legacy = dynamic_cast<const VKTLegacyPDFLocator *>(&locator))
        return legacy->description();
    if (const auto *legacy = dynamic_cast<const VKTLegacyPDFTextLocator *>(&locator))
        return legacy->description();
    if (const auto *legacy = dynamic_cast<const VKTLegacyPDFRectLocator *>(&locator))
        return legacy->description();
    return QStringLiteral("<%1>").arg(locator.className());
}

} // namespace

namespace VKTLocatorView {

QString asString(const VKTLocator *locator)
{
    // Must come before the casts: a null pointer would fail each of them and then be dereferenced
    // for the assertion message.
    if (!locator)
        return {};
    if (const auto *image = dynamic_cast<const VKTImageRectLocator *>(locator))
        return locatorViewRectString(image->pageIndex(), image->rect());
    if (const auto *pdfText = dynamic_cast<const VKTPDFTextLocator *>(locator)) {
        // Only the page indexes are shifted by one; the locations are written as stored. Start
        // page index 0 at 15 and end page index 2 at 3 give "1:15:3:3".
        return locatorViewFormat(
            "%lli:%lli:%lli:%lli",
            static_cast<long long>(locatorViewPageNumber(pdfText->startPageIndex())),
            static_cast<long long>(pdfText->startLocation()),
            static_cast<long long>(locatorViewPageNumber(pdfText->endPageIndex())),
            static_cast<long long>(pdfText->endLocation()));
    }
    if (const auto *pdfRect = dynamic_cast<const VKTPDFRectLocator *>(locator))
        return locatorViewRectString(pdfRect->pageIndex(), pdfRect->rect());
    if (const auto *qhtml1 = dynamic_cast<const VKTQHTML1TextLocator *>(locator))
        return locatorViewNaturalRangeString(qhtml1->naturalRange());
    if (const auto *text = dynamic_cast<const VKTTextLocator *>(locator))
        return locatorViewNaturalRangeString(text->naturalRange());
    if (const auto *time = dynamic_cast<const VKTTimeLocator *>(locator)) {
        const Platform::MediaTime start
            = locatorViewTime(time->startTimeValue(), time->startTimeScale());
        // An invalid timescale makes the duration zero here, so a stored duration of 500 with
        // timescale 0 leaves the start time alone in the text.
        const Platform::MediaTime duration
            = locatorViewTime(time->durationTimeValue(), time->durationTimeScale());
        QString string = locatorViewTimeString(start);
        // The comparison is made on the time and not on its formatted text. What follows the dash
        // is the duration, not the end time.
        if (duration != Platform::MediaTime::zero())
            string += QStringLiteral(" - ") + locatorViewTimeString(duration);
        return string;
    }
    if (const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator))
        return locatorViewGeoString(geo->latitude(), geo->longitude());

    // Code-unit locators of memos and comments and legacy PDF locators have no description; an
    // export goes on without one.
    TAVREL_SOFT_ASSERT_MSG(false,
                           QStringLiteral("Unable to generate string from locator %1")
                               .arg(locatorViewDescription(*locator)),
                           return {});
    // Reached when the assertion macro does not carry out its own return statement; the answer is
    // the same null string.
    return {};
}

} // namespace VKTLocatorView

namespace VKTLocatorEdgeView {

// Follows the same plan as the locator version, but an edge is a single position: rectangle edges
// write page and point without a size, and text edges write one number instead of a range.
QString asString(const VKTLocatorEdge *edge)
{
    if (!edge)
        return {};
    if (const auto *image = dynamic_cast<const VKTImageRectLocatorEdge *>(edge)) {
        return locatorViewFormat("%lli:%.0f:%.0f",
                                 static_cast<long long>(locatorViewPageNumber(image->pageIndex())),
                                 image->point().x, image->point().y);
    }
    if (const auto *pdfRect = dynamic_cast<const VKTPDFRectLocatorEdge *>(edge)) {
        return locatorViewFormat(
            "%lli:%.0f:%.0f", static_cast<long long>(locatorViewPageNumber(pdfRect->pageIndex())),
            pdfRect->point().x, pdfRect->point().y);
    }
    if (const auto *pdfText = dynamic_cast<const VKTPDFTextLocatorEdge *>(edge)) {
        return locatorViewFormat(
            "%lli:%lli", static_cast<long long>(locatorViewPageNumber(pdfText->pageIndex())),
            static_cast<long long>(pdfText->location()));
    }
    // QString::number() writes plain digits without group separators, whatever the user's locale.
    // The cast selects the signed 64-bit overload.
    if (const auto *qhtml1 = dynamic_cast<const VKTQHTML1TextLocatorEdge *>(edge))
        return QString::number(static_cast<qint64>(qhtml1->location()));
    if (const auto *text = dynamic_cast<const VKTTextLocatorEdge *>(edge))
        return QString::number(static_cast<qint64>(text->location()));
    if (const auto *time = dynamic_cast<const VKTTimeLocatorEdge *>(edge))
        return locatorViewTimeString(time->time());
    if (const auto *geo = dynamic_cast<const VKTGeoLocatorEdge *>(edge))
        return locatorViewGeoString(geo->latitude(), geo->longitude());

    // The class name is used directly, as locatorViewDescription() accepts only locators.
    TAVREL_SOFT_ASSERT_MSG(
        false, QStringLiteral("Unable to generate string from locator %1").arg(edge->className()),
        return {});
    return {};
}

} // namespace VKTLocatorEdgeView
