#pragma once

#include <QCursor>
#include <QString>

/*!
    \brief The cursors over a node's resizing zones (0 top-left corner, 1 top, 2 top-right, 3 right,
    4 bottom-right, 5 bottom, 6 bottom-left, 7 left), restricted (one way) or unrestricted (both
    ways), at low or high resolution.

    Each is read from the resources' folder "resize" + direction ("resizenorthwest" …): "cursor"
    (SVG, or a PNG "cursor_1only_" at low resolution) and "info" (a property list with "hotx" and
    "hoty", "-scaled" appended at high resolution). Without the art the cursor is Qt's size cursor
    of the zone's axis. Made once for the process.

    \note Main thread only.
*/
class VKTResizeCursor
{
public:
    static constexpr int kVKTResizingZoneCount = 8;

    // The direction of \a zone ("northwest", or "northwestsoutheast" unrestricted); empty for a
    // zone outside 0–7.
    static QString directionForResizingZone(qint64 zone, bool restricted);
    // The arrow for zone -1 (and any zone outside 0–7).
    static QCursor cursorForResizingZone(qint64 zone, bool restricted, bool highResolution);
    static QCursor cursorForDirection(const QString &direction, bool highResolution);
};
