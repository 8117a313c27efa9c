#pragma once

#include "Positions/VKTLocator.h"
#include "Positions/VKTPagedRect.h"

#include <memory>

/*!
    \brief Where a quotation lies on a page of an image document: a page index and a rectangle in
    the image's coordinates.

    Relates only to its own kind (or a subclass); any other raises the bad-comparison exception.
    Its start edge is its smallest corner and its end edge its largest. It does not merge. Not
    suitable for intercoder agreement.
*/
class VKTImageRectLocator : public VKTLocator
{
public:
    VKTImageRectLocator(quint64 pageIndex, const Platform::Rect &rect);

    quint64 pageIndex() const { return m_pageIndex; }
    void setPageIndex(quint64 value) { m_pageIndex = value; }
    Platform::Rect rect() const { return m_rect; }
    void setRect(const Platform::Rect &rect) { m_rect = rect; }

    // The default description, "<VKTImageRectLocator: 0x...>".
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

    static Platform::Exception badComparisonExceptionForOtherLocator(const VKTLocator *other);

private:
    VKTPagedRect pagedRect() const { return { m_pageIndex, m_rect }; }
    const VKTImageRectLocator &otherRect(const VKTLocator *other) const;

    quint64 m_pageIndex;
    Platform::Rect m_rect;
};
