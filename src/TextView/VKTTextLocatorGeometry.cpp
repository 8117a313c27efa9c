/*
 * Holds measured selection rectangles together with the scroll offsets, and reads both from a
 * line-based text. Reading is a single pass in which offsets change the state that later
 * rectangles are moved by. Malformed lines are dropped one by one, without failing the whole text.
 */
#include "TextView/VKTTextLocatorGeometry.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// strtof's reading: leading blanks skipped, the longest numeric prefix, 0 when there is none.
// Infinity and NaN spellings read as 0 as well: no geometry is ever infinite.
double offsetValue(QStringView value)
{
    // "12.5px" reads as 12.5 and "abc" as 0. A number too large for a float becomes infinite and
    // so reads as 0.
    const std::string text = value.toString().toStdString();
    const float parsed = std::strtof(text.c_str(), nullptr);
    return std::isfinite(parsed) ? double(parsed) : 0.0;
}

bool isFinite(const Platform::Rect &rect)
{
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y)
        && std::isfinite(rect.size.width) && std::isfinite(rect.size.height);
}

} // namespace

// The offsets are only stored; the rectangles must already be in document coordinates.
VKTTextLocatorGeometry::VKTTextLocatorGeometry(QList<Platform::Rect> selectionRects,
                                               double pageXOffset, double pageYOffset)
    : m_selectionRects(std::move(selectionRects))
    , m_pageXOffset(pageXOffset)
    , m_pageYOffset(pageYOffset)
{ }

VKTTextLocatorGeometry VKTTextLocatorGeometry::initWithRawGeometryData(QStringView text)
{
    VKTTextLocatorGeometry geometry;
    for (QStringView line : text.tokenize(u'\n')) {
        // The first ": " separates, so a value may contain another one.
        const qsizetype separator = line.indexOf(u": "_s);
        if (separator < 0)
            continue;
        const QStringView key = line.left(separator);
        const QStringView value = line.mid(separator + 2);
        if (key.endsWith(u"Offset"_s)) {
            if (key == u"pageXOffset"_s)
                geometry.m_pageXOffset = offsetValue(value);
            else if (key == u"pageYOffset"_s)
                geometry.m_pageYOffset = offsetValue(value);
        } else if (key.endsWith(u"Rect"_s)) {
            const std::optional<Platform::Rect> rect = Platform::Rect::fromString(value.trimmed());
            if (!rect || !isFinite(*rect))
                continue;
            // Offset lines have to come before the rectangles they apply to. After "pageYOffset:
            // 100", a rectangle at y 20 is stored at 120; with the lines the other way round it
            // stays at 20.
            geometry.m_selectionRects.append(
                rect->offsetBy(geometry.m_pageXOffset, geometry.m_pageYOffset));
        }
    }
    return geometry;
}

Platform::Rect VKTTextLocatorGeometry::frame() const
{
    if (m_selectionRects.isEmpty())
        return {};
    // Starting from the first rectangle, not from an empty one, returns a single caret unchanged
    // even though its width is zero.
    Platform::Rect frame = m_selectionRects.first();
    for (qsizetype i = 1; i < m_selectionRects.size(); ++i)
        frame = frame.united(m_selectionRects[i]);
    return frame;
}

QString VKTTextLocatorGeometry::description() const
{
    QStringList rects;
    for (const Platform::Rect &rect : m_selectionRects)
        rects.append(rect.toString());
    return u"<VKTTextLocatorGeometry>\n  (%1)"_s.arg(rects.join(u", "_s));
}
