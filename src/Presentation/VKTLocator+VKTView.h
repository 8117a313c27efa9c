#pragma once

#include <QString>

class VKTLocator;
class VKTLocatorEdge;

/*!
    \brief The one-line descriptions of locators and locator edges, as the legacy project XML
    writes them in a quotation's "loc" attribute and the project merge shows them in quotation
    names.

    Numbers are written without grouping; pages count from 1 (locators store indexes from 0);
    text positions are natural positions. Rounded coordinates use printf's "%.0f" (halves to
    even), geographic coordinates "%f" (six decimals).

    \note Locators and edges hold no shared state: any thread.
*/
namespace VKTLocatorView {

// The description of \a locator: "1:10:21:100:50" for an image or PDF rectangle (page, x, y,
// width, height), "1:15:3:3" for PDF text (start page, location, end page, location), "10 - 15"
// for text (location and end), "01:05.00 - 00:10.00" for time (start and duration, the start
// alone for a zero duration), "52.500000:13.400000" for a geographic point. A locator of any
// other kind (code-unit text locators, legacy PDF locators) fails the soft assertion "Unable to
// generate string from locator %@" and answers a null string; so does null.
[[nodiscard]] QString asString(const VKTLocator *locator);

} // namespace VKTLocatorView

namespace VKTLocatorEdgeView {

// The description of \a edge: "1:10:21" for a rectangle edge (page, x, y), "5:7" for a PDF text
// edge, "42" for a text edge, one time for a time edge, "52.500000:13.400000" for a geographic
// edge. Any other edge fails the same soft assertion and answers a null string; so does null.
[[nodiscard]] QString asString(const VKTLocatorEdge *edge);

} // namespace VKTLocatorEdgeView
