#pragma once

#include "Positions/VKTPDFLocator.h"
#include "Positions/VKTPagedRange.h"

#include <memory>

/*!
    \brief Where a quotation lies in the text of a PDF document: a paged range from a start page
    and character location to an end page and location (exclusive), counted in the characters of
    the PDF lookup table's page texts.

    Against a PDF rectangle locator it answers fixed values: it starts before the rectangle, does
    not end after it, neither encloses nor overlaps it, and has no distance to it. Any other kind
    raises the bad-comparison exception. Suitable for intercoder agreement.
*/
class VKTPDFTextLocator : public VKTPDFLocator
{
public:
    VKTPDFTextLocator(quint64 startPageIndex, quint64 startLocation, quint64 endPageIndex,
                      quint64 endLocation);
    explicit VKTPDFTextLocator(VKTPagedRange pagedRange);

    quint64 startPageIndex() const { return m_range.start.pageIndex; }
    void setStartPageIndex(quint64 value) { m_range.start.pageIndex = value; }
    quint64 startLocation() const { return m_range.start.location; }
    void setStartLocation(quint64 value) { m_range.start.location = value; }
    quint64 endPageIndex() const { return m_range.end.pageIndex; }
    void setEndPageIndex(quint64 value) { m_range.end.pageIndex = value; }
    quint64 endLocation() const { return m_range.end.location; }
    void setEndLocation(quint64 value) { m_range.end.location = value; }
    VKTPagedRange pagedRange() const { return m_range; }

    // "<VKTPDFTextLocator: 0x...>  (startPage / startLocation) -> (endPage / endLocation)".
    QString description() const;

    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator> copy() const override;
    bool isSuitableForAgreement() const override;
    static bool classIsSuitableForAgreement();
    // The same class exactly, with an equal paged range.
    bool isEqual(const VKTLocator *other) const override;
    // VKTPagedRangeHash of the paged range.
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
    // A new PDF text locator of the union of the two paged ranges; null for any other kind.
    [[nodiscard]] std::unique_ptr<VKTLocator>
    mergeWithLocator(const VKTLocator *other) const override;

    static Platform::Exception badComparisonExceptionForOtherLocator(const VKTLocator *other);

private:
    // The other's paged range; raises the bad-comparison exception for an incompatible one.
    VKTPagedRange otherRange(const VKTLocator *other) const;

    VKTPagedRange m_range;
};
