/*
 * Pairs a DOM position with a natural range and answers comparisons between such pairs. Relations
 * first fetch the other side's range through otherNaturalRange, which checks the type, then turn
 * both ranges into spans and leave the decision to VKTTextRangeRelations. Equality, hashing and
 * merging work on the stored fields directly. The two edges are built from the natural range too,
 * so a locator made from an HTML range alone takes part in ordering only with the none range.
 */
#include "Positions/VKTTextLocator.h"

#include "Positions/VKTTextLocatorEdge.h"
#include "Positions/VKTTextRangeRelations_p.h"

#include <typeinfo>

namespace {

VKTTextRangeRelations::Span textLocatorSpan(VKTNaturalRange range)
{
    return { range.location, range.length };
}

} // namespace

VKTTextLocator::VKTTextLocator(VKTHTMLRange HTMLRange, VKTNaturalRange naturalRange)
    : m_HTMLRange(HTMLRange)
    , m_naturalRange(naturalRange)
{ }

VKTTextLocator::VKTTextLocator(VKTHTMLRange HTMLRange)
    : VKTTextLocator(HTMLRange, VKTNaturalRangeMakeNone())
{ }

VKTTextLocator::VKTTextLocator(VKTNaturalRange naturalRange)
    : VKTTextLocator(VKTHTMLRangeMakeNone(), naturalRange)
{ }

std::unique_ptr<VKTTextLocator> VKTTextLocator::locatorWithHTMLRange(VKTHTMLRange HTMLRange,
                                                                     VKTNaturalRange naturalRange)
{
    return std::make_unique<VKTTextLocator>(HTMLRange, naturalRange);
}

std::unique_ptr<VKTTextLocator> VKTTextLocator::locatorWithHTMLRange(VKTHTMLRange HTMLRange)
{
    return std::make_unique<VKTTextLocator>(HTMLRange);
}

std::unique_ptr<VKTTextLocator>
VKTTextLocator::locatorWithNaturalRange(VKTNaturalRange naturalRange)
{
    return std::make_unique<VKTTextLocator>(naturalRange);
}

QString VKTTextLocator::description() const
{
    return QStringLiteral("%1  %2  (%3)")
        .arg(VKTTextRangeRelations::defaultDescription(className(), this),
             VKTStringFromHTMLRange(m_HTMLRange), VKTStringFromNaturalRange(m_naturalRange));
}

QString VKTTextLocator::className() const
{
    return QStringLiteral("VKTTextLocator");
}

bool VKTTextLocator::isOfReceiverClass(const VKTLocator *other) const
{
    // Subclasses pass, and a null pointer gives false, so callers need no null check of their own
    // before casting.
    return dynamic_cast<const VKTTextLocator *>(other) != nullptr;
}

// Builds a plain text locator whatever the receiver's dynamic type; a subclass that does not
// override this gets a copy that isEqual rejects, since the types differ.
std::unique_ptr<VKTLocator> VKTTextLocator::copy() const
{
    return std::make_unique<VKTTextLocator>(m_HTMLRange, m_naturalRange);
}

bool VKTTextLocator::isSuitableForAgreement() const
{
    return classIsSuitableForAgreement();
}

// Static so that the answer is available without an instance; the virtual method forwards here to
// keep the two in step.
bool VKTTextLocator::classIsSuitableForAgreement()
{
    return true;
}

bool VKTTextLocator::isEqual(const VKTLocator *other) const
{
    if (other == this)
        return true;
    // Exact types are compared, unlike in isOfReceiverClass, so equality gives the same answer
    // from both sides when one locator is of a subclass. This also makes the static cast below
    // valid.
    if (!other || typeid(*other) != typeid(*this))
        return false;
    const auto *text = static_cast<const VKTTextLocator *>(other);
    return VKTEqualHTMLRanges(m_HTMLRange, text->m_HTMLRange)
        && VKTEqualNaturalRanges(m_naturalRange, text->m_naturalRange);
}

size_t VKTTextLocator::hash() const
{
    // Offset values are sign-extended, so the element locations -1 and -2 flip the high bits.
    const VKTHTMLLocation start = m_HTMLRange.startLocation;
    const VKTHTMLLocation end = m_HTMLRange.endLocation;
    const quint64 startPart = quint64(start._elementID) ^ quint64(qint64(start._offsetValue));
    const quint64 endPart = quint64(end._elementID) ^ quint64(qint64(end._offsetValue));
    // XOR lets equal parts cancel: when start and end are the same location, only the natural
    // range counts, so {12, 5} gives 9, as does {5, 12}. Such collisions are settled by isEqual.
    return size_t(startPart ^ endPart ^ (m_naturalRange.location ^ m_naturalRange.length));
}

VKTNaturalRange VKTTextLocator::otherNaturalRange(const VKTLocator *other) const
{
    // The gate for every relation below: it must come before the static cast, and it throws for a
    // null locator as well as for one of another kind.
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    return static_cast<const VKTTextLocator *>(other)->m_naturalRange;
}

bool VKTTextLocator::startsBefore(const VKTLocator *other) const
{
    return VKTTextRangeRelations::startsBefore(textLocatorSpan(m_naturalRange),
                                               textLocatorSpan(otherNaturalRange(other)));
}

bool VKTTextLocator::endsAfter(const VKTLocator *other) const
{
    return VKTTextRangeRelations::endsAfter(textLocatorSpan(m_naturalRange),
                                            textLocatorSpan(otherNaturalRange(other)));
}

std::unique_ptr<VKTLocatorEdge> VKTTextLocator::startEdge() const
{
    return std::make_unique<VKTTextLocatorEdge>(m_naturalRange.location);
}

std::unique_ptr<VKTLocatorEdge> VKTTextLocator::endEdge() const
{
    // The end edge lies just past the last sequence: {10, 5} gives 15, which is also the start
    // edge of a range that follows directly.
    return std::make_unique<VKTTextLocatorEdge>(VKTMaxNaturalRange(m_naturalRange));
}

bool VKTTextLocator::enclosesLocator(const VKTLocator *other) const
{
    return VKTTextRangeRelations::encloses(textLocatorSpan(m_naturalRange),
                                           textLocatorSpan(otherNaturalRange(other)));
}

bool VKTTextLocator::isEquivalentToLocator(const VKTLocator *other) const
{
    return VKTTextRangeRelations::isEquivalent(textLocatorSpan(m_naturalRange),
                                               textLocatorSpan(otherNaturalRange(other)));
}

bool VKTTextLocator::overlapsAtLocatorStart(const VKTLocator *other) const
{
    return VKTTextRangeRelations::overlapsAtStart(textLocatorSpan(m_naturalRange),
                                                  textLocatorSpan(otherNaturalRange(other)));
}

bool VKTTextLocator::overlapsAtLocatorEnd(const VKTLocator *other) const
{
    return VKTTextRangeRelations::overlapsAtEnd(textLocatorSpan(m_naturalRange),
                                                textLocatorSpan(otherNaturalRange(other)));
}

VKTComparisonResult VKTTextLocator::distanceToLocator(const VKTLocator *other) const
{
    return VKTTextRangeRelations::distance(textLocatorSpan(m_naturalRange),
                                           textLocatorSpan(otherNaturalRange(other)));
}

bool VKTTextLocator::hasZeroSize() const
{
    // A locator built from an HTML range alone also answers true, because the none range has
    // length 0.
    return m_naturalRange.length == 0;
}

std::unique_ptr<VKTLocator> VKTTextLocator::mergeWithLocator(const VKTLocator *other) const
{
    // Unlike the relations, a merge does not go through otherNaturalRange, so a null or
    // incompatible locator gives null instead of an exception.
    if (!isOfReceiverClass(other))
        return nullptr;
    const auto *o = static_cast<const VKTTextLocator *>(other);
    // The two ends are chosen independently, so one locator may supply both. {10, 5} merged with
    // {12, 8} takes its start from the first and its end from the second, giving {10, 10}.
    const VKTTextLocator *first = m_naturalRange.location > o->m_naturalRange.location ? o : this;
    const VKTTextLocator *last
        = VKTMaxNaturalRange(m_naturalRange) > VKTMaxNaturalRange(o->m_naturalRange) ? this : o;
    const quint64 location = first->m_naturalRange.location;
    // The ranges need not touch, and a gap between them becomes part of the result: {0, 3} and
    // {10, 2} give {0, 12}. The HTML ends follow the natural ones without being compared
    // themselves.
    return std::make_unique<VKTTextLocator>(
        VKTHTMLRangeMake(first->m_HTMLRange.startLocation, last->m_HTMLRange.endLocation),
        VKTNaturalRangeMake(location, VKTMaxNaturalRange(last->m_naturalRange) - location));
}

Platform::Exception VKTTextLocator::badComparisonExceptionForOtherLocator(const VKTLocator *other)
{
    // A null locator is reported with an empty class name, so the exception can be built without
    // dereferencing it.
    return VKTLocatorEdge::badComparisonException(
        QStringLiteral("VKTTextLocator"), other ? other->className() : QString(),
        QStringLiteral("Can only compare locators of compatible types"));
}
