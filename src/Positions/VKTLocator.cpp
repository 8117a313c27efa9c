/*
 * Supplies the defaults that a kind of locator inherits, and the two algorithms built on its
 * overrides: compare() for sorting and cooccursLocator() for overlap. Both call the virtual
 * relations, so their results depend on how each kind defines its start, end and enclosure.
 * Relations without a default raise through raiseMethodMustBeOverridden(), while copying, merging,
 * equality and hashing have a fallback answer.
 */
#include "Positions/VKTLocator.h"

#include "Platform/Foundation/Assertions.h"

#include <QHashFunctions>

namespace {

QString locatorBadComparisonReason()
{
    return QStringLiteral("Can only compare locators of compatible types");
}

QString locatorClassNameOrNull(const VKTLocator *locator)
{
    // A mismatch may be reported for a missing locator, so null must not be dereferenced here.
    return locator ? locator->className() : QString();
}

} // namespace

// Virtual because copies are owned, and so deleted, through pointers to this base.
VKTLocator::~VKTLocator() = default;

std::unique_ptr<VKTLocator> VKTLocator::copy() const
{
    TAVREL_SOFT_ASSERT_MSG(false, QStringLiteral("Subclasses must override this method."), (void)0);
    return nullptr;
}

bool VKTLocator::isSuitableForAgreement() const
{
    // This call is bound to the base's static function, not to the one of the object's own class.
    // A kind that hides only the static function would still answer false here.
    return classIsSuitableForAgreement();
}

bool VKTLocator::classIsSuitableForAgreement()
{
    return false;
}

bool VKTLocator::isEqual(const VKTLocator *other) const
{
    return other == this;
}

size_t VKTLocator::hash() const
{
    // Matches the identity test in isEqual(); a kind that overrides one must override the other,
    // or equal locators could hash differently.
    return qHash(static_cast<const void *>(this));
}

int VKTLocator::compare(const VKTLocator &other) const
{
    // Both ways: the relations below ask each locator about the other, and a subclass's own test
    // refuses its base class, so a one-sided test would let a comparison raise.
    if (isOfReceiverClass(&other) && other.isOfReceiverClass(this)) {
        // A kind without a position order (the legacy composite PDF locator) raises "Method must
        // be overridden" here; two such locators sort as equal, since compare() never raises.
        try {
            // Starts are compared in both directions before the ends. For legacy runs {10, 5} and
            // {10, 8} on one page the starts tie, then 18 > 15 puts the shorter run first.
            if (startsBefore(&other))
                return -1;
            if (other.startsBefore(this))
                return 1;
            if (other.endsAfter(this))
                return -1;
            return endsAfter(&other) ? 1 : 0;
        } catch (const Platform::Exception &) {
            return 0;
        }
    }
    // QString::compare() promises only a sign, so the result is reduced to -1, 0 or 1.
    const int order = QString::compare(className(), other.className());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool VKTLocator::startsBefore(const VKTLocator *) const
{
    raiseMethodMustBeOverridden();
}

bool VKTLocator::endsAfter(const VKTLocator *) const
{
    raiseMethodMustBeOverridden();
}

std::unique_ptr<VKTLocatorEdge> VKTLocator::startEdge() const
{
    raiseMethodMustBeOverridden();
}

std::unique_ptr<VKTLocatorEdge> VKTLocator::endEdge() const
{
    raiseMethodMustBeOverridden();
}

bool VKTLocator::cooccursLocator(const VKTLocator *other) const
{
    // The overlap tests alone miss equal and nested stretches. Legacy run {12, 2} against {10, 10}
    // fails the first three tests and is caught by the last.
    return overlapsAtLocatorStart(other) || overlapsAtLocatorEnd(other) || enclosesLocator(other)
        || isEnclosedByLocator(other);
}

bool VKTLocator::isEnclosedByLocator(const VKTLocator *other) const
{
    // A missing locator encloses nothing.
    return other && other->enclosesLocator(this);
}

quint64 VKTLocator::absoluteSortIndex() const
{
    raiseMethodMustBeOverridden();
}

bool VKTLocator::enclosesLocator(const VKTLocator *) const
{
    raiseMethodMustBeOverridden();
}

bool VKTLocator::isEquivalentToLocator(const VKTLocator *) const
{
    raiseMethodMustBeOverridden();
}

bool VKTLocator::overlapsAtLocatorStart(const VKTLocator *) const
{
    raiseMethodMustBeOverridden();
}

bool VKTLocator::overlapsAtLocatorEnd(const VKTLocator *) const
{
    raiseMethodMustBeOverridden();
}

VKTComparisonResult VKTLocator::distanceToLocator(const VKTLocator *) const
{
    raiseMethodMustBeOverridden();
}

bool VKTLocator::hasZeroSize() const
{
    raiseMethodMustBeOverridden();
}

std::unique_ptr<VKTLocator> VKTLocator::mergeWithLocator(const VKTLocator *) const
{
    return nullptr;
}

Platform::Exception VKTLocator::badComparisonExceptionForOtherLocator(const VKTLocator *other)
{
    // Being static, this has no object to ask and names the base itself as receiver; the member
    // badComparisonException() uses the virtual className() instead.
    return VKTLocatorEdge::badComparisonException(
        QStringLiteral("VKTLocator"), locatorClassNameOrNull(other), locatorBadComparisonReason());
}

QString VKTLocator::badComparisonExceptionName()
{
    return QStringLiteral("NSBadComparisonException");
}

QString VKTLocator::receiverClassKey()
{
    return QStringLiteral("receiver class");
}

QString VKTLocator::otherClassKey()
{
    return QStringLiteral("other class");
}

Platform::Exception VKTLocator::badComparisonException(const VKTLocator *other) const
{
    return VKTLocatorEdge::badComparisonException(className(), locatorClassNameOrNull(other),
                                                  locatorBadComparisonReason());
}

void VKTLocator::raiseMethodMustBeOverridden()
{
    // The function never returns, which is why the operations that call it need no return value.
    throw Platform::Exception(Platform::Exception::genericName(),
                              QStringLiteral("Method must be overridden"));
}
