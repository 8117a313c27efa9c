/*
 * Answers how a stretch of PDF text lies to another locator by handing both paged ranges to the
 * VKTPagedRange functions. A comparison first settles a PDF rectangle with a fixed answer, then
 * fetches the other range through otherRange, which throws for a locator that is not of this class
 * or a subclass. Equality and merging stay off that path and answer false or null where a
 * comparison would throw.
 */
#include "Positions/VKTPDFTextLocator.h"

#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocatorEdge.h"
#include "Positions/VKTTextRangeRelations_p.h"

#include "Platform/Foundation/Range.h"

#include <typeinfo>

namespace {

// A null pointer casts to null, so it does not count as a rectangle and goes on to otherRange.
bool isPDFRect(const VKTLocator *other)
{
    return dynamic_cast<const VKTPDFRectLocator *>(other) != nullptr;
}

} // namespace

VKTPDFTextLocator::VKTPDFTextLocator(quint64 startPageIndex, quint64 startLocation,
                                     quint64 endPageIndex, quint64 endLocation)
    : m_range { { startPageIndex, startLocation }, { endPageIndex, endLocation } }
{ }

VKTPDFTextLocator::VKTPDFTextLocator(VKTPagedRange pagedRange)
    : m_range(pagedRange)
{ }

QString VKTPDFTextLocator::description() const
{
    // The multi-argument arg fills all places in one pass, so a percent sign inside an argument is
    // never taken for a place marker.
    return QStringLiteral("%1  (%2 / %3) -> (%4 / %5)")
        .arg(VKTTextRangeRelations::defaultDescription(className(), this),
             QString::number(m_range.start.pageIndex), QString::number(m_range.start.location),
             QString::number(m_range.end.pageIndex), QString::number(m_range.end.location));
}

QString VKTPDFTextLocator::className() const
{
    return QStringLiteral("VKTPDFTextLocator");
}

bool VKTPDFTextLocator::isOfReceiverClass(const VKTLocator *other) const
{
    return dynamic_cast<const VKTPDFTextLocator *>(other) != nullptr;
}

std::unique_ptr<VKTLocator> VKTPDFTextLocator::copy() const
{
    return std::make_unique<VKTPDFTextLocator>(m_range);
}

bool VKTPDFTextLocator::isSuitableForAgreement() const
{
    return classIsSuitableForAgreement();
}

bool VKTPDFTextLocator::classIsSuitableForAgreement()
{
    return true;
}

bool VKTPDFTextLocator::isEqual(const VKTLocator *other) const
{
    if (other == this)
        return true;
    // The dynamic classes must match, so a subclass with the same range is unequal here, although
    // isEquivalentToLocator accepts it.
    if (!other || typeid(*other) != typeid(*this))
        return false;
    return VKTPagedRangeEquals(m_range, static_cast<const VKTPDFTextLocator *>(other)->m_range);
}

size_t VKTPDFTextLocator::hash() const
{
    return size_t(VKTPagedRangeHash(m_range));
}

VKTPagedRange VKTPDFTextLocator::otherRange(const VKTLocator *other) const
{
    // Null fails this test as well and raises the exception; past it the static_cast is valid.
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    return static_cast<const VKTPDFTextLocator *>(other)->m_range;
}

bool VKTPDFTextLocator::startsBefore(const VKTLocator *other) const
{
    // Has to come before otherRange, which would throw for a rectangle.
    if (isPDFRect(other))
        return true;
    const VKTPagedRange o = otherRange(other);
    if (m_range.start.pageIndex != o.start.pageIndex)
        return m_range.start.pageIndex < o.start.pageIndex;
    // Strict, so of two ranges with the same start neither starts before the other. A start at (1,
    // 90) comes before (2, 0) on its page alone.
    return m_range.start.location < o.start.location;
}

bool VKTPDFTextLocator::endsAfter(const VKTLocator *other) const
{
    if (isPDFRect(other))
        return false;
    const VKTPagedRange o = otherRange(other);
    if (m_range.end.pageIndex != o.end.pageIndex)
        return m_range.end.pageIndex > o.end.pageIndex;
    return m_range.end.location > o.end.location;
}

std::unique_ptr<VKTLocatorEdge> VKTPDFTextLocator::startEdge() const
{
    return std::make_unique<VKTPDFTextLocatorEdge>(m_range.start.pageIndex, m_range.start.location);
}

std::unique_ptr<VKTLocatorEdge> VKTPDFTextLocator::endEdge() const
{
    return std::make_unique<VKTPDFTextLocatorEdge>(m_range.end.pageIndex, m_range.end.location);
}

bool VKTPDFTextLocator::enclosesLocator(const VKTLocator *other) const
{
    if (other == this)
        return true;
    if (isPDFRect(other))
        return false;
    return VKTPagedRangeEncloses(m_range, otherRange(other));
}

bool VKTPDFTextLocator::isEquivalentToLocator(const VKTLocator *other) const
{
    if (other == this)
        return true;
    if (isPDFRect(other))
        return false;
    return VKTPagedRangeEquals(m_range, otherRange(other));
}

bool VKTPDFTextLocator::overlapsAtLocatorStart(const VKTLocator *other) const
{
    // The locator overlaps itself by this shortcut, whereas a separate locator with an equal range
    // gets false, because the range test wants a strictly earlier start.
    if (other == this)
        return true;
    if (isPDFRect(other))
        return false;
    return VKTPagedRangeOverlapsAtStart(m_range, otherRange(other));
}

bool VKTPDFTextLocator::overlapsAtLocatorEnd(const VKTLocator *other) const
{
    if (other == this)
        return true;
    if (isPDFRect(other))
        return false;
    return VKTPagedRangeOverlapsAtEnd(m_range, otherRange(other));
}

VKTComparisonResult VKTPDFTextLocator::distanceToLocator(const VKTLocator *other) const
{
    // The locator itself gives (0, 0); a separate one with the same non-empty range gets (-2, 0)
    // from the range function.
    if (other == this)
        return VKTComparisonResultMake(0, 0);
    if (isPDFRect(other))
        return VKTComparisonResultMake(Platform::NotFound, quint64(Platform::NotFound));
    return VKTPagedRangeDistanceTo(m_range, otherRange(other));
}

bool VKTPDFTextLocator::hasZeroSize() const
{
    return VKTPagedRangeIsEmpty(m_range);
}

std::unique_ptr<VKTLocator> VKTPDFTextLocator::mergeWithLocator(const VKTLocator *other) const
{
    if (!isOfReceiverClass(other))
        return nullptr;
    // Text lying between the two ranges is taken in: (1, 0) to (1, 5) merged with (1, 20) to (1,
    // 30) gives (1, 0) to (1, 30).
    return std::make_unique<VKTPDFTextLocator>(
        VKTPagedRangeUnion(m_range, static_cast<const VKTPDFTextLocator *>(other)->m_range));
}

// Builds the exception but leaves throwing it to the caller; a null other is reported with an
// empty class name.
Platform::Exception
VKTPDFTextLocator::badComparisonExceptionForOtherLocator(const VKTLocator *other)
{
    return VKTLocatorEdge::badComparisonException(
        QStringLiteral("VKTPDFTextLocator"), other ? other->className() : QString(),
        QStringLiteral("Can only compare locators of compatible types"));
}
