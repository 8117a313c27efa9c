/*
 * Relates one page rectangle to another, by page first and then by coordinates, and gives it value
 * equality, hashing and copying. Relations with another rectangle go through otherRect(), which
 * turns the untyped pointer into a rectangle or throws; startsBefore() and endsAfter() settle the
 * case of a legacy text run before that. Order, hash and the empty test are delegated to
 * VKTRectRelations, while overlap is worked out here.
 */
#include "Positions/VKTLegacyPDFRectLocator.h"

#include "Positions/VKTLegacyPDFTextLocator.h"
#include "Positions/VKTPagedRect.h"
#include "Positions/VKTRectRelations_p.h"
#include "Positions/VKTTextRangeRelations_p.h"

#include "Platform/Foundation/Range.h"

#include <typeinfo>

namespace {

bool isLegacyText(const VKTLocator *other)
{
    return dynamic_cast<const VKTLegacyPDFTextLocator *>(other) != nullptr;
}

} // namespace

VKTLegacyPDFRectLocator::VKTLegacyPDFRectLocator(quint64 pageIndex, const Platform::Rect &rect)
    : m_pageIndex(pageIndex)
    , m_rect(rect)
{ }

QString VKTLegacyPDFRectLocator::description() const
{
    return QStringLiteral("%1  %2 / %3")
        .arg(VKTTextRangeRelations::defaultDescription(className(), this),
             QString::number(m_pageIndex), VKTRectRelations::fixedRectText(m_rect));
}

QString VKTLegacyPDFRectLocator::className() const
{
    return QStringLiteral("VKTLegacyPDFRectLocator");
}

bool VKTLegacyPDFRectLocator::isOfReceiverClass(const VKTLocator *other) const
{
    return dynamic_cast<const VKTLegacyPDFRectLocator *>(other) != nullptr;
}

std::unique_ptr<VKTLocator> VKTLegacyPDFRectLocator::copy() const
{
    return std::make_unique<VKTLegacyPDFRectLocator>(*this);
}

bool VKTLegacyPDFRectLocator::isEqual(const VKTLocator *other) const
{
    if (other == this)
        return true;
    // The null test must come first, because typeid throws for a dereferenced null pointer.
    // Comparing exact classes keeps equality symmetric between a class and its subclass.
    if (!other || typeid(*other) != typeid(*this))
        return false;
    const auto *o = static_cast<const VKTLegacyPDFRectLocator *>(other);
    return m_pageIndex == o->m_pageIndex && m_rect == o->m_rect;
}

size_t VKTLegacyPDFRectLocator::hash() const
{
    return VKTRectRelations::hash(m_pageIndex, m_rect);
}

const VKTLegacyPDFRectLocator &VKTLegacyPDFRectLocator::otherRect(const VKTLocator *other) const
{
    // This also stops null, since dynamic_cast of null gives null, so the static_cast only sees a
    // real rectangle.
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    return *static_cast<const VKTLegacyPDFRectLocator *>(other);
}

bool VKTLegacyPDFRectLocator::startsBefore(const VKTLocator *other) const
{
    // Pages play no part here: a run on page 9 still precedes a rectangle on page 0. The text
    // locator holds the mirrored answers, so both must change together.
    if (isLegacyText(other))
        return false;
    const VKTLegacyPDFRectLocator &o = otherRect(other);
    return VKTRectRelations::startsBefore(m_pageIndex, m_rect, o.m_pageIndex, o.m_rect);
}

bool VKTLegacyPDFRectLocator::endsAfter(const VKTLocator *other) const
{
    if (isLegacyText(other))
        return true;
    const VKTLegacyPDFRectLocator &o = otherRect(other);
    return VKTRectRelations::endsAfter(m_pageIndex, m_rect, o.m_pageIndex, o.m_rect);
}

bool VKTLegacyPDFRectLocator::enclosesLocator(const VKTLocator *other) const
{
    const VKTLegacyPDFRectLocator &o = otherRect(other);
    return m_pageIndex == o.m_pageIndex && m_rect.contains(o.m_rect);
}

bool VKTLegacyPDFRectLocator::isEquivalentToLocator(const VKTLocator *other) const
{
    if (other == this)
        return true;
    const VKTLegacyPDFRectLocator &o = otherRect(other);
    return m_pageIndex == o.m_pageIndex && m_rect == o.m_rect;
}

bool VKTLegacyPDFRectLocator::overlapsAtLocatorStart(const VKTLocator *other) const
{
    const VKTLegacyPDFRectLocator &o = otherRect(other);
    if (m_pageIndex != o.m_pageIndex)
        return false;
    const Platform::Point &s = m_rect.origin;
    const Platform::Point &b = o.m_rect.origin;
    // y decides and x only breaks a tie. If the receiver spans y 0 to 10 and the other starts at y
    // 5, 10 > 5 gives true whatever their x ranges are.
    if (s.y == b.y)
        return b.x > s.x && m_rect.maxX() > b.x;
    if (b.y > s.y)
        return m_rect.maxY() > b.y;
    return false;
}

bool VKTLegacyPDFRectLocator::overlapsAtLocatorEnd(const VKTLocator *other) const
{
    const VKTLegacyPDFRectLocator &o = otherRect(other);
    if (m_pageIndex != o.m_pageIndex)
        return false;
    const Platform::Point &s = m_rect.origin;
    // The same scheme, measured against the other's far corner: a receiver spanning y 5 to 15
    // overlaps the end of one spanning 0 to 10, since 10 > 5 and 15 > 10. The x values count only
    // when the receiver starts exactly at the other's maxY.
    if (s.y == o.m_rect.maxY())
        return o.m_rect.maxX() > s.x && m_rect.maxX() > o.m_rect.maxX();
    if (o.m_rect.maxY() > s.y)
        return m_rect.maxY() > o.m_rect.maxY();
    return false;
}

VKTComparisonResult VKTLegacyPDFRectLocator::distanceToLocator(const VKTLocator *other) const
{
    const VKTLegacyPDFRectLocator &o = otherRect(other);
    // A gap is measured only within one page; across pages both values are NotFound.
    if (m_pageIndex != o.m_pageIndex)
        return VKTComparisonResultMake(Platform::NotFound, quint64(Platform::NotFound));
    if (m_rect.intersects(o.m_rect))
        return VKTComparisonResultMake(-2, 0);
    return VKTComparisonResultMake(-3, VKTRectGap(m_rect, o.m_rect));
}

bool VKTLegacyPDFRectLocator::hasZeroSize() const
{
    return VKTRectRelations::hasZeroSize(m_rect);
}
