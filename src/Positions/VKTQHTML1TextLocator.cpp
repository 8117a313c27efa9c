/*
 * Relates quotations by natural range alone: each relation turns both ranges into spans and leaves
 * the arithmetic to the shared range helpers. The other locator's range comes through
 * otherRange(), which throws for null or a foreign kind, so the relations need no checks of their
 * own. Equality takes a separate path and answers false in those cases. The range can be replaced
 * after construction, and results follow its current value.
 */
#include "Positions/VKTQHTML1TextLocator.h"

#include "Positions/VKTQHTML1TextLocatorEdge.h"
#include "Positions/VKTTextRangeRelations_p.h"

#include <typeinfo>

namespace {

VKTTextRangeRelations::Span qhtml1LocatorSpan(VKTNaturalRange range)
{
    return { range.location, range.length };
}

} // namespace

VKTQHTML1TextLocator::VKTQHTML1TextLocator(VKTNaturalRange naturalRange)
    : m_naturalRange(naturalRange)
{ }

std::unique_ptr<VKTQHTML1TextLocator>
VKTQHTML1TextLocator::locatorWithNaturalRange(VKTNaturalRange naturalRange)
{
    return std::make_unique<VKTQHTML1TextLocator>(naturalRange);
}

QString VKTQHTML1TextLocator::description() const
{
    return QStringLiteral("%1  %2").arg(
        VKTTextRangeRelations::defaultDescription(className(), this),
        VKTStringFromNaturalRange(m_naturalRange));
}

QString VKTQHTML1TextLocator::className() const
{
    return QStringLiteral("VKTQHTML1TextLocator");
}

bool VKTQHTML1TextLocator::isOfReceiverClass(const VKTLocator *other) const
{
    // The cast accepts subclasses and turns null into null, so a null locator is answered with
    // false.
    return dynamic_cast<const VKTQHTML1TextLocator *>(other) != nullptr;
}

std::unique_ptr<VKTLocator> VKTQHTML1TextLocator::copy() const
{
    return std::make_unique<VKTQHTML1TextLocator>(m_naturalRange);
}

bool VKTQHTML1TextLocator::isEqual(const VKTLocator *other) const
{
    if (other == this)
        return true;
    // Null has to be ruled out first, since typeid on a dereferenced null pointer throws. The
    // types must match exactly, so a subclass instance with the same range can be related to this
    // locator but is not equal to it.
    if (!other || typeid(*other) != typeid(*this))
        return false;
    return VKTEqualNaturalRanges(m_naturalRange,
                                 static_cast<const VKTQHTML1TextLocator *>(other)->m_naturalRange);
}

size_t VKTQHTML1TextLocator::hash() const
{
    // Equal ranges hash alike, as isEqual() requires, while different ones may collide: {3, 5} and
    // {5, 3} both give 6. Setting a new range changes the hash, so a locator must not be altered
    // while it serves as a key in a hashed container.
    return size_t(m_naturalRange.location ^ m_naturalRange.length);
}

VKTNaturalRange VKTQHTML1TextLocator::otherRange(const VKTLocator *other) const
{
    // Must come before the static_cast, which does not check the type itself.
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    return static_cast<const VKTQHTML1TextLocator *>(other)->m_naturalRange;
}

bool VKTQHTML1TextLocator::startsBefore(const VKTLocator *other) const
{
    return VKTTextRangeRelations::startsBefore(qhtml1LocatorSpan(m_naturalRange),
                                               qhtml1LocatorSpan(otherRange(other)));
}

bool VKTQHTML1TextLocator::endsAfter(const VKTLocator *other) const
{
    return VKTTextRangeRelations::endsAfter(qhtml1LocatorSpan(m_naturalRange),
                                            qhtml1LocatorSpan(otherRange(other)));
}

std::unique_ptr<VKTLocatorEdge> VKTQHTML1TextLocator::startEdge() const
{
    return std::make_unique<VKTQHTML1TextLocatorEdge>(m_naturalRange.location);
}

std::unique_ptr<VKTLocatorEdge> VKTQHTML1TextLocator::endEdge() const
{
    // The end edge lies just past the last position: {10, 5} has edges at 10 and 15. For an empty
    // range both edges fall on the same position.
    return std::make_unique<VKTQHTML1TextLocatorEdge>(VKTMaxNaturalRange(m_naturalRange));
}

bool VKTQHTML1TextLocator::enclosesLocator(const VKTLocator *other) const
{
    return VKTTextRangeRelations::encloses(qhtml1LocatorSpan(m_naturalRange),
                                           qhtml1LocatorSpan(otherRange(other)));
}

bool VKTQHTML1TextLocator::isEquivalentToLocator(const VKTLocator *other) const
{
    return VKTTextRangeRelations::isEquivalent(qhtml1LocatorSpan(m_naturalRange),
                                               qhtml1LocatorSpan(otherRange(other)));
}

bool VKTQHTML1TextLocator::overlapsAtLocatorStart(const VKTLocator *other) const
{
    return VKTTextRangeRelations::overlapsAtStart(qhtml1LocatorSpan(m_naturalRange),
                                                  qhtml1LocatorSpan(otherRange(other)));
}

bool VKTQHTML1TextLocator::overlapsAtLocatorEnd(const VKTLocator *other) const
{
    return VKTTextRangeRelations::overlapsAtEnd(qhtml1LocatorSpan(m_naturalRange),
                                                qhtml1LocatorSpan(otherRange(other)));
}

VKTComparisonResult VKTQHTML1TextLocator::distanceToLocator(const VKTLocator *other) const
{
    return VKTTextRangeRelations::distance(qhtml1LocatorSpan(m_naturalRange),
                                           qhtml1LocatorSpan(otherRange(other)));
}

bool VKTQHTML1TextLocator::hasZeroSize() const
{
    return m_naturalRange.length == 0;
}

Platform::Exception
VKTQHTML1TextLocator::badComparisonExceptionForOtherLocator(const VKTLocator *other)
{
    // Builds the exception and leaves throwing to the caller. Being static, it has no instance to
    // ask for className(), so the name is spelled out; a null locator yields a null string for the
    // other name.
    return VKTLocatorEdge::badComparisonException(
        QStringLiteral("VKTQHTML1TextLocator"), other ? other->className() : QString(),
        QStringLiteral("Can only compare locators of compatible types"));
}
