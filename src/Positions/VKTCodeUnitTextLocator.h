#pragma once

#include "Positions/VKTLocator.h"

#include "Platform/Foundation/Range.h"

#include <memory>

/*!
    \brief A stretch of a plain text, such as a search hit in the text of a memo or a comment, as
    a range of UTF-16 code units.

    Relates to code-unit text locators (and subclasses) only, by the range; relating it to any
    other kind raises the bad-comparison exception. It does not merge and is not suitable for
    intercoder agreement. The range's fields are read as unsigned numbers, the end as their plain
    unsigned sum, as for the other text kinds.
*/
class VKTCodeUnitTextLocator : public VKTLocator
{
public:
    explicit VKTCodeUnitTextLocator(Platform::Range codeUnitRange);
    [[nodiscard]] static std::unique_ptr<VKTCodeUnitTextLocator>
    locatorWithCodeUnitRange(Platform::Range codeUnitRange);

    Platform::Range codeUnitRange() const { return m_codeUnitRange; }
    void setCodeUnitRange(Platform::Range range) { m_codeUnitRange = range; }

    // "<VKTCodeUnitTextLocator: 0x...>  {location, length}".
    QString description() const;

    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator> copy() const override;
    // The same class exactly, with an equal code-unit range.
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
    Platform::Range otherRange(const VKTLocator *other) const;

    Platform::Range m_codeUnitRange;
};
