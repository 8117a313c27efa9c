#pragma once

#include "Positions/VKTLocator.h"

#include "Platform/Foundation/Range.h"

#include <memory>

/*!
    \brief One text run of an old composite PDF locator: a character range on one page. It
    arises only from old archives (and the repair of flipped rectangles), and stands wherever a
    locator is expected until the store migration replaces its composite by a current PDF
    locator.

    A legacy PDF rectangle always lies after it: startsBefore() answers true and endsAfter() false
    for one, without the class check. Any other kind raises the bad-comparison exception.
*/
class VKTLegacyPDFTextLocator : public VKTLocator
{
public:
    // \a range holds a location and a length, neither negative.
    VKTLegacyPDFTextLocator(quint64 pageIndex, Platform::Range range);

    quint64 pageIndex() const { return m_pageIndex; }
    Platform::Range range() const { return m_range; }
    quint64 location() const { return quint64(m_range.location); }
    // location + length.
    quint64 max() const { return quint64(m_range.location) + quint64(m_range.length); }

    // "<VKTLegacyPDFTextLocator: 0x...>  page / {location, length}".
    QString description() const;

    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator> copy() const override;
    bool isEqual(const VKTLocator *other) const override;
    // page XOR location XOR length.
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
    const VKTLegacyPDFTextLocator &otherRun(const VKTLocator *other) const;

    quint64 m_pageIndex;
    Platform::Range m_range;
};
