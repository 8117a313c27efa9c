#pragma once

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Size.h"

#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>

namespace Platform {

/*!
    \brief A rectangle with Core Graphics semantics: origin plus size in doubles.

    QRectF differs in ways that matter to stored and compared geometry, hence this type:
    - A negative width or height extends the rectangle to the other side of its origin; every
      query (minX(), width(), intersects(), ...) works on the standardized() rectangle.
    - The null rectangle (null()) has an infinite origin and stands for "no rectangle", e.g. the
      intersection of rectangles that share no area. isNull() implies isEmpty().
    - isEmpty() is true for the null rectangle and for a zero width or height.
    - Two rectangles intersect only when they share an area: touching edges do not intersect,
      and a rectangle of zero width intersects nothing.
    - contains(Point) is half-open: the minimum edges belong to the rectangle, the maximum edges
      do not. contains(Rect) is closed, and an empty rectangle is never contained.
    - united() ignores empty rectangles.
    - operator== compares standardized rectangles; all null rectangles are equal.
*/
struct Rect
{
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double width, double height)
        : origin(x, y)
        , size(width, height)
    { }
    constexpr Rect(const Point &origin, const Size &size)
        : origin(origin)
        , size(size)
    { }
    // Copies x, y, width and height unchanged; a null QRectF becomes the zero rectangle.
    explicit Rect(const QRectF &rect);

    // The rectangle with an infinite origin and zero size that stands for "no rectangle".
    static Rect null();

    // The standardized rectangle as a QRectF; the null rectangle becomes QRectF() (which Qt also
    // calls null), since QRectF cannot hold an infinite origin usefully.
    QRectF toQRectF() const;

    bool isNull() const;
    bool isEmpty() const;

    // The same rectangle with a non-negative width and height. The null rectangle stays null.
    [[nodiscard]] Rect standardized() const;

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    // The standardized width and height (never negative).
    double width() const;
    double height() const;

    bool contains(const Point &point) const;
    bool contains(const Rect &other) const;
    bool intersects(const Rect &other) const;

    // The area both rectangles cover, standardized; the null rectangle when they share no area.
    [[nodiscard]] Rect intersected(const Rect &other) const;
    // The smallest rectangle covering both, standardized. An empty rectangle is ignored; when
    // both are empty the result is the zero rectangle.
    [[nodiscard]] Rect united(const Rect &other) const;
    // Moves every edge inward by dx and dy (outward for negative values), standardized first.
    // Answers the null rectangle when the result would have a negative width or height.
    [[nodiscard]] Rect insetBy(double dx, double dy) const;
    // Moves the origin; the null rectangle stays null.
    [[nodiscard]] Rect offsetBy(double dx, double dy) const;
    // The smallest rectangle with integral edges that contains this one (minimum edges rounded
    // down, maximum edges rounded up), standardized; the null rectangle stays null.
    [[nodiscard]] Rect integral() const;

    friend bool operator==(const Rect &a, const Rect &b);

    // "{{x, y}, {w, h}}" of the fields as stored (not standardized), e.g. "{{0, 0}, {10.5, 3}}".
    QString toString() const;
    // Parses "{{x, y}, {w, h}}"; spaces are allowed around numbers and braces. std::nullopt for
    // anything else.
    static std::optional<Rect> fromString(QStringView text);
};

} // namespace Platform
