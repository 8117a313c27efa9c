/*
 * Relates character runs of a PDF page as half-open stretches from location() up to, but not
 * including, max(). Runs on different pages neither overlap nor enclose each other, and only the
 * start and end order looks across pages. otherRun() guards the relations by throwing for null or
 * another kind, after startsBefore() and endsAfter() have answered for a legacy rectangle.
 */
#include "Positions/VKTLegacyPDFTextLocator.h"

#include "Positions/VKTLegacyPDFRectLocator.h"
#include "Positions/VKTTextRangeRelations_p.h"

#include <typeinfo>

namespace {

bool isLegacyRect(const VKTLocator *other)
{
    return dynamic_cast<const VKTLegacyPDFRectLocator *>(other) != nullptr;
}

} // namespace

VKTLegacyPDFTextLocator::VKTLegacyPDFTextLocator(quint64 pageIndex, Platform::Range range)
    : m_pageIndex(pageIndex)
    , m_range(range)
{ }

QString VKTLegacyPDFTextLocator::description() const
{
    return QStringLiteral("%1  %2 / {%3, %4}")
        .arg(VKTTextRangeRelations::defaultDescription(className(), this),
             QString::number(m_pageIndex), QString::number(quint64(m_range.location)),
             QString::number(quint64(m_range.length)));
}

QString VKTLegacyPDFTextLocator::className() const
{
    return QStringLiteral("VKTLegacyPDFTextLocator");
}

bool VKTLegacyPDFTextLocator::isOfReceiverClass(const VKTLocator *other) const
{
    return dynamic_cast<const VKTLegacyPDFTextLocator *>(other) != nullptr;
}

std::unique_ptr<VKTLocator> VKTLegacyPDFTextLocator::copy() const
{
    // Builds exactly this class, so a subclass that adds fields needs its own copy() or they are
    // sliced off.
    return std::make_unique<VKTLegacyPDFTextLocator>(*this);
}

bool VKTLegacyPDFTextLocator::isEqual(const VKTLocator *other) const
{
    if (other == this)
        return true;
    if (!other || typeid(*other) != typeid(*this))
        return false;
    const auto *o = static_cast<const VKTLegacyPDFTextLocator *>(other);
    return m_pageIndex == o->m_pageIndex && m_range == o->m_range;
}

size_t VKTLegacyPDFTextLocator::hash() const
{
    // Equal runs hash alike, but different runs may too: page 2 with {2, 5} and page 0 with {0, 5}
    // both give 5, and isEqual() tells them apart.
    return size_t(m_pageIndex ^ quint64(m_range.location) ^ quint64(m_range.length));
}

const VKTLegacyPDFTextLocator &VKTLegacyPDFTextLocator::otherRun(const VKTLocator *other) const
{
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    return *static_cast<const VKTLegacyPDFTextLocator *>(other);
}

bool VKTLegacyPDFTextLocator::startsBefore(const VKTLocator *other) const
{
    if (isLegacyRect(other))
        return true;
    const VKTLegacyPDFTextLocator &o = otherRun(other);
    if (m_pageIndex == o.m_pageIndex)
        return location() < o.location();
    return m_pageIndex < o.m_pageIndex;
}

bool VKTLegacyPDFTextLocator::endsAfter(const VKTLocator *other) const
{
    if (isLegacyRect(other))
        return false;
    const VKTLegacyPDFTextLocator &o = otherRun(other);
    if (m_pageIndex == o.m_pageIndex)
        return max() > o.max();
    return m_pageIndex > o.m_pageIndex;
}

bool VKTLegacyPDFTextLocator::enclosesLocator(const VKTLocator *other) const
{
    const VKTLegacyPDFTextLocator &o = otherRun(other);
    // Shared boundaries count as enclosed, so {10, 5} encloses the empty run {15, 0}.
    return m_pageIndex == o.m_pageIndex && location() <= o.location() && max() >= o.max();
}

bool VKTLegacyPDFTextLocator::isEquivalentToLocator(const VKTLocator *other) const
{
    if (other == this)
        return true;
    const VKTLegacyPDFTextLocator &o = otherRun(other);
    return m_pageIndex == o.m_pageIndex && m_range == o.m_range;
}

bool VKTLegacyPDFTextLocator::overlapsAtLocatorStart(const VKTLocator *other) const
{
    const VKTLegacyPDFTextLocator &o = otherRun(other);
    // Both tests are strict: {10, 10} overlaps the start of {15, 10}, as 10 < 15 and 20 > 15, but
    // a run ending at 15 merely touches it and gives false.
    return m_pageIndex == o.m_pageIndex && location() < o.location() && max() > o.location();
}

bool VKTLegacyPDFTextLocator::overlapsAtLocatorEnd(const VKTLocator *other) const
{
    const VKTLegacyPDFTextLocator &o = otherRun(other);
    return m_pageIndex == o.m_pageIndex && location() < o.max() && max() > o.max();
}

VKTComparisonResult VKTLegacyPDFTextLocator::distanceToLocator(const VKTLocator *other) const
{
    const VKTLegacyPDFTextLocator &o = otherRun(other);
    if (m_pageIndex != o.m_pageIndex)
        return VKTComparisonResultMake(Platform::NotFound, quint64(Platform::NotFound));
    // The two ordering tests keep the unsigned subtractions from wrapping. For {10, 5} against
    // {20, 4} the result is -1 with 20 - 15 = 5, and the reverse gives 1 with 5. Touching runs
    // land here too, with distance 0, so -2 is left for runs that share characters or for an empty
    // run strictly inside another.
    if (o.location() >= max())
        return VKTComparisonResultMake(-1, o.location() - max());
    if (location() >= o.max())
        return VKTComparisonResultMake(1, location() - o.max());
    return VKTComparisonResultMake(-2, 0);
}

bool VKTLegacyPDFTextLocator::hasZeroSize() const
{
    return m_range.length == 0;
}
