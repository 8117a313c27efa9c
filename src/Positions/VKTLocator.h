#pragma once

#include "Positions/VKTComparisonResult.h"
#include "Positions/VKTLocatorEdge.h"

#include "Platform/Foundation/Exception.h"

#include <QString>

#include <memory>

/*!
    \brief The abstract root of all kinds of locators: small value objects that say where a
    quotation lies in a document (a stretch of text, a rectangle on a page, a time range, a point
    on a map).

    It fixes the operations every kind answers, the comparison that sorts locators of any kinds
    together (compare()), and the co-occurrence test built on the relation operations
    (cooccursLocator()).

    Implementers must provide className() and isOfReceiverClass(), and should provide copy() and
    the relation operations; an operation a kind does not provide raises Platform::Exception
    "NSGenericException" with the reason "Method must be overridden". Every relation operation of
    a kind first checks that the other locator is of the receiver's class (or a subclass of it)
    and otherwise throws badComparisonException(other). Locators are passed by pointer because
    the other locator may be missing; a missing one is never of the receiver's class.

    \note Locators hold no shared state and take no locks; they are built and compared on the
    main thread and in background work alike.
*/
class VKTLocator
{
public:
    virtual ~VKTLocator();

    // The name of the locator's class, "VKTTextLocator" for example.
    virtual QString className() const = 0;
    // Whether \a other is an instance of the receiver's class or of a subclass of it (false for
    // null). Kinds answer it with dynamic_cast to their own class.
    virtual bool isOfReceiverClass(const VKTLocator *other) const = 0;

    // A new, independent locator of the receiver's class with the same field values. The base
    // fails a soft assertion ("Subclasses must override this method.") and answers null.
    [[nodiscard]] virtual std::unique_ptr<VKTLocator> copy() const;

    // Whether quotations with locators of this kind take part in intercoder agreement: the
    // answer of classIsSuitableForAgreement() of the receiver's class. Kinds that are suitable
    // override both.
    virtual bool isSuitableForAgreement() const;
    // The class operation: false for the base and for every kind but the text, PDF text and time
    // kinds.
    static bool classIsSuitableForAgreement();

    // Equality and hashing, on which dictionaries and sets keyed by locators rely (equal
    // locators hash alike). The base knows no fields: it answers the very same object and a hash
    // of its address. Each kind compares and hashes its own fields.
    virtual bool isEqual(const VKTLocator *other) const;
    virtual size_t hash() const;

    // -1, 0 or 1. Two locators that are each of the other's class by their start, then their
    // end; all others (also a class and its subclass) by the class names, compared as plain
    // strings. Never raises, so it can order any locators.
    int compare(const VKTLocator &other) const;

    // The relation operations, each on the kind's own coordinates. They raise the bad-comparison
    // exception for an other locator of an incompatible class (or none), and the base raises
    // "Method must be overridden".
    // The receiver's start lies strictly before the other's start.
    virtual bool startsBefore(const VKTLocator *other) const;
    // The receiver's end lies strictly after the other's end.
    virtual bool endsAfter(const VKTLocator *other) const;
    // New edge objects of the kind's edge class.
    virtual std::unique_ptr<VKTLocatorEdge> startEdge() const;
    virtual std::unique_ptr<VKTLocatorEdge> endEdge() const;

    // Whether the two lie together: the receiver overlaps the other at its start or at its end,
    // encloses it or is enclosed by it, tested in that order. Raises what the first test raises.
    // Virtual for the kinds that answer without relating (a geographic point lies with nothing).
    virtual bool cooccursLocator(const VKTLocator *other) const;
    // The other encloses the receiver.
    virtual bool isEnclosedByLocator(const VKTLocator *other) const;

    // No kind provides it: raises "Method must be overridden".
    virtual quint64 absoluteSortIndex() const;
    // The receiver starts at or before the other's start and ends at or after the other's end.
    virtual bool enclosesLocator(const VKTLocator *other) const;
    // Both cover exactly the same stretch.
    virtual bool isEquivalentToLocator(const VKTLocator *other) const;
    // The receiver starts strictly before the other's start and ends strictly after it.
    virtual bool overlapsAtLocatorStart(const VKTLocator *other) const;
    // The receiver starts strictly before the other's end and ends strictly after it.
    virtual bool overlapsAtLocatorEnd(const VKTLocator *other) const;
    // How the two lie to each other and how far apart, in the kind's own unit.
    virtual VKTComparisonResult distanceToLocator(const VKTLocator *other) const;
    // The locator covers nothing (an empty stretch or rectangle, a zero duration).
    virtual bool hasZeroSize() const;
    // A new locator that covers both, or null when the two cannot be merged. The base answers
    // null; merging never raises.
    [[nodiscard]] virtual std::unique_ptr<VKTLocator>
    mergeWithLocator(const VKTLocator *other) const;

    // The exception ("NSBadComparisonException") for relating \a other, which may be null, to a
    // locator of this class. Each kind has its own, naming itself as the receiver class.
    static Platform::Exception badComparisonExceptionForOtherLocator(const VKTLocator *other);

    // The name and the user-info keys of the bad-comparison exception.
    static QString badComparisonExceptionName();
    static QString receiverClassKey();
    static QString otherClassKey();

protected:
    VKTLocator() = default;
    VKTLocator(const VKTLocator &) = default;
    VKTLocator &operator=(const VKTLocator &) = default;

    // The bad-comparison exception with this locator's class as the receiver class.
    Platform::Exception badComparisonException(const VKTLocator *other) const;
    // The exception of an abstract operation a kind does not provide.
    [[noreturn]] static void raiseMethodMustBeOverridden();
};
