/*
 * Represents one rectangle on one page as a locator that can be compared, measured and merged.
 * Comparisons first test for a PDF text locator, which gets a fixed answer, and then go through
 * otherRect(), which throws for other types; the geometry itself is left to the rectangle helper
 * functions. isEqual() and mergeWithLocator() do not throw for a foreign type but answer false and
 * null.
 */
#include "Positions/VKTPDFRectLocator.h"

#include "Positions/VKTPDFRectLocatorEdge.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTRectRelations_p.h"
#include "Positions/VKTTextRangeRelations_p.h"

#include "Platform/Foundation/Range.h"

#include <typeinfo>

namespace {

bool isPDFText(const VKTLocator *other)
{
    return dynamic_cast<const VKTPDFTextLocator *>(other) != nullptr;
}

} // namespace

VKTPDFRectLocator::VKTPDFRectLocator(quint64 pageIndex, const Platform::Rect &rect)
    : m_pageIndex(pageIndex)
    , m_rect(rect)
{ }

VKTPDFRectLocator::VKTPDFRectLocator(const VKTPagedRect &pagedRect)
    : VKTPDFRectLocator(pagedRect.pageIndex, pagedRect.rect)
{ }

QString VKTPDFRectLocator::description() const
{
    // Passing all values to one arg() call keeps a percent sign in the first text from being taken
    // for a later placeholder.
    return QStringLiteral("%1  %2 / %3")
        .arg(VKTTextRangeRelations::defaultDescription(className(), this),
             QString::number(m_pageIndex), VKTRectRelations::fixedRectText(m_rect));
}

QString VKTPDFRectLocator::className() const
{
    return QStringLiteral("VKTPDFRectLocator");
}

bool VKTPDFRectLocator::isOfReceiverClass(const VKTLocator *other) const
{
    return dynamic_cast<const VKTPDFRectLocator *>(other) != nullptr;
}

std::unique_ptr<VKTLocator> VKTPDFRectLocator::copy() const
{
    return std::make_unique<VKTPDFRectLocator>(m_pageIndex, m_rect);
}

bool VKTPDFRectLocator::isEqual(const VKTLocator *other) const
{
    if (other == this)
        return true;
    // Asks for the exact class, while isOfReceiverClass() also accepts subclasses, so equality
    // gives the same answer from either side.
    if (!other || typeid(*other) != typeid(*this))
        return false;
    const auto *o = static_cast<const VKTPDFRectLocator *>(other);
    return m_pageIndex == o->m_pageIndex && m_rect == o->m_rect;
}

// Uses the two fields isEqual() compares; a field added there has to be considered here as well.
size_t VKTPDFRectLocator::hash() const
{
    return VKTRectRelations::hash(m_pageIndex, m_rect);
}

// A null locator fails the class test too and throws, so callers get a reference that needs no
// null check.
const VKTPDFRectLocator &VKTPDFRectLocator::otherRect(const VKTLocator *other) const
{
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    return *static_cast<const VKTPDFRectLocator *>(other);
}

// Together with endsAfter(), which is true for PDF text, this orders a rectangle after any PDF
// text locator, whatever their pages.
bool VKTPDFRectLocator::startsBefore(const VKTLocator *other) const
{
    if (isPDFText(other))
        return false;
    const VKTPDFRectLocator &o = otherRect(other);
    return VKTRectRelations::startsBefore(m_pageIndex, m_rect, o.m_pageIndex, o.m_rect);
}

bool VKTPDFRectLocator::endsAfter(const VKTLocator *other) const
{
    if (isPDFText(other))
        return true;
    const VKTPDFRectLocator &o = otherRect(other);
    return VKTRectRelations::endsAfter(m_pageIndex, m_rect, o.m_pageIndex, o.m_rect);
}

// Uses the corner with the largest x and y, and endEdge() the one with the smallest: (10, 20, 30,
// 40) starts at (40, 60) and ends at (10, 20).
std::unique_ptr<VKTLocatorEdge> VKTPDFRectLocator::startEdge() const
{
    return std::make_unique<VKTPDFRectLocatorEdge>(m_pageIndex,
                                                   Platform::Point(m_rect.maxX(), m_rect.maxY()));
}

std::unique_ptr<VKTLocatorEdge> VKTPDFRectLocator::endEdge() const
{
    return std::make_unique<VKTPDFRectLocatorEdge>(m_pageIndex,
                                                   Platform::Point(m_rect.minX(), m_rect.minY()));
}

bool VKTPDFRectLocator::enclosesLocator(const VKTLocator *other) const
{
    if (other == this)
        return true;
    if (isPDFText(other))
        return false;
    return VKTPagedRectEncloses(pagedRect(), otherRect(other).pagedRect());
}

bool VKTPDFRectLocator::isEquivalentToLocator(const VKTLocator *other) const
{
    if (other == this)
        return true;
    if (isPDFText(other))
        return false;
    return VKTPagedRectEquals(pagedRect(), otherRect(other).pagedRect());
}

bool VKTPDFRectLocator::overlapsAtLocatorStart(const VKTLocator *other) const
{
    if (other == this)
        return true;
    if (isPDFText(other))
        return false;
    return VKTPagedRectOverlapsAtStart(pagedRect(), otherRect(other).pagedRect());
}

bool VKTPDFRectLocator::overlapsAtLocatorEnd(const VKTLocator *other) const
{
    if (other == this)
        return true;
    if (isPDFText(other))
        return false;
    return VKTPagedRectOverlapsAtEnd(pagedRect(), otherRect(other).pagedRect());
}

VKTComparisonResult VKTPDFRectLocator::distanceToLocator(const VKTLocator *other) const
{
    if (other == this)
        return VKTComparisonResultMake(0, 0);
    // NotFound in both parts marks that no distance exists, as opposed to the zeros for the same
    // object.
    if (isPDFText(other))
        return VKTComparisonResultMake(Platform::NotFound, quint64(Platform::NotFound));
    return VKTPagedRectDistanceTo(pagedRect(), otherRect(other).pagedRect());
}

bool VKTPDFRectLocator::hasZeroSize() const
{
    return VKTRectRelations::hasZeroSize(m_rect);
}

// The result is the bounding rectangle, so it also covers any gap between the two. Rectangles on
// different pages have no union and give null.
std::unique_ptr<VKTLocator> VKTPDFRectLocator::mergeWithLocator(const VKTLocator *other) const
{
    if (!isOfReceiverClass(other))
        return nullptr;
    const auto *o = static_cast<const VKTPDFRectLocator *>(other);
    if (o->m_pageIndex != m_pageIndex)
        return nullptr;
    return std::make_unique<VKTPDFRectLocator>(m_pageIndex, m_rect.united(o->m_rect));
}

// Builds the exception without throwing it; a null locator is named by an empty string.
Platform::Exception
VKTPDFRectLocator::badComparisonExceptionForOtherLocator(const VKTLocator *other)
{
    return VKTLocatorEdge::badComparisonException(
        QStringLiteral("VKTPDFRectLocator"), other ? other->className() : QString(),
        QStringLiteral("Can only compare locators of compatible types"));
}
