/*
 * Writes a point as text and reads it back; text left over after the pair makes the parse fail,
 * and no partly read point is returned.
 */
#include "Platform/Foundation/Point.h"

#include "Platform/Foundation/ValueText.h"

namespace Platform {

QString Point::toString() const
{
    return formatRealPair(x, y);
}

std::optional<Point> Point::fromString(QStringView text)
{
    ValueTextScanner scanner(text);
    Point point;
    if (!scanner.readPair(&point.x, &point.y) || !scanner.atEnd())
        return std::nullopt;
    return point;
}

} // namespace Platform
