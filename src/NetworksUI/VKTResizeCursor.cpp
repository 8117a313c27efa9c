/*
 * Turns a resizing zone number into a mouse cursor, building each set of eight on first request
 * and answering from it afterwards. A zone first becomes a direction name, which selects the
 * resource folder holding the art and its hot spot. When no art is found, the name is mapped back
 * to a zone so that a standard Qt shape can stand in.
 */
#include "NetworksUI/VKTResizeCursor.h"

#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Bundle.h"

#include <QIcon>
#include <QPixmap>

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Indexed by zone, clockwise from the top-left corner; the order must match the table below and
// the cases in fallbackShape().
constexpr std::array<const char *, 8> restrictedDirections { "northwest", "north",     "northeast",
                                                             "east",      "southeast", "south",
                                                             "southwest", "west" };
// Opposite zones share a name because a two-way arrow looks the same from both ends: zones 1 and 5
// are both "northsouth".
constexpr std::array<const char *, 8> unrestrictedDirections { "northwestsoutheast", "northsouth",
                                                               "northeastsouthwest", "eastwest",
                                                               "northwestsoutheast", "northsouth",
                                                               "northeastsouthwest", "eastwest" };

Qt::CursorShape fallbackShape(qint64 zone)
{
    switch (zone) {
    case 0:
    case 4:
        return Qt::SizeFDiagCursor;
    case 2:
    case 6:
        return Qt::SizeBDiagCursor;
    case 1:
    case 5:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

// The first match wins, so "eastwest" gives 3 and never 7; fallbackShape() has one shape per axis,
// so the result is the same. An unknown or empty name also gives 3, the horizontal cursor.
qint64 zoneOfDirection(const QString &direction)
{
    for (qint64 zone = 0; zone < 8; ++zone) {
        if (direction == QLatin1StringView(restrictedDirections[size_t(zone)])
            || direction == QLatin1StringView(unrestrictedDirections[size_t(zone)]))
            return zone;
    }
    return 3;
}

} // namespace

QString VKTResizeCursor::directionForResizingZone(qint64 zone, bool restricted)
{
    if (zone < 0 || zone >= kVKTResizingZoneCount)
        return {};
    return QString::fromLatin1(restricted ? restrictedDirections[size_t(zone)]
                                          : unrestrictedDirections[size_t(zone)]);
}

QCursor VKTResizeCursor::cursorForDirection(const QString &direction, bool highResolution)
{
    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    const QString folder = u"resize"_s + direction;
    const QString art = highResolution
        ? bundle.pathForResource(u"cursor"_s, u"svg"_s, folder)
        : bundle.pathForResource(u"cursor_1only_"_s, u"png"_s, folder);
    if (art.isEmpty())
        return QCursor(fallbackShape(zoneOfDirection(direction)));
    const int side = highResolution ? 36 : 20;
    QPixmap pixmap = QIcon(art).pixmap(QSize(side, side));
    if (highResolution)
        pixmap.setDevicePixelRatio(2.0);
    // The hot spot stays at the top-left pixel when the property list or a key is absent, and
    // fractions are cut off below, so 8.7 becomes 8.
    double hotX = 0, hotY = 0;
    const QString info = bundle.pathForResource(u"info"_s, u"plist"_s, folder);
    if (!info.isEmpty()) {
        const QVariantMap keys = Platform::PropertyList::readFromFile(info).toMap();
        const QString suffix = highResolution ? u"-scaled"_s : QString();
        hotX = keys.value(u"hotx"_s + suffix).toDouble();
        hotY = keys.value(u"hoty"_s + suffix).toDouble();
    }
    return QCursor(pixmap, int(hotX), int(hotY));
}

QCursor VKTResizeCursor::cursorForResizingZone(qint64 zone, bool restricted, bool highResolution)
{
    if (zone < 0 || zone >= kVKTResizingZoneCount)
        return QCursor(Qt::ArrowCursor);
    // The four lists, made once for the process (and never freed, so that no cursor outlives the
    // application): by restriction and resolution, then by zone.
    static auto *cursors = new std::vector<QCursor>[4];
    std::vector<QCursor> &list = cursors[(restricted ? 2 : 0) + (highResolution ? 1 : 0)];
    // The whole list is filled in zone order at once, which makes the zone a valid index below.
    // Restricted at low resolution, for example, uses list 2 + 0 = 2.
    if (list.empty()) {
        for (qint64 each = 0; each < kVKTResizingZoneCount; ++each)
            list.push_back(
                cursorForDirection(directionForResizingZone(each, restricted), highResolution));
    }
    return list[size_t(zone)];
}
