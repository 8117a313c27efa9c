#pragma once

#include "Positions/VKTHTMLRange.h"
#include "Positions/VKTLocator.h"
#include "Positions/VKTNaturalRange.h"

#include <memory>

/*!
    \brief Where a quotation lies in a QHTML2 text document: the HTML range of the stretch
    (element IDs and offsets in the page's DOM) and its natural range (composed character
    sequences of the rendered text).

    Every relation and merge uses the natural range alone; equality and hashing use both ranges.
    Relating it to a locator that is not a text locator (or a subclass) raises the bad-comparison
    exception; merging with one answers null. Suitable for intercoder agreement.

    legacyRangeDetected() is set only by the reader of old archives; it is not compared, not
    hashed and not carried by a copy.
*/
class VKTTextLocator : public VKTLocator
{
public:
    VKTTextLocator(VKTHTMLRange HTMLRange, VKTNaturalRange naturalRange);
    // The natural range is none ({NotFound, 0}).
    explicit VKTTextLocator(VKTHTMLRange HTMLRange);
    // The HTML range is none (all zero).
    explicit VKTTextLocator(VKTNaturalRange naturalRange);

    [[nodiscard]] static std::unique_ptr<VKTTextLocator>
    locatorWithHTMLRange(VKTHTMLRange HTMLRange, VKTNaturalRange naturalRange);
    [[nodiscard]] static std::unique_ptr<VKTTextLocator>
    locatorWithHTMLRange(VKTHTMLRange HTMLRange);
    [[nodiscard]] static std::unique_ptr<VKTTextLocator>
    locatorWithNaturalRange(VKTNaturalRange naturalRange);

    VKTHTMLRange HTMLRange() const { return m_HTMLRange; }
    void setHTMLRange(VKTHTMLRange range) { m_HTMLRange = range; }
    VKTNaturalRange naturalRange() const { return m_naturalRange; }
    void setNaturalRange(VKTNaturalRange range) { m_naturalRange = range; }
    bool legacyRangeDetected() const { return m_legacyRangeDetected; }
    void setLegacyRangeDetected(bool detected) { m_legacyRangeDetected = detected; }

    // "<VKTTextLocator: 0x...>  <HTML range>  (<natural range>)".
    QString description() const;

    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator> copy() const override;
    bool isSuitableForAgreement() const override;
    static bool classIsSuitableForAgreement();
    // The same class exactly, with equal HTML ranges and equal natural ranges.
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
    // A new text locator from the earlier start to the later end of the two: on equal starts the
    // receiver's start, on equal ends the other's end, with the HTML ends taken from the same
    // locators. Null when \a other is not a text locator.
    [[nodiscard]] std::unique_ptr<VKTLocator>
    mergeWithLocator(const VKTLocator *other) const override;

    static Platform::Exception badComparisonExceptionForOtherLocator(const VKTLocator *other);

private:
    // The other's natural range; raises the bad-comparison exception for an incompatible one.
    VKTNaturalRange otherNaturalRange(const VKTLocator *other) const;

    VKTHTMLRange m_HTMLRange;
    VKTNaturalRange m_naturalRange;
    bool m_legacyRangeDetected = false;
};
