#pragma once

#include "Positions/VKTLocator.h"

#include "Platform/Foundation/Rect.h"

#include <memory>

/*!
    \brief One rectangle of an old composite PDF locator: a rectangle on one page, in the page's
    coordinates. It arises only from old archives (and the repair of flipped rectangles).

    It always lies after a legacy PDF text run: startsBefore() answers false and endsAfter() true
    for one, without the class check. Any other kind raises the bad-comparison exception.
*/
class VKTLegacyPDFRectLocator : public VKTLocator
{
public:
    VKTLegacyPDFRectLocator(quint64 pageIndex, const Platform::Rect &rect);

    quint64 pageIndex() const { return m_pageIndex; }
    Platform::Rect rect() const { return m_rect; }

    // "<VKTLegacyPDFRectLocator: 0x...>  page / {x, y, width, height}" with six decimals.
    QString description() const;

    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator> copy() const override;
    bool isEqual(const VKTLocator *other) const override;
    // page XOR the four coordinates, each truncated to an unsigned whole number.
    size_t hash() const override;

    bool startsBefore(const VKTLocator *other) const override;
    bool endsAfter(const VKTLocator *other) const override;
    bool enclosesLocator(const VKTLocator *other) const override;
    bool isEquivalentToLocator(const VKTLocator *other) const override;
    bool overlapsAtLocatorStart(const VKTLocator *other) const override;
    bool overlapsAtLocatorEnd(const VKTLocator *other) const override;
    VKTComparisonResult distanceToLocator(const VKTLocator *other) const override;
    bool hasZeroSize() const override;

private:
    const VKTLegacyPDFRectLocator &otherRect(const VKTLocator *other) const;

    quint64 m_pageIndex;
    Platform::Rect m_rect;
};
