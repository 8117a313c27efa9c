#pragma once

#include <QByteArray>

class VKTLocator;
class VKTLocatorEdge;

/*!
    \brief A byte string for each locator that orders bytewise exactly as VKTLocator::compare()
    does, so that a sort by one key per object (the store's sorts, the lists' decorated sorts)
    orders quotations by their positions.

    The key is the class name and a NUL (kinds apart order by class name), then the fields the
    kind's start and end tests compare, in the order they compare them, each written so that
    byte order is number order: unsigned numbers big-endian, signed ones with the sign bit
    flipped, doubles by their sign-folded bits (-0 as 0), times by their order class, epoch,
    whole seconds and the fraction as 64 binary digits (exact for timescales below 2^31, as
    every time is). A kind without a position order (the legacy composite PDF locator) has the
    class name only: its locators tie, as compare() makes them.

    A NaN coordinate compares neither below nor above anything in compare(), which is then no
    order at all; its key puts NaN after every number.

    The edge key does the same for VKTLocatorEdge::compare(): the class name, then the fields
    the edge's kind compares (a PDF rectangle's edge by its page, then its truncated height
    descending; a PDF text edge's location as the double it compares).
*/
namespace VKTLocatorSortKey {

QByteArray sortKey(const VKTLocator &locator);
QByteArray sortKey(const VKTLocatorEdge &edge);

} // namespace VKTLocatorSortKey
