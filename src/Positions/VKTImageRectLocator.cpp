/*
 * Places a rectangle on a page of an image and answers how it relates to other locators. The
 * relations pass their argument through otherRect, which throws unless it is of this class or a
 * subclass, and then hand both pages and rectangles to the shared VKTRectRelations and
 * VKTPagedRect functions, so the geometry is decided there. Equality is stricter and quieter:
 * isEqual wants the same dynamic type and answers false where the relations throw.
 */
#include "Positions/VKTImageRectLocator.h"

#include "Positions/VKTImageRectLocatorEdge.h"
#include "Positions/VKTRectRelations_p.h"
#include "Positions/VKTTextRangeRelations_p.h"

#include <typeinfo>

VKTImageRectLocator::VKTImageRectLocator(quint64 pageIndex, const Platform::Rect &rect)
    : m_pageIndex(pageIndex)
    , m_rect(rect)
{ }

QString VKTImageRectLocator::description() const
{
    return VKTTextRangeRelations::defaultDescription(className(), this);
}

QString VKTImageRectLocator::className() const
{
    return QStringLiteral("VKTImageRectLocator");
}

bool VKTImageRectLocator::isOfReceiverClass(const VKTLocator *other) const
{
    // A null pointer casts to null, so null counts as a foreign class and otherRect throws for it.
    return dynamic_cast<const VKTImageRectLocator *>(other) != nullptr;
}

std::unique_ptr<VKTLocator> VKTImageRectLocator::copy() const
{
    // Builds this class whatever the dynamic type, so a subclass needs its own override for its
    // copies to pass isEqual.
    return std::make_unique<VKTImageRectLocator>(m_pageIndex, m_rect);
}

bool VKTImageRectLocator::isEqual(const VKTLocator *other) const
{
    if (other == this)
        return true;
    // The null test has to come first: typeid of a dereferenced null pointer throws
    // std::bad_typeid.
    if (!other || typeid(*other) != typeid(*this))
        return false;
    const auto *o = static_cast<const VKTImageRectLocator *>(other);
    return m_pageIndex == o->m_pageIndex && m_rect == o->m_rect;
}

size_t VKTImageRectLocator::hash() const
{
    // Takes the same two fields as isEqual, so equal locators hash alike. Changing the page or
    // rectangle changes what is hashed, so do not do it while the locator is a key in a hash
    // container.
    return VKTRectRelations::hash(m_pageIndex, m_rect);
}

const VKTImageRectLocator &VKTImageRectLocator::otherRect(const VKTLocator *other) const
{
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    // The static cast relies on the class check above.
    return *static_cast<const VKTImageRectLocator *>(other);
}

bool VKTImageRectLocator::startsBefore(const VKTLocator *other) const
{
    const VKTImageRectLocator &o = otherRect(other);
    return VKTRectRelations::startsBefore(m_pageIndex, m_rect, o.m_pageIndex, o.m_rect);
}

bool VKTImageRectLocator::endsAfter(const VKTLocator *other) const
{
    const VKTImageRectLocator &o = otherRect(other);
    return VKTRectRelations::endsAfter(m_pageIndex, m_rect, o.m_pageIndex, o.m_rect);
}

std::unique_ptr<VKTLocatorEdge> VKTImageRectLocator::startEdge() const
{
    // For origin (10, 20) and size 30 by 40 the start edge is at (10, 20) and the end edge at (40,
    // 60).
    return std::make_unique<VKTImageRectLocatorEdge>(m_pageIndex,
                                                     Platform::Point(m_rect.minX(), m_rect.minY()));
}

std::unique_ptr<VKTLocatorEdge> VKTImageRectLocator::endEdge() const
{
    return std::make_unique<VKTImageRectLocatorEdge>(m_pageIndex,
                                                     Platform::Point(m_rect.maxX(), m_rect.maxY()));
}

bool VKTImageRectLocator::enclosesLocator(const VKTLocator *other) const
{
    return VKTPagedRectEncloses(pagedRect(), otherRect(other).pagedRect());
}

bool VKTImageRectLocator::isEquivalentToLocator(const VKTLocator *other) const
{
    // Only the locator itself skips the class check; null still throws here, unlike in isEqual.
    if (other == this)
        return true;
    return VKTPagedRectEquals(pagedRect(), otherRect(other).pagedRect());
}

bool VKTImageRectLocator::overlapsAtLocatorStart(const VKTLocator *other) const
{
    return VKTPagedRectOverlapsAtStart(pagedRect(), otherRect(other).pagedRect());
}

bool VKTImageRectLocator::overlapsAtLocatorEnd(const VKTLocator *other) const
{
    return VKTPagedRectOverlapsAtEnd(pagedRect(), otherRect(other).pagedRect());
}

VKTComparisonResult VKTImageRectLocator::distanceToLocator(const VKTLocator *other) const
{
    return VKTPagedRectDistanceTo(pagedRect(), otherRect(other).pagedRect());
}

bool VKTImageRectLocator::hasZeroSize() const
{
    return VKTRectRelations::hasZeroSize(m_rect);
}

Platform::Exception
VKTImageRectLocator::badComparisonExceptionForOtherLocator(const VKTLocator *other)
{
    // With no other locator the class name is left empty, so the exception can be built for null
    // too.
    return VKTLocatorEdge::badComparisonException(
        QStringLiteral("VKTImageRectLocator"), other ? other->className() : QString(),
        QStringLiteral("Can only compare locators of compatible types"));
}
