/*
 * Relates one stretch of plain text to another by code-unit numbers alone. Each relation turns its
 * own range and the other locator's into unsigned spans and leaves the arithmetic to
 * VKTTextRangeRelations. The other range comes through otherRange, which throws for a locator of a
 * foreign kind before the relation is computed, so callers must compare like with like. Equality
 * differs: it answers false for a foreign object instead of throwing. The range is the only state
 * this class adds, and changing it changes equality, hash and both edges.
 */
#include "Positions/VKTCodeUnitTextLocator.h"

#include "Positions/VKTCodeUnitTextLocatorEdge.h"
#include "Positions/VKTTextRangeRelations_p.h"

#include <typeinfo>

namespace {

VKTTextRangeRelations::Span codeUnitLocatorSpan(Platform::Range range)
{
    // The fields are taken as the unsigned numbers the stored record holds.
    return { quint64(range.location), quint64(range.length) };
}

} // namespace

VKTCodeUnitTextLocator::VKTCodeUnitTextLocator(Platform::Range codeUnitRange)
    : m_codeUnitRange(codeUnitRange)
{ }

std::unique_ptr<VKTCodeUnitTextLocator>
VKTCodeUnitTextLocator::locatorWithCodeUnitRange(Platform::Range codeUnitRange)
{
    return std::make_unique<VKTCodeUnitTextLocator>(codeUnitRange);
}

QString VKTCodeUnitTextLocator::description() const
{
    // The range as the unsigned numbers it stands for, as the relations read it.
    const VKTTextRangeRelations::Span span = codeUnitLocatorSpan(m_codeUnitRange);
    return QStringLiteral("%1  {%2, %3}")
        .arg(VKTTextRangeRelations::defaultDescription(className(), this))
        .arg(span.location)
        .arg(span.length);
}

QString VKTCodeUnitTextLocator::className() const
{
    return QStringLiteral("VKTCodeUnitTextLocator");
}

bool VKTCodeUnitTextLocator::isOfReceiverClass(const VKTLocator *other) const
{
    // The cast accepts subclasses too and yields null for a null pointer, so null counts as a
    // foreign kind.
    return dynamic_cast<const VKTCodeUnitTextLocator *>(other) != nullptr;
}

std::unique_ptr<VKTLocator> VKTCodeUnitTextLocator::copy() const
{
    // Builds exactly this class. A subclass needs its own override, or its copies would differ in
    // type and fail the isEqual below.
    return std::make_unique<VKTCodeUnitTextLocator>(m_codeUnitRange);
}

bool VKTCodeUnitTextLocator::isEqual(const VKTLocator *other) const
{
    if (other == this)
        return true;
    // The exact type is compared here, unlike in isOfReceiverClass, which keeps equality symmetric
    // between this class and a subclass.
    if (!other || typeid(*other) != typeid(*this))
        return false;
    return m_codeUnitRange == static_cast<const VKTCodeUnitTextLocator *>(other)->m_codeUnitRange;
}

size_t VKTCodeUnitTextLocator::hash() const
{
    // Equal ranges give equal hashes, as isEqual requires. The exclusive or ignores order: {5, 3}
    // and {3, 5} both give 6, and isEqual then tells them apart.
    return size_t(quint64(m_codeUnitRange.location) ^ quint64(m_codeUnitRange.length));
}

Platform::Range VKTCodeUnitTextLocator::otherRange(const VKTLocator *other) const
{
    // Has to come before the static cast, which checks nothing at run time.
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    return static_cast<const VKTCodeUnitTextLocator *>(other)->m_codeUnitRange;
}

bool VKTCodeUnitTextLocator::startsBefore(const VKTLocator *other) const
{
    return VKTTextRangeRelations::startsBefore(codeUnitLocatorSpan(m_codeUnitRange),
                                               codeUnitLocatorSpan(otherRange(other)));
}

bool VKTCodeUnitTextLocator::endsAfter(const VKTLocator *other) const
{
    return VKTTextRangeRelations::endsAfter(codeUnitLocatorSpan(m_codeUnitRange),
                                            codeUnitLocatorSpan(otherRange(other)));
}

std::unique_ptr<VKTLocatorEdge> VKTCodeUnitTextLocator::startEdge() const
{
    return std::make_unique<VKTCodeUnitTextLocatorEdge>(quint64(m_codeUnitRange.location));
}

std::unique_ptr<VKTLocatorEdge> VKTCodeUnitTextLocator::endEdge() const
{
    // Converting before adding makes the sum unsigned, where overflow wraps instead of being
    // undefined. The range {10, 5} ends at 15, the index after its last code unit.
    return std::make_unique<VKTCodeUnitTextLocatorEdge>(quint64(m_codeUnitRange.location)
                                                        + quint64(m_codeUnitRange.length));
}

bool VKTCodeUnitTextLocator::enclosesLocator(const VKTLocator *other) const
{
    return VKTTextRangeRelations::encloses(codeUnitLocatorSpan(m_codeUnitRange),
                                           codeUnitLocatorSpan(otherRange(other)));
}

bool VKTCodeUnitTextLocator::isEquivalentToLocator(const VKTLocator *other) const
{
    return VKTTextRangeRelations::isEquivalent(codeUnitLocatorSpan(m_codeUnitRange),
                                               codeUnitLocatorSpan(otherRange(other)));
}

bool VKTCodeUnitTextLocator::overlapsAtLocatorStart(const VKTLocator *other) const
{
    return VKTTextRangeRelations::overlapsAtStart(codeUnitLocatorSpan(m_codeUnitRange),
                                                  codeUnitLocatorSpan(otherRange(other)));
}

bool VKTCodeUnitTextLocator::overlapsAtLocatorEnd(const VKTLocator *other) const
{
    return VKTTextRangeRelations::overlapsAtEnd(codeUnitLocatorSpan(m_codeUnitRange),
                                                codeUnitLocatorSpan(otherRange(other)));
}

VKTComparisonResult VKTCodeUnitTextLocator::distanceToLocator(const VKTLocator *other) const
{
    return VKTTextRangeRelations::distance(codeUnitLocatorSpan(m_codeUnitRange),
                                           codeUnitLocatorSpan(otherRange(other)));
}

bool VKTCodeUnitTextLocator::hasZeroSize() const
{
    return m_codeUnitRange.length == 0;
}

Platform::Exception
VKTCodeUnitTextLocator::badComparisonExceptionForOtherLocator(const VKTLocator *other)
{
    // The exception is only built here; throwing it is up to the caller. A null other gives a null
    // class name instead of being dereferenced.
    return VKTLocatorEdge::badComparisonException(
        QStringLiteral("VKTCodeUnitTextLocator"), other ? other->className() : QString(),
        QStringLiteral("Can only compare locators of compatible types"));
}
