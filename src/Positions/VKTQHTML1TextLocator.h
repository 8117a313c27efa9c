#pragma once

#include "Positions/VKTLocator.h"
#include "Positions/VKTNaturalRange.h"

#include <memory>

/*!
    \brief Where a quotation lies in a document of the older text dialect QHTML1: its natural
    range. It comes from old exchange files and archives; converting the document to QHTML2 turns
    it into a text locator.

    Relates to QHTML1 text locators (and subclasses) only, by the natural range; relating it to
    any other kind, a text locator included, raises the bad-comparison exception. It does not
    merge and is not suitable for intercoder agreement.
*/
class VKTQHTML1TextLocator : public VKTLocator
{
public:
    explicit VKTQHTML1TextLocator(VKTNaturalRange naturalRange);
    [[nodiscard]] static std::unique_ptr<VKTQHTML1TextLocator>
    locatorWithNaturalRange(VKTNaturalRange naturalRange);

    VKTNaturalRange naturalRange() const { return m_naturalRange; }
    void setNaturalRange(VKTNaturalRange range) { m_naturalRange = range; }

    // "<VKTQHTML1TextLocator: 0x...>  {location, length}".
    QString description() const;

    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator> copy() const override;
    // The same class exactly, with an equal natural range.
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
    VKTNaturalRange otherRange(const VKTLocator *other) const;

    VKTNaturalRange m_naturalRange;
};
