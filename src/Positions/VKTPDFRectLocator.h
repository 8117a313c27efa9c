#pragma once

#include "Positions/VKTPDFLocator.h"
#include "Positions/VKTPagedRect.h"

#include <memory>

/*!
    \brief Where a quotation lies on a page of a PDF document as a rectangle in the page's
    coordinates (origin lower left, y up).

    Against a PDF text locator it answers fixed values: it does not start before the text, ends
    after it, neither encloses nor overlaps it, and has no distance to it. Any other kind raises
    the bad-comparison exception. Its start edge is its top right corner and its end edge its
    bottom left corner. Not suitable for intercoder agreement.
*/
class VKTPDFRectLocator : public VKTPDFLocator
{
public:
    VKTPDFRectLocator(quint64 pageIndex, const Platform::Rect &rect);
    explicit VKTPDFRectLocator(const VKTPagedRect &pagedRect);

    quint64 pageIndex() const { return m_pageIndex; }
    void setPageIndex(quint64 value) { m_pageIndex = value; }
    Platform::Rect rect() const { return m_rect; }
    void setRect(const Platform::Rect &rect) { m_rect = rect; }
    VKTPagedRect pagedRect() const { return { m_pageIndex, m_rect }; }

    // "<VKTPDFRectLocator: 0x...>  page / {x, y, width, height}" with six decimals.
    QString description() const;

    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator> copy() const override;
    // The same class exactly, on the same page with an equal rectangle.
    bool isEqual(const VKTLocator *other) const override;
    size_t hash() const override;

    bool startsBefore(const VKTLocator *other) const override;
    bool endsAfter(const VKTLocator *other) const override;
    std::unique_ptr<VKTLocatorEdge> startEdge() const override;
    std::unique_ptr<VKTLocatorEdge> endEdge() const override;
    bool enclosesLocator(const VKTLocator *other) const override;
    bool isEquivalentToLocator(const VKTLocator *other) const override;
    bool overlapsAtLocatorStart(const VKTLocator *other) const override;
    bool overlapsAtLocatorEnd(const VKTLocator *other) const override;
    VKTComparisonResult distanceToLocator(const VKTLocator *other) const override;
    bool hasZeroSize() const override;
    // A new PDF rectangle locator with the union of the two rectangles when the other is a PDF
    // rectangle on the same page; null otherwise.
    [[nodiscard]] std::unique_ptr<VKTLocator>
    mergeWithLocator(const VKTLocator *other) const override;

    static Platform::Exception badComparisonExceptionForOtherLocator(const VKTLocator *other);

private:
    const VKTPDFRectLocator &otherRect(const VKTLocator *other) const;

    quint64 m_pageIndex;
    Platform::Rect m_rect;
};
