#pragma once

#include "Platform/Foundation/Exception.h"

#include <QString>

/*!
    \brief The abstract root of the start and end points of locators.

    Each kind of locator has its own edge class. Edges of one class compare by value; edges of
    different classes compare by the names of their classes, so edges of any kinds sort together.

    Implementers must provide className(); a kind that compares by value overrides compare(),
    answers 0 for the very same edge and falls back to VKTLocatorEdge::compare() for an edge that
    is not of its class.

    \note Edges hold no shared state; they may be built and compared on any thread.
*/
class VKTLocatorEdge
{
public:
    virtual ~VKTLocatorEdge();

    // The name of the edge's class, "VKTTextLocatorEdge" for example.
    virtual QString className() const = 0;

    // -1, 0 or 1. The base orders by the class names, compared as plain strings. Never raises.
    virtual int compare(const VKTLocatorEdge &other) const;

    // The exception ("NSBadComparisonException") for relating \a other, which may be null, to an
    // edge of this class.
    static Platform::Exception
    badComparisonExceptionForOtherLocatorEdge(const VKTLocatorEdge *other);

    // The bad-comparison exception of locators and edges: name "NSBadComparisonException", the
    // \a reason, and the user info "receiver class" = \a receiverClass and "other class" =
    // \a otherClass, or "(nil)" when \a otherClass is null.
    static Platform::Exception badComparisonException(const QString &receiverClass,
                                                      const QString &otherClass,
                                                      const QString &reason);

protected:
    VKTLocatorEdge() = default;
    VKTLocatorEdge(const VKTLocatorEdge &) = default;
    VKTLocatorEdge &operator=(const VKTLocatorEdge &) = default;

    // The same exception with this edge's class as the receiver class.
    Platform::Exception badComparisonException(const VKTLocatorEdge *other) const;
};
