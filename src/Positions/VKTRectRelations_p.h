#pragma once

#include "Positions/VKTDoubleConversion_p.h"

#include "Platform/Foundation/Rect.h"

#include <QtGlobal>

/*!
    \internal
    \brief The order, equality and hash that the rectangle kinds of locators share (the PDF and
    image rectangles and the legacy PDF rectangle): pages first, then the rectangle's edges.
*/
namespace VKTRectRelations {

// Pages first; on one page the lower top edge first, then the left edge.
inline bool startsBefore(quint64 page, const Platform::Rect &r, quint64 otherPage,
                         const Platform::Rect &o)
{
    if (page != otherPage)
        return page < otherPage;
    if (r.maxY() != o.maxY())
        return r.maxY() < o.maxY();
    return r.minX() < o.minX();
}

// Pages first; on one page the higher bottom edge, then the right edge.
inline bool endsAfter(quint64 page, const Platform::Rect &r, quint64 otherPage,
                      const Platform::Rect &o)
{
    if (page != otherPage)
        return page > otherPage;
    if (r.minY() != o.minY())
        return r.minY() > o.minY();
    return r.maxX() > o.maxX();
}

inline bool hasZeroSize(const Platform::Rect &r)
{
    return r.height() == 0 || r.width() == 0;
}

// The page XOR the height, width, y and x, each truncated to an unsigned whole number. The
// rectangle is standardised first, as equality compares standardised rectangles, so that equal
// locators hash alike.
inline size_t hash(quint64 page, const Platform::Rect &rect)
{
    using VKTDoubleConversion::truncatedUnsigned;
    const Platform::Rect r = rect.standardized();
    return size_t(page ^ truncatedUnsigned(r.size.height) ^ truncatedUnsigned(r.size.width)
                  ^ truncatedUnsigned(r.origin.y) ^ truncatedUnsigned(r.origin.x));
}

// "{x, y, width, height}" with six decimals each, as the descriptions show rectangles.
inline QString fixedRectText(const Platform::Rect &r)
{
    return QStringLiteral("{%1, %2, %3, %4}")
        .arg(QString::number(r.origin.x, 'f', 6), QString::number(r.origin.y, 'f', 6),
             QString::number(r.size.width, 'f', 6), QString::number(r.size.height, 'f', 6));
}

} // namespace VKTRectRelations
