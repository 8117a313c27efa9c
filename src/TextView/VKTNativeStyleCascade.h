#pragma once

#include "Positions/VKTEncodedDOMRange.h"

#include <QJsonObject>

namespace Platform::DOM {
class Document;
class Range;
} // namespace Platform::DOM

/*!
    \brief The style of the text of a document's master copy, in the page's style object form
    ({"styleInfos": [single style, …]}, read by VKTTextStyleInfo::fromStyleInfo()).

    A text's style is the cascade from the defaults (the standard family "Times", 12 pixels,
    weight 400, upright, not underlined, black, natural alignment) through its ancestors from
    the body down: the elements' own meaning (B and STRONG bold, I and EM italic, U underlined, H1
    to H6 and TH bold) and their inline "style" attribute (font-family, font-weight, font-style,
    font-size in px, pt (4/3 px) or em, color as #rgb, #rrggbb or rgb()/rgba(), text-decoration with
    underline, text-align; an underline around a text stays whatever the text's own elements
    say, as the page draws it through them). Style sheets are not read. Values that do not
    parse are skipped; a weight outside 100–900 or a size that is not finite and positive is
    not taken.

    \note The document's thread.
*/
namespace VKTNativeStyleCascade {

// One style per text-node part of \a range (text nodes whose parent has a numeric id), with its
// encoded range; a range that names no node gives an empty list. A caret in a text node gives
// that node's style at the caret.
QJsonObject styleInfoForEncodedDOMRange(const Platform::DOM::Document &document,
                                        VKTEncodedDOMRange range);
// The style text put at the start of \a caret takes: that of the text node there, or, between
// an element's children (in an empty block, in the body of an empty text), the element's own.
// A caret that names no node gives an empty list.
QJsonObject styleInfoForTextAt(const Platform::DOM::Document &document, VKTEncodedDOMRange caret);
// The body's style, for no range.
QJsonObject defaultStyleInfo(const Platform::DOM::Document &document);

// The styles a range touches as a mask: 1 bold (weight 700 or more), 2 italic, 4 underline, 8
// left, 16 centre, 32 right, 64 justified (natural alignment adds nothing); 0 for no range. The
// elements and texts from the start container on are examined in tree order within the common
// ancestor (a text by its parent element), through the end container and its descendants, up
// to the end container's next sibling.
int styleMaskForDOMRange(const Platform::DOM::Range *range);

} // namespace VKTNativeStyleCascade
