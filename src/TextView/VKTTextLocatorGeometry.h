#pragma once

#include "Platform/Foundation/Rect.h"

#include <QList>
#include <QString>

/*!
    \brief Where a text range lies on the page: its selection rectangles in document coordinates
    (origin top left, y down), in the order they were measured, and the page's scroll offsets at
    that time (already added to every rectangle).

    An empty range where a line wraps has two rectangles: the end of the upper line and the start
    of the lower one.

    The geometry text (initWithRawGeometryData()) has one "key: value" line each: a key ending in
    "Offset" sets pageXOffset or pageYOffset (a 32-bit float; not a number reads as 0), a key
    ending in "Rect" adds "{{x, y}, {w, h}}" moved by the offsets as they stand then. Other lines,
    lines without ": " and other "…Offset" keys are ignored, as are rectangles that do not parse
    or are not finite.
*/
class VKTTextLocatorGeometry
{
public:
    VKTTextLocatorGeometry() = default;
    explicit VKTTextLocatorGeometry(QList<Platform::Rect> selectionRects, double pageXOffset = 0,
                                    double pageYOffset = 0);
    static VKTTextLocatorGeometry initWithRawGeometryData(QStringView text);

    const QList<Platform::Rect> &selectionRects() const { return m_selectionRects; }
    void setSelectionRects(QList<Platform::Rect> rects) { m_selectionRects = std::move(rects); }
    double pageXOffset() const { return m_pageXOffset; }
    void setPageXOffset(double offset) { m_pageXOffset = offset; }
    double pageYOffset() const { return m_pageYOffset; }
    void setPageYOffset(double offset) { m_pageYOffset = offset; }

    // The union of the rectangles: the zero rectangle without any; a rectangle of zero width or
    // height is skipped by the union (so two carets have the zero rectangle as frame).
    Platform::Rect frame() const;

    QString description() const;

private:
    QList<Platform::Rect> m_selectionRects;
    double m_pageXOffset = 0;
    double m_pageYOffset = 0;
};
