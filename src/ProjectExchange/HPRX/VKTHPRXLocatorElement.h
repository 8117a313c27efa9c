#pragma once

#include "ProjectExchange/HPRX/VKTHPRXExportable.h"

#include <memory>

class VKTLocator;

/*!
    \brief A quotation's position as one empty element inside its "location" wrapper: the kind
    of position is the element's name, its numbers the attributes. No ID, no children.

    | locator | element | attributes |
    |---|---|---|
    | QHTML2 text | "segmentedTextLoc" | sSegment, sOffset, eSegment, eOffset as stored |
    | QHTML1 text | "segmentedTextLoc" | start, len of the natural range |
    | PDF text | "pdfIndexLoc" | sPage, ePage, sIndex one-based; eIndex as stored |
    | PDF rectangle | "pdfGraphicLoc" | page one-based; left, top, right, bottom rounded |
    | image rectangle | "graphicLoc" | left, top, right, bottom rounded (no page) |
    | time | "multimediaLoc" | start, end in whole milliseconds |
    | geo | "geoLoc" | latitude, longitude, altitude, altitudeMode, azimuth, range, tilt |

    Rectangle edges are rounded half away from zero; "top" is the smaller y. Milliseconds are
    value × 1000 / timescale in integer arithmetic, cut toward zero (the end from the exact sum
    of start and duration, whatever their timescales); a negative or invalid time is 0. Doubles
    have six decimals, always with a point. A quotation without locator has the empty position
    ("unspecifiedPos").

    \note Any thread; holds the locator it was made with.
*/
class VKTHPRXLocatorElement : public VKTHPRXExportable
{
public:
    explicit VKTHPRXLocatorElement(std::shared_ptr<const VKTLocator> locator);

    // Whether \a locator has a written form (a null locator has: the empty position).
    static bool isExportable(const VKTLocator *locator);

    // The milliseconds written for value / timescale seconds, and for the end of a range.
    static quint64 milliseconds(qint64 value, qint32 timescale);
    static quint64 endMilliseconds(qint64 startValue, qint32 startTimescale, qint64 durationValue,
                                   qint32 durationTimescale);
    // A rectangle's edge as written: rounded half away from zero, within 32 bits.
    static qint32 roundedEdge(double value);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;

private:
    std::shared_ptr<const VKTLocator> m_locator;
};
