#pragma once

#include <QPointF>
#include <QString>
#include <QStringView>

#include <optional>

namespace Platform {

/*!
    \brief A point in a plane with double coordinates, as Core Graphics has it.

    The type carries no orientation: whether y grows up (the platform's default) or down (Qt's) is
    the caller's convention; the conversions to and from QPointF copy the numbers unchanged.
*/
struct Point
{
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double x, double y)
        : x(x)
        , y(y)
    { }
    explicit Point(const QPointF &point)
        : x(point.x())
        , y(point.y())
    { }

    QPointF toQPointF() const { return { x, y }; }

    friend constexpr bool operator==(const Point &, const Point &) = default;

    // "{x, y}" with the shortest text that reads back exactly, e.g. "{10.5, -3}".
    QString toString() const;
    // Parses "{x, y}"; spaces are allowed around numbers and braces. std::nullopt otherwise.
    static std::optional<Point> fromString(QStringView text);
};

} // namespace Platform
