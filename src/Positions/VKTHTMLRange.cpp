/*
 * Converts HTML ranges to text and lists by joining the location conversions of start and end, and
 * boxes them in a QVariant.
 */
#include "Positions/VKTHTMLRange.h"

QString VKTStringFromHTMLRange(VKTHTMLRange range)
{
    return VKTStringFromHTMLLocation(range.startLocation) + QLatin1String(" --> ")
        + VKTStringFromHTMLLocation(range.endLocation);
}

QVariantList VKTArrayFromHTMLRange(VKTHTMLRange range)
{
    // Joining two lists appends their items, so the result is one flat list of four numbers, not
    // two nested pairs.
    return VKTArrayFromHTMLLocation(range.startLocation)
        + VKTArrayFromHTMLLocation(range.endLocation);
}

namespace VKTHTMLRangeBoxing {

QVariant valueWithHTMLRange(VKTHTMLRange range)
{
    return QVariant::fromValue(range);
}

VKTHTMLRange HTMLRangeValue(const QVariant &value)
{
    // On a type mismatch QVariant returns a value-initialized range, which equals none only while
    // none stays all zero.
    return value.value<VKTHTMLRange>();
}

} // namespace VKTHTMLRangeBoxing
