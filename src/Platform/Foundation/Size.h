#pragma once

#include <QSizeF>
#include <QString>
#include <QStringView>

#include <optional>

namespace Platform {

/*!
    \brief A width and a height in doubles, as Core Graphics has it: either may be negative (a
    rectangle with a negative size extends to the other side of its origin).
*/
struct Size
{
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double width, double height)
        : width(width)
        , height(height)
    { }
    explicit Size(const QSizeF &size)
        : width(size.width())
        , height(size.height())
    { }

    QSizeF toQSizeF() const { return { width, height }; }

    friend constexpr bool operator==(const Size &, const Size &) = default;

    // "{w, h}", e.g. "{100, 20.25}".
    QString toString() const;
    // Parses "{w, h}". std::nullopt otherwise.
    static std::optional<Size> fromString(QStringView text);
};

} // namespace Platform
